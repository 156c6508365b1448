#include "foundation/MainLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "foundation/HttpClient.h"
#include "system/Task.h"

namespace fdn {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Posted work and the thread pool's draining wake a waiting loop at once; these only bound a
// wait, in case the awaited thing never comes.
constexpr auto kSettleWaitBound = std::chrono::seconds(1);
constexpr auto kPostedWorkWaitBound = std::chrono::milliseconds(2);

double SecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

bool PoolBusy() {
  return sys::ThreadPool::Instance().Pending() > 0;
}

}  // namespace

struct MainLoop::State {
  using TimerKey = std::pair<double, TimerId>;

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> posted;
  std::map<TimerKey, std::function<void()>> timers;
  std::unordered_map<TimerId, double> dueById;
  TimerId nextTimerId = 1;
  bool virtualClock = false;
  double virtualNow = 0;
  // Real clock reading = realOffset + seconds since `start`.
  double realOffset = 0;
  SteadyClock::time_point start = SteadyClock::now();
  bool quitRequested = false;
  bool stopped = false;
  std::function<void(double)> idleWait;
  std::function<void()> idleWake;
  std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};

  double NowLocked() const {
    if (virtualClock) return virtualNow;
    return realOffset + SecondsBetween(start, SteadyClock::now());
  }

  std::optional<double> NextDueLocked() const {
    if (timers.empty()) return std::nullopt;
    return timers.begin()->first.first;
  }

  bool RunOnePosted() {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex);
      if (posted.empty()) return false;
      work = std::move(posted.front());
      posted.pop_front();
    }
    work();
    return true;
  }

  bool RunOneDueTimer() {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex);
      if (timers.empty() || timers.begin()->first.first > NowLocked()) return false;
      auto node = timers.extract(timers.begin());
      dueById.erase(node.key().second);
      work = std::move(node.mapped());
    }
    work();
    return true;
  }

  bool RunOneItem() { return RunOnePosted() || RunOneDueTimer(); }

  std::function<void()> endOfTurn;
  bool inEndOfTurn = false;

  // The end of a turn: runs the hook; true when that left work runnable now.
  bool EndTurn() {
    if (!endOfTurn || inEndOfTurn) return false;
    inEndOfTurn = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{inEndOfTurn};
    endOfTurn();
    std::lock_guard lock(mutex);
    return !posted.empty() || (!timers.empty() && timers.begin()->first.first <= NowLocked());
  }

  // Wakes a sleeping Run, on the loop's own condition or through the host's hook.
  void Wake() {
    wake.notify_all();
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex);
      hook = idleWake;
    }
    if (hook) hook();
  }

  void AdvanceVirtualTo(double when) {
    std::lock_guard lock(mutex);
    virtualNow = std::max(virtualNow, when);
  }

  // Sleeps until work is posted, Quit is asked, or `until` passes.
  void WaitForPost(SteadyClock::time_point until) {
    std::unique_lock lock(mutex);
    wake.wait_until(lock, until, [&] { return !posted.empty() || quitRequested; });
  }

  // The pool's idle observer: wakes a loop waiting for workers to settle. The lock orders the
  // wake after a waiter's look at the pool, so none is missed.
  void PoolDrained() {
    { std::lock_guard lock(mutex); }
    wake.notify_all();
  }

  // With nothing runnable now: while workers are busy, waits for what they post or for the pool
  // to drain (at most until `bound`) and answers true (look again); true as well when work
  // arrived meanwhile. Otherwise `next` is the next timer's due time, if any.
  bool SettleOrFindNextTimer(std::optional<double>& next, double* waited = nullptr,
                             SteadyClock::duration bound = kSettleWaitBound) {
    if (PoolBusy()) {
      auto before = SteadyClock::now();
      {
        std::unique_lock lock(mutex);
        wake.wait_until(lock, before + bound,
                        [&] { return !posted.empty() || quitRequested || !PoolBusy(); });
      }
      if (waited) *waited += SecondsBetween(before, SteadyClock::now());
      return true;
    }
    std::lock_guard lock(mutex);
    if (!posted.empty()) return true;
    next = NextDueLocked();
    return false;
  }

  // Real clock: sleeps for work or the next timer, at most `seconds`; false when no time is left.
  bool WaitRealFor(double seconds) {
    if (seconds <= 0) return false;
    WaitForWorkOrTimer(
        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds)));
    return true;
  }

  // Sleeps until work is posted, Quit is asked, or the real clock reaches the next timer
  // (at most `limit` from now).
  void WaitForWorkOrTimer(SteadyClock::duration limit) {
    std::unique_lock lock(mutex);
    auto until = SteadyClock::now() + limit;
    if (!virtualClock) {
      if (auto due = NextDueLocked()) {
        auto left = std::chrono::duration<double>(std::max(0.0, *due - NowLocked()));
        until = std::min(
            until, SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(left));
      }
    }
    wake.wait_until(lock, until, [&] { return !posted.empty() || quitRequested; });
  }
};

