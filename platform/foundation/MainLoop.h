#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace fdn {

using TimerId = std::uint64_t;

// The app's main run loop: posted work and timers, run on the one thread bound as main.
//
// Post, ScheduleAfter, Cancel and Now may be called from any thread; the Run* members only on the
// main thread. Work runs in the order it was posted; timers run in order of their due time (ties in
// the order they were scheduled). Work posted from inside running work runs in the same Run* call.
//
// The clock is either real (a steady clock, seconds since the loop was made) or virtual (starts at
// 0 and moves only when a Run* call advances it, so tests never sleep). An exception thrown by
// posted work or a timer that nobody waits for leaves the Run* call that ran it; the loop stays
// usable and the rest of the queue stays queued.
class MainLoop {
 public:
  // The process-wide loop, made at start-up and bound to the process's main thread.
  static MainLoop& Main();

  // A separate loop (tests), bound to the thread that makes it.
  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  void Post(std::function<void()> work);
  // Runs work once, no earlier than `seconds` from Now(). Negative delays count as 0.
  TimerId ScheduleAfter(double seconds, std::function<void()> work);
  // True when the timer was still pending and will not run.
  bool Cancel(TimerId id);

  double Now() const;
  // Switching keeps Now() continuous: the new clock starts where the old one stood.
  void UseVirtualClock(bool on);
  bool IsVirtualClock() const;

  // Runs until nothing is left to do now: posted work, due timers, and work still running on the
  // thread pool (whose results usually come back as posted work; the loop sleeps until work is
  // posted or the pool has drained). On the virtual clock it then
  // advances to the next timer and goes on, so a timer that always schedules another never lets
  // it return: use RunFor for those.
  void RunUntilIdle();
  // Runs posted work and the timers due within the next `seconds`; Now() ends `seconds` later.
  void RunFor(double seconds);
  // Runs until pred() holds (true) or `boundSeconds` have passed (false). On the virtual clock the
  // bound is spent both by advancing to timers and by real time spent waiting for other threads,
  // so the call ends even when the awaited work never comes.
  bool RunUntil(const std::function<bool()>& pred, double boundSeconds);
  // Runs posted work only (no timers; the clock stands still) until done() holds, waiting for
  // work meanwhile. For a drawing that other threads finish by handing work to the main thread;
  // whoever makes done() true posts something to wake the loop.
  void RunPostedWorkUntil(const std::function<bool()>& done);
  // Interactive use on the real clock: runs until Quit() (callable from any thread).
  void Run();
  void Quit();
  // A host with events of its own (a desktop window) takes over Run's sleep when nothing is
  // runnable: `wait` sleeps at most the given seconds (negative: no timer pending) or until its
  // own events come; `wake` is called from any thread when work is posted, a timer scheduled or
  // Quit asked. Set both or neither (empty: the loop sleeps on its own again).
  void SetIdleWait(std::function<void(double seconds)> wait, std::function<void()> wake);

  // Runs on the main thread each time the loop has nothing runnable at the moment, before it
  // waits, advances the virtual clock or returns: the end of a turn (the UI's display pass). Not
  // run again while it runs (a drawing that pumps the loop), nor by RunPostedWorkUntil.
  void SetEndOfTurn(std::function<void()> hook);

  bool IsMainThread() const;
  void BindToCurrentThread();

  // Drops all queued work and timers and sets a virtual clock back to 0; a worker waiting on a
  // dropped item is released with an error. For test isolation.
  void ResetForTesting();

  // Ends the loop for good (the process is leaving): queued work and timers are dropped, and so
  // is all work handed to it from now on. Workers waiting for their work to run are released at
  // once, as if it had run, so none keeps the process from exiting. Any thread; idempotent.
  void Stop();
  bool IsStopped() const;

 private:
  struct State;
  // Shared with the thread pool's idle observer, which may still run as the loop goes.
  std::shared_ptr<State> state_;
};

}  // namespace fdn

// Hands work to the main loop. With waitUntilDone, the calling worker blocks until the work has run
// and gets its exception, if any; called on the main thread with waitUntilDone it runs at once.
// Once the loop has stopped, the work is dropped and a waiting caller returns at once.
void performOnMainThread(std::function<void()> work, bool waitUntilDone);

namespace fdn {
// Called when the process leaves (main's end, and at exit for any other way out): stops the main
// loop, ends HTTP transfers under way and shuts the thread pool down, so no worker waits for a
// main thread that has gone. Idempotent; on the main thread.
void ShutdownForExit();
// How long leaving the process waits for work still running on the thread pool.
inline constexpr std::chrono::milliseconds kExitGrace{500};
// Ends the process with `status` (the way out of main): shuts down as ShutdownForExit does, but
// waits at most kExitGrace for work still running on the pool (a reply being decoded, pictures,
// anything whose cost the content decides), so quitting never waits for it. Work that ends
// within it leaves by exit(), destructors and leak checks as usual; past it standard output and
// error are flushed and the process ends at once (_Exit), the pool's threads with it. Main
// thread.
[[noreturn]] void ExitProcess(int status);
}  // namespace fdn
