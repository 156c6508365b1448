/*
 * Runs actions on a shared set of worker threads and records how each one ended. Run and
 * ContinueWith create a Task whose action goes through Schedule into the pool's queue; a worker
 * then calls Execute, which stores the outcome, wakes the waiters and starts the continuations.
 * Each Task and the pool guard their state with their own mutex, and neither holds it while an
 * action runs. Once stopping_ is set, the pool takes no more work.
 */
#include "system/Task.h"

#include <cstdio>
#include <utility>

namespace sys {

TaskPtr Task::Run(std::function<void()> action) {
  auto task = std::make_shared<Task>(Private{});
  task->Schedule(std::move(action));
  return task;
}

TaskPtr Task::ContinueWith(std::function<void(const TaskPtr&)> continuation) {
  auto next = std::make_shared<Task>(Private{});
  auto self = shared_from_this();
  auto start = [next, self, continuation = std::move(continuation)]() mutable {
    next->Schedule([self, continuation = std::move(continuation)] { continuation(self); });
  };
  {
    // Execute sets completed_ under this same lock, so a continuation is either in the list it
    // swaps out or started below, never both and never neither.
    std::unique_lock lock(mutex_);
    if (!completed_) {
      continuations_.push_back(std::move(start));
      return next;
    }
  }
  start();
  return next;
}

void Task::Schedule(std::function<void()> action) {
  // The pool holds the task until its action has run, so a task nobody keeps still ends.
  ThreadPool::Instance().QueueWork(
      [self = shared_from_this(), action = std::move(action)] { self->Execute(action); });
}

void Task::Execute(const std::function<void()>& action) {
  std::exception_ptr failure;
  try {
    action();
  } catch (...) {
    failure = std::current_exception();
  }
  std::vector<std::function<void()>> continuations;
  {
    std::lock_guard lock(mutex_);
    exception_ = failure;
    completed_ = true;
    // Emptying the member also breaks a cycle: the stored closures hold this task, which holds
    // them.
    continuations.swap(continuations_);
  }
  done_.notify_all();
  for (auto& start : continuations) start();
}

void Task::Wait() {
  std::unique_lock lock(mutex_);
  // The predicate covers a task that ended before the call as well as spurious wake-ups.
  done_.wait(lock, [this] { return completed_; });
  if (exception_) std::rethrow_exception(exception_);
}

bool Task::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return done_.wait_for(lock, timeout, [this] { return completed_; });
}

bool Task::IsCompleted() const {
  std::lock_guard lock(mutex_);
  return completed_;
}

bool Task::IsFaulted() const {
  std::lock_guard lock(mutex_);
  return completed_ && exception_ != nullptr;
}

std::exception_ptr Task::Exception() const {
  std::lock_guard lock(mutex_);
  return exception_;
}

ThreadPool& ThreadPool::Instance() {
  static ThreadPool pool;
  return pool;
}

void ThreadPool::QueueWork(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // waitingWorkers_ still counts workers that were notified but have not woken, so it is
    // compared with the queue length: one idle worker and two queued items start a second thread.
    // At MaxThreads the work stays queued until a worker is free.
    queue_.push_back(std::move(work));
    // A new thread only when no idle worker can take the work.
    if (waitingWorkers_ < queue_.size() && threads_.size() < MaxThreads)
      threads_.emplace_back([this] { WorkerLoop(); });
  }
  workAvailable_.notify_one();
}

size_t ThreadPool::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + running_;
}

bool ThreadPool::WaitIdleFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && running_ == 0; });
}

void ThreadPool::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++waitingWorkers_;
    workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --waitingWorkers_;
    if (stopping_) return;
    auto work = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    try {
      work();
    } catch (...) {
      ReportUnhandled(std::current_exception());
    }
    work = nullptr;  // release captures outside the lock
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) {
      idle_.notify_all();
      // Observers run unlocked so that they can queue work or ask for Pending without deadlock.
      lock.unlock();
      NotifyIdle();
      lock.lock();
    }
  }
}

void ThreadPool::AddIdleObserver(std::function<bool()> observer) {
  std::lock_guard lock(observersMutex_);
  idleObservers_.push_back(std::move(observer));
}

// Observers run under observersMutex_, so they must not call AddIdleObserver, which locks it too.
void ThreadPool::NotifyIdle() {
  std::lock_guard lock(observersMutex_);
  std::erase_if(idleObservers_, [](const std::function<bool()>& observer) { return !observer(); });
}

ThreadPool::ExceptionHandler ThreadPool::SetUnhandledExceptionHandler(ExceptionHandler handler) {
  std::lock_guard lock(handlerMutex_);
  std::swap(handler_, handler);
  return handler;
}

void ThreadPool::ReportUnhandled(std::exception_ptr error) {
  // Works on a copy, so the handler runs unlocked and may itself replace the handler.
  ExceptionHandler handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = handler_;
  }
  try {
    if (handler) {
      handler(error);
      return;
    }
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Unhandled exception on a worker thread: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "Unhandled exception on a worker thread.\n");
    }
  } catch (...) {
    // A handler that throws has reported what it could; the worker must live on.
  }
}

ThreadPool::~ThreadPool() {
  Shutdown();
}

void ThreadPool::Shutdown() {
  std::vector<std::thread> threads;
  // Declared outside the locked block so that the dropped closures, and whatever they own, are
  // destroyed after mutex_ is released.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    threads.swap(threads_);
  }
  workAvailable_.notify_all();
  for (auto& t : threads) t.join();
}

bool ThreadPool::ShutdownWithin(std::chrono::milliseconds grace) {
  std::vector<std::thread> threads;
  std::deque<std::function<void()>> dropped;
  bool ended = false;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    // The queue is already empty, so the last running worker signals idle_. After a timeout the
    // threads stay in threads_, where a later Shutdown would join them.
    ended = idle_.wait_for(lock, grace, [this] { return running_ == 0; });
    if (ended) threads.swap(threads_);
  }
  workAvailable_.notify_all();
  for (auto& t : threads) t.join();
  return ended;
}

}  // namespace sys
