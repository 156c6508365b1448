/*
 * Exercises an event as an ordered list of shared handlers. The tests add, raise and remove, then
 * read a log string or a counter to see which handlers ran and in what order. Handlers are told
 * apart by pointer, so a test keeps the handle it got from MakeHandler in order to remove it
 * later. Raise works on the list as it stood when the call began, and the later tests build on
 * that: handlers that edit the list, threads that race on it, and the lifetime of removed
 * handlers.
 */
#include "system/Event.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using Event = sys::Event<const std::string&>;

TEST(Event, HandlersRunInTheOrderTheyWereAdded)
{
    Event event;
    std::string log;
    auto a = Event::MakeHandler([&](const std::string& s) { log += "a" + s; });
    auto b = Event::MakeHandler([&](const std::string& s) { log += "b" + s; });
    EXPECT_FALSE(event.HasHandlers());
    event.Raise("0"); // nobody listening is fine
    event.Add(a);
    event.Add(b);
    // The same handle goes in twice and is kept twice, so one Raise calls it twice: a, b, a gives
    // "a1b1a1".
    event.Add(a);
    EXPECT_TRUE(event.HasHandlers());
    event.Raise("1");
    EXPECT_EQ(log, "a1b1a1");
}

TEST(Event, OneRemovalTakesAwayTheLastAddedOccurrence)
{
    Event event;
    std::string log;
    auto a = Event::MakeHandler([&](const std::string&) { log += "a"; });
    auto b = Event::MakeHandler([&](const std::string&) { log += "b"; });
    event.Add(a);
    event.Add(b);
    event.Add(a);
    // The list a, b, a becomes a, b. Had the first occurrence gone instead, the log would read
    // "ba".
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

TEST(Event, RaiseUsesASnapshotSoHandlersMayChangeTheList)
{
    Event event;
    std::string log;
    Event::Handler late = Event::MakeHandler([&](const std::string&) { log += "late"; });
    Event::Handler self;
    // The lambda captures self by reference, because the handle it must remove does not exist
    // until MakeHandler returns.
    self = Event::MakeHandler([&](const std::string&) {
        log += "self ";
        event.Remove(self); // once only
        event.Add(late);
    });
    event.Add(self);
    event.Raise("");
    EXPECT_EQ(log, "self ");
    event.Raise("");
    EXPECT_EQ(log, "self late");
}

TEST(Event, EightThreadsAddingAndRemovingLoseNoHandler)
{
    sys::Event<> event;
    std::atomic<int> calls{0};
    constexpr int Threads = 8;
    constexpr int Rounds = 400;
    constexpr int KeepEvery = 16;
    // Sized before the threads start, so that each thread appends to its own slot and no lock is
    // needed.
    std::vector<std::vector<sys::Event<>::Handler>> kept(Threads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < Rounds; ++i) {
                // Weighted a million against the keeper's one, so a temporary left behind by a
                // lost removal stands out in the final count.
                auto temporary = sys::Event<>::MakeHandler([&] { calls.fetch_add(1000000); });
                event.Add(temporary);
                auto keeper = sys::Event<>::MakeHandler([&] { calls.fetch_add(1); });
                event.Add(keeper);
                if (i % KeepEvery == 0)
                    kept[t].push_back(keeper);
                else
                    ASSERT_TRUE(event.Remove(keeper));
                ASSERT_TRUE(event.Remove(temporary));
                if (i % 16 == 0)
                    event.Raise(); // raising while others change the list must be safe
            }
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    // The raises inside the threads counted too. Clearing after the joins leaves just the final
    // Raise: 25 keepers from each of 8 threads, 200 in total.
    calls = 0;
    event.Raise();
    EXPECT_EQ(calls.load(), Threads * Rounds / KeepEvery);
    for (auto& list : kept)
        for (auto& h : list)
            EXPECT_TRUE(event.Remove(h));
    EXPECT_FALSE(event.HasHandlers());
}

TEST(Event, ReleasesARemovedHandlerOnceNoSnapshotHoldsIt)
{
    std::weak_ptr<const sys::Event<>::Function> watch;
    {
        sys::Event<> event;
        auto handler = sys::Event<>::MakeHandler([] {});
        watch = handler;
        event.Add(handler);
        // A second handler keeps the list from becoming empty when the first is removed.
        event.Add(sys::Event<>::MakeHandler([] {}));
        event.Raise();
        event.Remove(handler);
        handler.reset();
        EXPECT_TRUE(watch.expired()); // no replaced list kept it alive

        auto kept = sys::Event<>::MakeHandler([] {});
        watch = kept;
        event.Add(kept);
        kept.reset();
        EXPECT_FALSE(watch.expired()); // the event owns what it holds
    }
    EXPECT_TRUE(watch.expired()); // and lets go when it goes
}
