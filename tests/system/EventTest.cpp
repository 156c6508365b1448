#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "system/Event.h"

using Event = sys::Event<const std::string&>;

TEST(Event, HandlersRunInTheOrderTheyWereAdded) {
  Event event;
  std::string log;
  auto a = Event::MakeHandler([&](const std::string& s) { log += "a" + s; });
  auto b = Event::MakeHandler([&](const std::string& s) { log += "b" + s; });
  EXPECT_FALSE(event.HasHandlers());
  event.Raise("0");  // nobody listening is fine
  event.Add(a);
  event.Add(b);
  event.Add(a);
  EXPECT_TRUE(event.HasHandlers());
  event.Raise("1");
  EXPECT_EQ(log, "a1b1a1");
}

TEST(Event, OneRemovalTakesAwayTheLastAddedOccurrence) {
  Event event;
  std::string log;
  auto a = Event::MakeHandler([&](const std::string&) { log += "a"; });
  auto b = Event::MakeHandler([&](const std::string&) { log += "b"; });
  event.Add(a);
  event.Add(b);
  event.Add(a);
  EXPECT_TRUE(event.Remove(a));
  event.Raise("");
  EXPECT_EQ(log, "ab");

  log.clear();
  EXPECT_TRUE(event.Remove(a));
  EXPECT_FALSE(event.Remove(a));
  // An equal-looking handler is a different handler: identity is the pointer.
  EXPECT_FALSE(event.Remove(Event::MakeHandler([&](const std::string&) { log += "b"; })));
  event.Raise("");
  EXPECT_EQ(log, "b");
  EXPECT_TRUE(event.Remove(b));
  EXPECT_FALSE(event.HasHandlers());
}

TEST(Event, RaiseUsesASnapshotSoHandlersMayChangeTheList) {
  Event event;
  std::string log;
  Event::Handler late = Event::MakeHandler([&](const std::string&) { log += "late"; });
  Event::Handler self;
  self = Event::MakeHandler([&](const std::string&) {
    log += "self ";
    event.Remove(self);  // once only
    event.Add(late);
  });
  event.Add(self);
  event.Raise("");
  EXPECT_EQ(log, "self ");
  event.Raise("");
  EXPECT_EQ(log, "self late");
}

TEST(Event, EightThreadsAddingAndRemovingLoseNoHandler) {
  sys::Event<> event;
  std::atomic<int> calls{0};
  constexpr int Threads = 8;
  constexpr int Rounds = 400;
  constexpr int KeepEvery = 16;
  std::vector<std::vector<sys::Event<>::Handler>> kept(Threads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < Rounds; ++i) {
        auto temporary = sys::Event<>::MakeHandler([&] { calls.fetch_add(1000000); });
        event.Add(temporary);
        auto keeper = sys::Event<>::MakeHandler([&] { calls.fetch_add(1); });
        event.Add(keeper);
        if (i % KeepEvery == 0)
          kept[t].push_back(keeper);
        else
          ASSERT_TRUE(event.Remove(keeper));
        ASSERT_TRUE(event.Remove(temporary));
        if (i % 16 == 0) event.Raise();  // raising while others change the list must be safe
      }
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  calls = 0;
  event.Raise();
  EXPECT_EQ(calls.load(), Threads * Rounds / KeepEvery);
  for (auto& list : kept)
    for (auto& h : list) EXPECT_TRUE(event.Remove(h));
  EXPECT_FALSE(event.HasHandlers());
}

namespace {

struct SleepAfterPublish {
  static void AfterPublish() { std::this_thread::sleep_for(std::chrono::microseconds(100)); }
};

// Counts live values, so a list freed twice or too early shows up even without a sanitizer.
struct Counted {
  explicit Counted(int v) : value(v) { live.fetch_add(1); }
  Counted(const Counted& other) : value(other.value) { live.fetch_add(1); }
  ~Counted() { live.fetch_sub(1); }
  int value;
  static inline std::atomic<int> live{0};
};

}  // namespace

// A writer held up right after replacing the list while readers that had already pinned the old
// one let go of it: the writer's own reference must keep the old list alive.
TEST(Event, AWriterHeldUpAfterReplacingTheListStillOwnsTheOldOne) {
  using Slot = sys::detail::SharedSlot<Counted, SleepAfterPublish>;
  {
    Slot slot;
    std::atomic<bool> stop{false};
    std::atomic<int> replaced{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        while (!stop.load()) {
          auto snapshot = slot.Acquire();  // as Raise does
          if (snapshot) {
            EXPECT_GE(snapshot->value, 0);
          }
        }
      });
    }
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        while (!stop.load()) {
          auto current = slot.Acquire();
          auto next = std::make_unique<Slot::Node>(Counted(current ? current->value + 1 : 0));
          if (!slot.CompareExchange(current.node(), next.get())) continue;
          next.release();
          replaced.fetch_add(1);
          if (current) {
            EXPECT_GE(current->value, 0);  // still readable after the exchange
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_GT(replaced.load(), 0);
    EXPECT_EQ(slot.Acquire()->value + 1, replaced.load());  // no replacement lost
    EXPECT_EQ(Counted::live.load(), 1);
  }
  EXPECT_EQ(Counted::live.load(), 0);
}

TEST(Event, ReleasesARemovedHandlerOnceNoSnapshotHoldsIt) {
  std::weak_ptr<const sys::Event<>::Function> watch;
  {
    sys::Event<> event;
    auto handler = sys::Event<>::MakeHandler([] {});
    watch = handler;
    event.Add(handler);
    event.Add(sys::Event<>::MakeHandler([] {}));
    event.Raise();
    event.Remove(handler);
    handler.reset();
    EXPECT_TRUE(watch.expired());  // no replaced list kept it alive

    auto kept = sys::Event<>::MakeHandler([] {});
    watch = kept;
    event.Add(kept);
    kept.reset();
    EXPECT_FALSE(watch.expired());  // the event owns what it holds
  }
  EXPECT_TRUE(watch.expired());  // and lets go when it goes
}
