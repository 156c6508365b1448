// Work on the pool whose outcome the main loop takes, unless it was cancelled first.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "MainLoopFixture.h"
#include "foundation/BackgroundRequest.h"
#include "foundation/MainLoop.h"
#include "foundation/testsupport/HostileServer.h"

namespace {

class BackgroundRequestTest : public MainLoopFixture {
 protected:
  using Token = std::shared_ptr<const fdn::CancelToken>;
};

// Two requests, one returning and one throwing, are both waited for before the loop is run, so the
// test decides when delivery can happen. The callbacks write to locals by reference, so those must
// outlive the last run of the loop.
TEST_F(BackgroundRequestTest, TheOutcomeArrivesOnTheMainThreadAsAValueOrTheFailuresText) {
  std::optional<fdn::RequestOutcome<int>> good;
  std::optional<fdn::RequestOutcome<int>> bad;
  bool onMain = false;
  auto first = fdn::BackgroundRequest::Start<int>(
      [](const Token&) {
        EXPECT_FALSE(fdn::MainLoop::Main().IsMainThread());
        return 42;
      },
      [&](fdn::RequestOutcome<int> outcome) {
        onMain = fdn::MainLoop::Main().IsMainThread();
        good = std::move(outcome);
      });
  auto second = fdn::BackgroundRequest::Start<int>(
      [](const Token&) -> int { throw std::runtime_error("The feed is down."); },
      [&](fdn::RequestOutcome<int> outcome) { bad = std::move(outcome); });
  // Waiting on a task covers the work but not its delivery: the outcome stays pending until
  // `RunUntilIdle`, which is why `good` must still be empty just below.
  ASSERT_TRUE(first->Task()->WaitFor(std::chrono::seconds(5)));
  ASSERT_TRUE(second->Task()->WaitFor(std::chrono::seconds(5)));
  EXPECT_FALSE(good) << "only the main loop hands the outcome over";
  loop().RunUntilIdle();
  // An ASSERT, because the checks below dereference both outcomes.
  ASSERT_TRUE(good && bad);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(good->Value, 42);
  EXPECT_EQ(good->Error, "");
  EXPECT_EQ(bad->Value, std::nullopt);
  EXPECT_EQ(bad->Error, "The feed is down.");
}

TEST_F(BackgroundRequestTest, ACancelledRequestNeverRunsItsDoneAndEndsItsTransfer) {
  fdn::HostileServer server(fdn::HostileServer::Mode::Silent);
  bool done = false;
  std::string error;
  auto request = fdn::BackgroundRequest::Start<std::string>(
      [&server, &error](const Token& cancel) {
        fdn::HttpOptions options;
        options.cancel = cancel;
        // The catch only notes the failure's text and rethrows, so the request still sees its work
        // fail.
        try {
          return fdn::HttpClient::GetString(server.Url("/held"), options);
        } catch (const fdn::HttpError& e) {
          error = e.what();
          throw;
        }
      },
      [&done](fdn::RequestOutcome<std::string>) { done = true; });
  // Cancelling only once the server has the request makes the cancel meet a transfer under way,
  // not one that has yet to start.
  ASSERT_TRUE(server.WaitForRequests(1));
  request->Cancel();
  // Once the task has ended, the pool thread no longer writes `error`, so the main thread can read
  // it below.
  EXPECT_TRUE(request->Task()->WaitFor(std::chrono::seconds(5)));
  loop().RunUntilIdle();
  EXPECT_FALSE(done);
  EXPECT_EQ(error, fdn::HttpError::kCancelledMessage);

  // Cancelled after the work ended but before the main loop took the outcome: dropped too.
  auto late = fdn::BackgroundRequest::Start<int>(
      [](const Token&) { return 1; }, [&done](fdn::RequestOutcome<int>) { done = true; });
  ASSERT_TRUE(late->Task()->WaitFor(std::chrono::seconds(5)));
  late->Cancel();
  loop().RunUntilIdle();
  // `done` is still false from the first half, so one flag serves both cases.
  EXPECT_FALSE(done);
}

}  // namespace
