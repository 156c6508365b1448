#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "system/Exceptions.h"
#include "system/Task.h"

using namespace std::chrono_literals;
using sys::Task;
using sys::TaskPtr;
using sys::ThreadPool;

TEST(Task, RunsOnAnotherThreadAndWaitSeesItsEffects) {
  std::thread::id ranOn;
  int value = 0;
  TaskPtr task = Task::Run([&] {
    ranOn = std::this_thread::get_id();
    value = 42;
  });
  task->Wait();
  EXPECT_TRUE(task->IsCompleted());
  EXPECT_FALSE(task->IsFaulted());
  EXPECT_EQ(task->Exception(), nullptr);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(value, 42);
}

TEST(Task, WaitRethrowsTheFailureWithItsKind) {
  TaskPtr task = Task::Run([] { throw sys::InvalidOperationException("busy"); });
  EXPECT_THROW(task->Wait(), sys::InvalidOperationException);
  EXPECT_TRUE(task->IsFaulted());
  EXPECT_NE(task->Exception(), nullptr);
}

TEST(Task, ContinuationStartsOnlyAfterTheTaskEndedEitherWay) {
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::atomic<bool> firstDone{false};
  TaskPtr first = Task::Run([&, gate] {
    gate.wait();
    firstDone = true;
    throw std::runtime_error("download failed");
  });
  std::string seen;
  bool continuationSawFirstDone = false;
  TaskPtr second = first->ContinueWith([&](const TaskPtr& previous) {
    continuationSawFirstDone = firstDone.load();
    try {
      previous->Wait();
    } catch (const std::exception& e) {
      seen = e.what();
    }
  });
  EXPECT_FALSE(second->WaitFor(50ms));  // held back while the first still runs
  release.set_value();
  second->Wait();
  EXPECT_TRUE(continuationSawFirstDone);
  EXPECT_EQ(seen, "download failed");
  EXPECT_FALSE(second->IsFaulted());
}

TEST(Task, ContinuingAnEndedTaskStillRunsAndChainsKeepOrder) {
  TaskPtr done = Task::Run([] {});
  done->Wait();
  std::string order;
  TaskPtr chain = done->ContinueWith([&](const TaskPtr&) { order += "1"; })
                      ->ContinueWith([&](const TaskPtr&) { order += "2"; })
                      ->ContinueWith([&](const TaskPtr&) { order += "3"; });
  chain->Wait();
  EXPECT_EQ(order, "123");
}

TEST(Task, WorkWaitingOnLaterWorkDoesNotStarveThePool) {
  // More waiting tasks than cores: each waits for a task queued after it.
  constexpr int Count = 24;
  std::vector<TaskPtr> waiters;
  std::vector<std::promise<TaskPtr>> inner(Count);
  for (int i = 0; i < Count; ++i) {
    auto future = inner[i].get_future().share();
    waiters.push_back(Task::Run([future] { future.get()->Wait(); }));
  }
  for (int i = 0; i < Count; ++i) inner[i].set_value(Task::Run([] {}));
  for (auto& w : waiters) ASSERT_TRUE(w->WaitFor(10s));
}

TEST(ThreadPool, PendingCountsQueuedAndRunningWorkUntilIdle) {
  auto& pool = ThreadPool::Instance();
  ASSERT_TRUE(pool.WaitIdleFor(10s));
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i)
    pool.QueueWork([gate, &ran] {
      gate.wait();
      ++ran;
    });
  EXPECT_EQ(pool.Pending(), 3u);
  EXPECT_FALSE(pool.WaitIdleFor(20ms));
  release.set_value();
  EXPECT_TRUE(pool.WaitIdleFor(10s));
  EXPECT_EQ(pool.Pending(), 0u);
  EXPECT_EQ(ran.load(), 3);

  // A throwing work item neither kills its worker nor keeps the pool busy.
  pool.QueueWork([] { throw std::runtime_error("ignored"); });
  EXPECT_TRUE(pool.WaitIdleFor(10s));
  EXPECT_TRUE(Task::Run([] {})->WaitFor(10s));
}

TEST(ThreadPool, IdleObserversAreToldWhenThePoolDrainsUntilTheyAnswerFalse) {
  auto& pool = ThreadPool::Instance();
  ASSERT_TRUE(pool.WaitIdleFor(10s));
  // A drain is told after the pool's lock is let go, so an observer may also hear of one that
  // happened before it came: it counts only what it is told after the work below has ended.
  std::atomic<int> ended{0};
  std::atomic<bool> answerFalse{false};
  std::atomic<int> toldWhileAnsweringFalse{0};
  std::promise<void> toldAfterTheWork;
  std::atomic<bool> toldOnce{false};
  pool.AddIdleObserver([&] {
    if (answerFalse) {
      ++toldWhileAnsweringFalse;
      return false;
    }
    if (ended == 2 && !toldOnce.exchange(true)) toldAfterTheWork.set_value();
    return true;
  });
  std::promise<void> release;
  auto gate = release.get_future().share();
  for (int i = 0; i < 2; ++i)
    pool.QueueWork([gate, &ended] {
      gate.wait();
      ++ended;
    });
  release.set_value();
  ASSERT_EQ(toldAfterTheWork.get_future().wait_for(10s), std::future_status::ready);

  // Observers are told in the order they came, one drain at a time: a later one that hears a
  // drain shows the earlier one has heard it too.
  answerFalse = true;
  auto sentinel = [&pool] {
    auto heard = std::make_shared<std::promise<void>>();
    pool.AddIdleObserver([heard] {
      heard->set_value();
      return false;
    });
    pool.QueueWork([] {});
    return heard->get_future().wait_for(10s);
  };
  ASSERT_EQ(sentinel(), std::future_status::ready);
  EXPECT_EQ(toldWhileAnsweringFalse.load(), 1);
  ASSERT_EQ(sentinel(), std::future_status::ready);
  EXPECT_EQ(toldWhileAnsweringFalse.load(), 1);  // dropped after answering false
}

TEST(ThreadPool, AnExceptionEscapingQueuedWorkReachesTheHandler) {
  std::promise<std::string> reported;
  auto previous =
      ThreadPool::Instance().SetUnhandledExceptionHandler([&](std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (const sys::OverflowException& e) {
          reported.set_value(e.what());
        }
      });
  ThreadPool::Instance().QueueWork([] { throw sys::OverflowException("too much to sum"); });
  auto seen = reported.get_future();
  ASSERT_EQ(seen.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(seen.get(), "too much to sum");
  // The worker lives on and takes further work.
  std::promise<void> ran;
  ThreadPool::Instance().QueueWork([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
  ThreadPool::Instance().SetUnhandledExceptionHandler(std::move(previous));
}