MainLoop& MainLoop::Main() {
  // Never destroyed: pool threads may still post while the process exits.
  static MainLoop* loop = new MainLoop();
  return *loop;
}

namespace {
// Made during static initialisation, so the loop binds to the process's main thread even when a
// worker happens to be the first to hand it work.
[[maybe_unused]] MainLoop& kMainLoopAtStartup = MainLoop::Main();
}  // namespace

MainLoop::MainLoop() : state_(std::make_shared<State>()) {
  sys::ThreadPool::Instance().AddIdleObserver([weak = std::weak_ptr<State>(state_)] {
    auto state = weak.lock();
    if (state) state->PoolDrained();
    return state != nullptr;
  });
}

MainLoop::~MainLoop() = default;

void MainLoop::Post(std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;  // dropped outside the lock, on return
    state_->posted.push_back(std::move(work));
  }
  state_->Wake();
}

TimerId MainLoop::ScheduleAfter(double seconds, std::function<void()> work) {
  TimerId id;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->nextTimerId++;
    if (state_->stopped) return id;
    double due = state_->NowLocked() + std::max(0.0, seconds);
    state_->timers.emplace(State::TimerKey{due, id}, std::move(work));
    state_->dueById.emplace(id, due);
  }
  state_->Wake();
  return id;
}

bool MainLoop::Cancel(TimerId id) {
  std::lock_guard lock(state_->mutex);
  auto found = state_->dueById.find(id);
  if (found == state_->dueById.end()) return false;
  state_->timers.erase(State::TimerKey{found->second, id});
  state_->dueById.erase(found);
  return true;
}

double MainLoop::Now() const {
  std::lock_guard lock(state_->mutex);
  return state_->NowLocked();
}

void MainLoop::UseVirtualClock(bool on) {
  std::lock_guard lock(state_->mutex);
  if (on == state_->virtualClock) return;
  double now = state_->NowLocked();
  state_->virtualClock = on;
  if (on) {
    state_->virtualNow = now;
    return;
  }
  state_->start = SteadyClock::now();
  state_->realOffset = now;
}

bool MainLoop::IsVirtualClock() const {
  std::lock_guard lock(state_->mutex);
  return state_->virtualClock;
}

void MainLoop::RunUntilIdle() {
  State& s = *state_;
  for (;;) {
    if (s.RunOneItem() || s.EndTurn()) continue;
    std::optional<double> next;
    if (s.SettleOrFindNextTimer(next)) continue;
    if (!next || !IsVirtualClock()) return;
    s.AdvanceVirtualTo(*next);
  }
}

void MainLoop::RunFor(double seconds) {
  State& s = *state_;
  const double end = Now() + std::max(0.0, seconds);
  for (;;) {
    if (s.RunOneItem() || s.EndTurn()) continue;
    if (!IsVirtualClock()) {
      if (!s.WaitRealFor(end - Now())) return;
      continue;
    }
    // Virtual time moves only once the workers have settled, as it would on a fast machine.
    std::optional<double> next;
    if (s.SettleOrFindNextTimer(next)) continue;
    if (next && *next <= end) {
      s.AdvanceVirtualTo(*next);
      continue;
    }
    s.AdvanceVirtualTo(end);
    return;
  }
}

bool MainLoop::RunUntil(const std::function<bool()>& pred, double boundSeconds) {
  State& s = *state_;
  const double clockStart = Now();
  const double bound = std::max(0.0, boundSeconds);
  double waited = 0;
  for (;;) {
    if (pred()) return true;
    if (s.RunOneItem() || s.EndTurn()) continue;
    if (!IsVirtualClock()) {
      if (!s.WaitRealFor(clockStart + bound - Now())) return pred();
      continue;
    }
    // On the virtual clock the budget is spent by virtual advances and by real time spent
    // waiting for workers alike.
    double left = bound - (Now() - clockStart) - waited;
    if (left <= 0) return pred();
    std::optional<double> next;
    auto budget =
        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(left));
    if (s.SettleOrFindNextTimer(next, &waited,
                                std::min<SteadyClock::duration>(budget, kSettleWaitBound)))
      continue;
    double horizon = Now() + left;
    if (next && *next <= horizon) {
      s.AdvanceVirtualTo(*next);
      continue;
    }
    // Nothing can happen within the bound: let the time pass at once.
    s.AdvanceVirtualTo(horizon);
    return pred();
  }
}

