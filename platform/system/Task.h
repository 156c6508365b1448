#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sys {

class Task;
using TaskPtr = std::shared_ptr<Task>;

// A piece of background work on the shared ThreadPool. A task ends either successfully or with
// the exception its action threw, which Wait rethrows and Exception() reports. Continuations
// start on the pool after the task has ended, whichever way. All members are thread-safe.
class Task : public std::enable_shared_from_this<Task> {
 public:
  static TaskPtr Run(std::function<void()> action);

  // The continuation gets this (ended) task, so it can look at its failure.
  TaskPtr ContinueWith(std::function<void(const TaskPtr&)> continuation);

  // Blocks until the task has ended; rethrows its failure.
  void Wait();
  // Returns whether the task ended within the time.
  bool WaitFor(std::chrono::milliseconds timeout);
  bool IsCompleted() const;
  bool IsFaulted() const;
  std::exception_ptr Exception() const;

  // Use Run or ContinueWith; public only for make_shared.
  struct Private {};
  explicit Task(Private) {}

 private:
  void Execute(const std::function<void()>& action);
  void Schedule(std::function<void()> action);

  mutable std::mutex mutex_;
  std::condition_variable done_;
  bool completed_ = false;
  std::exception_ptr exception_;
  std::vector<std::function<void()>> continuations_;
};

// The process-wide pool behind Task. It starts threads as work arrives and all its threads are
// busy, so work that waits for other queued work does not starve. Work still queued when the
// pool shuts down (at the latest when the process exits) is dropped; running work is waited for.
//
// No exception is dropped silently: one escaping work queued here goes to the unhandled
// exception handler (by default a line on standard error), and Task keeps its action's failure
// for Wait and hands it to its continuations.
class ThreadPool {
 public:
  using ExceptionHandler = std::function<void(std::exception_ptr)>;

  static ThreadPool& Instance();

  void QueueWork(std::function<void()> work);
  // Replaces the handler of exceptions that escape queued work; it runs on the worker thread.
  // An empty handler puts the default back. Returns the previous handler.
  ExceptionHandler SetUnhandledExceptionHandler(ExceptionHandler handler);
  // Takes no more work, drops what is queued and joins the threads, which first finish what
  // they run. Idempotent; not from a pool thread.
  void Shutdown();
  // As Shutdown, but waits no longer than `grace` for the work that runs: false when some still
  // ran then, its threads left running (the process must end without destroying the pool).
  bool ShutdownWithin(std::chrono::milliseconds grace);
  // Queued plus running work.
  size_t Pending() const;
  // Returns whether the pool became idle (nothing queued or running) within the time.
  bool WaitIdleFor(std::chrono::milliseconds timeout);
  // Calls `observer` on the worker that leaves the pool idle, each time it does, outside the
  // pool's lock; an observer that answers false is dropped. For a loop that sleeps until the
  // work it waits for is done.
  void AddIdleObserver(std::function<bool()> observer);

  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

 private:
  ThreadPool() = default;
  void WorkerLoop();
  void ReportUnhandled(std::exception_ptr error);
  void NotifyIdle();

  static constexpr size_t MaxThreads = 64;

  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  size_t running_ = 0;
  size_t waitingWorkers_ = 0;
  bool stopping_ = false;
  std::mutex handlerMutex_;
  ExceptionHandler handler_;
  std::mutex observersMutex_;
  std::vector<std::function<bool()>> idleObservers_;
};

}  // namespace sys
