/*
 * Drives the main loop through posted work, timers, waiting workers and host callbacks, recording
 * what ran and comparing the order. The fixture starts these tests on a virtual clock at 0, so
 * timers seconds apart fire without real waiting; tests that depend on real sleeping or waking
 * switch that clock off first. Lambdas capture the tests' locals by reference, so work and hooks
 * have to be finished or removed before a test returns. The last tests use no fixture and look at
 * which thread a loop takes as its main thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "MainLoopFixture.h"
#include "foundation/MainLoop.h"
#include "system/Exceptions.h"
#include "system/Task.h"

using fdn::MainLoop;

namespace {

class MainLoopTest : public MainLoopFixture {};

TEST_F(MainLoopTest, RunUntilIdleRunsTimersInDueOrderOnTheVirtualClock) {
  std::vector<std::string> ran;
  double nowInLastTimer = -1;
  // Scheduled first but due last, so the expected order can come only from the due times; the two
  // 0.5 timers share one and keep the order in which they were added.
  loop().ScheduleAfter(2.0, [&] {
    ran.push_back("2.0");
    nowInLastTimer = loop().Now();
  });
  loop().ScheduleAfter(0.5, [&] { ran.push_back("0.5a"); });
  auto cancelled = loop().ScheduleAfter(1.0, [&] { ran.push_back("cancelled"); });
  loop().ScheduleAfter(0.5, [&] {
    ran.push_back("0.5b");
    // Work posted by a timer runs before time moves on; a timer from a timer is relative to now.
    loop().Post([&] { ran.push_back("posted"); });
    // Set at virtual time 0.5, so it is due at 0.5 + 0.25 = 0.75, ahead of the timer at 2.0.
    loop().ScheduleAfter(0.25, [&] { ran.push_back("0.75"); });
  });
  EXPECT_TRUE(loop().Cancel(cancelled));
  // The first cancel removed the timer, so the same id now finds nothing and gives false.
  EXPECT_FALSE(loop().Cancel(cancelled));

  loop().RunUntilIdle();

  EXPECT_EQ(ran, (std::vector<std::string>{"0.5a", "0.5b", "posted", "0.75", "2.0"}));
  EXPECT_DOUBLE_EQ(nowInLastTimer, 2.0);
  EXPECT_DOUBLE_EQ(loop().Now(), 2.0);
}

TEST_F(MainLoopTest, RunForStopsAtTheEndOfItsWindow) {
  std::vector<int> ran;
  loop().ScheduleAfter(1, [&] { ran.push_back(1); });
  loop().ScheduleAfter(3, [&] { ran.push_back(3); });

  loop().RunFor(2);
  // The clock moves on to the end of the window at 2 although the last timer ran at 1; the next
  // window of 1 therefore reaches the timer due at 3 exactly.
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_DOUBLE_EQ(loop().Now(), 2.0);

  loop().RunFor(1);
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_DOUBLE_EQ(loop().Now(), 3.0);
}

TEST_F(MainLoopTest, RunUntilReturnsWhenThePredicateHoldsOrTheBoundPasses) {
  bool flag = false;
  loop().ScheduleAfter(5, [&] { flag = true; });

  EXPECT_FALSE(loop().RunUntil([&] { return flag; }, 2));
  EXPECT_DOUBLE_EQ(loop().Now(), 2.0);

  // The clock stops at 5, where the timer makes the predicate true, and the rest of the bound is
  // not used up.
  EXPECT_TRUE(loop().RunUntil([&] { return flag; }, 10));
  EXPECT_DOUBLE_EQ(loop().Now(), 5.0);
}

TEST_F(MainLoopTest, AnExceptionNobodyWaitsForLeavesTheRunAndKeepsTheRestQueued) {
  bool laterRan = false;
  loop().Post([] { throw std::runtime_error("boom"); });
  loop().Post([&] { laterRan = true; });

  EXPECT_THROW(loop().RunUntilIdle(), std::runtime_error);
  EXPECT_FALSE(laterRan);
  // The throwing item has already left the queue, so a second run goes on with the next one
  // instead of failing again.
  loop().RunUntilIdle();
  EXPECT_TRUE(laterRan);
}

TEST_F(MainLoopTest, PerformOnMainThreadFromTheMainThreadWithWaitingRunsAtOnce) {
  std::vector<std::string> ran;
  performOnMainThread([&] { ran.push_back("now"); }, true);
  performOnMainThread([&] { ran.push_back("later"); }, false);
  EXPECT_EQ(ran, std::vector<std::string>{"now"});
  loop().RunUntilIdle();
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "later"}));
}

TEST_F(MainLoopTest, AWaitingWorkerBlocksUntilTheMainThreadRanItsWorkAndGetsItsException) {
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> workerSawResult{false};
  std::string failure;
  auto task = sys::Task::Run([&] {
    performOnMainThread([&] { ranOnMain = loop().IsMainThread(); }, true);
    // Waiting means the work has run by the time we get here.
    workerSawResult = ranOnMain.load();
    try {
      performOnMainThread([] { throw sys::InvalidOperationException("bad step"); }, true);
    } catch (const sys::InvalidOperationException& e) {
      failure = e.what();
    }
  });

  // The loop has to run before the task is waited for, because both calls in the worker block
  // until this thread has run their work.
  loop().RunUntilIdle();
  task->Wait();

  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(workerSawResult);
  EXPECT_EQ(failure, "bad step");
}

TEST_F(MainLoopTest, TheEndOfTurnHookRunsWhenNothingIsRunnableAndNeverWithinItself) {
  std::vector<std::string> order;
  int turns = 0, depth = 0, deepest = 0;
  loop().SetEndOfTurn([&] {
    order.push_back("end");
    deepest = std::max(deepest, ++depth);
    // Posts on the first turn only; posting on each turn would give the loop new work without end.
    if (++turns == 1) loop().Post([&] { order.push_back("made by the hook"); });
    // If a turn could end in here, the hook would enter itself and depth would reach 2, which
    // deepest would record.
    loop().RunFor(0);  // as a drawing that pumps the loop: no turn ends within the hook
    --depth;
  });
  loop().Post([&] { order.push_back("a"); });
  loop().Post([&] { order.push_back("b"); });
  loop().ScheduleAfter(5, [&] { order.push_back("timer"); });
  loop().RunUntilIdle();
  // The hook refers to locals of this test, so it is taken off before they go away.
  loop().SetEndOfTurn(nullptr);
  // The hook's own run took the work it made; the timer's turn ended with the hook again.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "end", "made by the hook", "timer", "end"}));
  EXPECT_EQ(deepest, 1);
}

TEST_F(MainLoopTest, AHostsIdleWaitSleepsAfterTheEndOfTurnAndAWorkersPostWakesIt) {
  // The idle wait is about real sleeping, which a virtual clock would skip by jumping to the next
  // timer.
  loop().UseVirtualClock(false);
  std::mutex mutex;
  std::condition_variable woken;
  bool wakeCalled = false;
  std::vector<std::string> order;
  std::vector<double> waitedFor;
  std::thread worker;
  loop().SetEndOfTurn([&] { order.push_back("end"); });
  loop().SetIdleWait(
      [&](double seconds) {
        order.push_back("wait");
        waitedFor.push_back(seconds);
        std::unique_lock lock(mutex);
        // Starts the worker once, on the first wait. The mutex is held until wait_for releases it,
        // so the worker's wake cannot set the flag before this thread is waiting.
        if (waitedFor.size() == 1) {
          // A worker hands work back while the host sleeps; only the host's wake can end it.
          worker = std::thread([&] {
            loop().Post([&] {
              order.push_back("from the worker");
              loop().Quit();
            });
          });
        }
        // The flag is checked as well as the signal, so a spurious wakeup does not count as a
        // wake. The 30 seconds keep a lost wake from hanging the test.
        bool woke = woken.wait_for(lock, std::chrono::seconds(30), [&] { return wakeCalled; });
        wakeCalled = false;
        // Let go before Quit() below, since a wake called on this thread would try to lock the
        // same mutex again.
        lock.unlock();
        if (!woke) {
          ADD_FAILURE() << "the worker's post did not wake the host";
          loop().Quit();
        }
      },
      [&] {
        std::lock_guard lock(mutex);
        wakeCalled = true;
        woken.notify_all();
      });
  // Keeps one timer pending so that the host gets a finite time to sleep, just under 1000 seconds
  // by the time it asks.
  fdn::TimerId far = loop().ScheduleAfter(1000, [] {});
  loop().Post([&] { order.push_back("a"); });
  {
    std::lock_guard lock(mutex);
    wakeCalled = false;  // the wakes for the timer and the post above
  }
  loop().Run();
  // The thread exists only if the idle wait was called, and destroying a joinable thread would end
  // the process.
  if (worker.joinable()) worker.join();
  loop().SetIdleWait(nullptr, nullptr);
  loop().SetEndOfTurn(nullptr);
  loop().Cancel(far);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "end", "wait", "from the worker"}));
  // The host sleeps no longer than until the next timer.
  ASSERT_EQ(waitedFor.size(), 1u);
  EXPECT_GT(waitedFor[0], 990);
  EXPECT_LE(waitedFor[0], 1000);
}

TEST_F(MainLoopTest, PostsFromManyThreadsAreAllRun) {
  constexpr int kThreads = 8;
  constexpr int kPostsEach = 500;
  int count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // A plain int is enough for count, because the increments run on the loop's thread and not
      // on the posting ones.
      for (int i = 0; i < kPostsEach; ++i) loop().Post([&] { ++count; });
    });
  }
  loop().UseVirtualClock(false);
  EXPECT_TRUE(loop().RunUntil([&] { return count == kThreads * kPostsEach; }, 30));
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(count, kThreads * kPostsEach);
}

TEST_F(MainLoopTest, RealClockRunUntilWakesForWorkPostedByAnotherThread) {
  loop().UseVirtualClock(false);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The pause makes it likely that the main thread is already asleep in RunUntil when the work
    // arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    performOnMainThread([&] { done = true; }, true);
  });
  EXPECT_TRUE(loop().RunUntil([&] { return done.load(); }, 30));
  worker.join();
}

TEST_F(MainLoopTest, RealClockRunUntilGivesUpAfterItsBound) {
  loop().UseVirtualClock(false);
  double start = loop().Now();
  EXPECT_FALSE(loop().RunUntil([] { return false; }, 0.05));
  // Checks the lower limit only, as a busy machine may return later.
  EXPECT_GE(loop().Now() - start, 0.05);
}

TEST_F(MainLoopTest, ResetReleasesAWorkerWaitingOnDroppedWork) {
  std::promise<void> posted;
  std::atomic<bool> released{false};
  std::thread worker([&] {
    posted.set_value();
    try {
      performOnMainThread([] {}, true);
    } catch (const std::future_error&) {
      released = true;
    }
  });
  // Shows that the worker has started, not that its work is queued, which is why the loop below
  // resets repeatedly.
  posted.get_future().wait();
  // The worker may not have queued yet; reset until its item has been dropped.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!released && std::chrono::steady_clock::now() < deadline) {
    loop().ResetForTesting();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(released) << "the waiting worker was not released";
  worker.join();
  EXPECT_TRUE(released);
}

TEST(MainLoopThreads, TheMainLoopBelongsToTheProcessMainThreadWhoeverAsksFirst) {
  // Nothing in this process asked for the loop before main(); a worker asking now must not
  // become the main thread.
  bool workerIsMain = true;
  // The flag starts as true, so the test also fails if the thread does not write its answer.
  std::thread([&] { workerIsMain = MainLoop::Main().IsMainThread(); }).join();
  EXPECT_FALSE(workerIsMain);
  EXPECT_TRUE(MainLoop::Main().IsMainThread());
}

TEST(MainLoopThreads, IsMainThreadFollowsTheBinding) {
  // A loop made locally takes the constructing thread as its main thread without a call to
  // BindToCurrentThread.
  MainLoop loop;
  EXPECT_TRUE(loop.IsMainThread());
  bool onOther = true;
  std::thread([&] { onOther = loop.IsMainThread(); }).join();
  EXPECT_FALSE(onOther);
}

}  // namespace