void MainLoop::RunPostedWorkUntil(const std::function<bool()>& done) {
  State& s = *state_;
  while (!done()) {
    if (s.RunOnePosted()) continue;
    s.WaitForPost(SteadyClock::now() + kPostedWorkWaitBound);
  }
}

void MainLoop::Run() {
  State& s = *state_;
  for (;;) {
    {
      std::lock_guard lock(s.mutex);
      if (s.stopped) return;
      if (s.quitRequested) {
        s.quitRequested = false;
        return;
      }
    }
    // The display pass runs before the host sleeps, so the host shows what it drew.
    if (s.RunOneItem() || s.EndTurn()) continue;
    std::function<void(double)> hostWait;
    double left = -1;
    {
      std::lock_guard lock(s.mutex);
      if (!s.posted.empty() || s.quitRequested || s.stopped) continue;
      hostWait = s.idleWait;
      if (auto due = s.NextDueLocked()) left = std::max(0.0, *due - s.NowLocked());
    }
    if (hostWait) {
      hostWait(left);
      continue;
    }
    s.WaitForWorkOrTimer(std::chrono::seconds(1));
  }
}

void MainLoop::SetIdleWait(std::function<void(double seconds)> wait, std::function<void()> wake) {
  std::lock_guard lock(state_->mutex);
  state_->idleWait = std::move(wait);
  state_->idleWake = std::move(wake);
}

void MainLoop::Quit() {
  {
    std::lock_guard lock(state_->mutex);
    state_->quitRequested = true;
  }
  state_->Wake();
}

void MainLoop::SetEndOfTurn(std::function<void()> hook) {
  state_->endOfTurn = std::move(hook);
}

bool MainLoop::IsMainThread() const {
  return state_->mainThread.load() == std::this_thread::get_id();
}

void MainLoop::BindToCurrentThread() {
  state_->mainThread.store(std::this_thread::get_id());
}

void MainLoop::ResetForTesting() {
  std::deque<std::function<void()>> posted;
  std::map<State::TimerKey, std::function<void()>> timers;
  {
    std::lock_guard lock(state_->mutex);
    posted.swap(state_->posted);
    timers.swap(state_->timers);
    state_->dueById.clear();
    state_->quitRequested = false;
    state_->virtualNow = 0;
  }
  // Destroyed outside the lock: a dropped waiter's wrapper releases its worker here.
}

void MainLoop::Stop() {
  std::deque<std::function<void()>> posted;
  std::map<State::TimerKey, std::function<void()>> timers;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    state_->quitRequested = true;
    posted.swap(state_->posted);
    timers.swap(state_->timers);
    state_->dueById.clear();
  }
  state_->Wake();
  // Destroyed outside the lock: each dropped waiter's wrapper releases its worker here.
}

bool MainLoop::IsStopped() const {
  std::lock_guard lock(state_->mutex);
  return state_->stopped;
}

}  // namespace fdn

void performOnMainThread(std::function<void()> work, bool waitUntilDone) {
  auto& loop = fdn::MainLoop::Main();
  if (!waitUntilDone) {
    loop.Post(std::move(work));
    return;
  }
  if (loop.IsMainThread()) {
    work();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  // The posted item is the promise's only owner, so dropping it breaks the promise.
  loop.Post([work = std::move(work), done = std::move(done)] {
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  // A dropped item breaks the promise, which releases us: with an error after ResetForTesting,
  // quietly once the loop has stopped for good.
  try {
    finished.get();
  } catch (const std::future_error&) {
    if (!loop.IsStopped()) throw;
  }
}

namespace fdn {

void ShutdownForExit() {
  MainLoop::Main().Stop();
  HttpClient::AbortAll();
  sys::ThreadPool::Instance().Shutdown();
}

void ExitProcess(int status) {
  MainLoop::Main().Stop();
  HttpClient::AbortAll();
  if (sys::ThreadPool::Instance().ShutdownWithin(kExitGrace)) std::exit(status);
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

namespace {
// Any other way out of the process (exit from elsewhere) shuts down as well. Registered after
// the pool exists, so this runs before the pool's own destructor would join its threads.
[[maybe_unused]] const bool kShutdownAtExit = [] {
  sys::ThreadPool::Instance();
  std::atexit(&ShutdownForExit);
  return true;
}();
}  // namespace

}  // namespace fdn
