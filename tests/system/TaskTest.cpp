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
