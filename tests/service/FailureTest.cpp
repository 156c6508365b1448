// Replies a real service or network may give instead of an answer: each ends in exactly one
// completion with an error, and no crash or hang.
#include <gtest/gtest.h>

#include <condition_variable>

#include "ServiceTestSupport.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "service/ServiceClientFactory.h"

namespace {

const sys::Guid kAccount = sys::Guid::Parse("6f1c2a9e-4b7d-4c1e-9a55-3d2e1f0a7b10");

std::shared_ptr<soap::BasicHttpBinding> ShortBinding() {
  auto binding = std::make_shared<soap::BasicHttpBinding>();
  binding->SetSendTimeout(sys::TimeSpan::FromSeconds(1));
  binding->SetReceiveTimeout(sys::TimeSpan::FromSeconds(1));
  binding->SetOpenTimeout(sys::TimeSpan::FromSeconds(1));
  binding->SetMaxReceivedMessageSize(4096);
  return binding;
}

// Starts GetStatements against `url` and returns its one completion's error text.
std::string FailedCallText(const std::string& url) {
  auto client = std::make_shared<AccountServiceClient>(
      ShortBinding(), std::make_shared<soap::EndpointAddress>(url));
  Completions<GetStatementsCompletedEventArgs> done;
  client->add_GetStatementsCompleted(done.handler);
  client->GetStatementsAsync(kAccount, 500, 0, sys::DateTime(2021, 1, 1));
  auto args = done.Wait();
  if (!args) return "(no completion)";
  EXPECT_EQ(done.CountWhenSettled(), 1u);
  EXPECT_THROW(args->Result(), sys::TargetInvocationException);
  return ServiceClientFactory::GetErrorMessage(*args);
}

TEST(BadReplies, EachEndsInOneCompletionWithAClearError) {
  const std::string statements =
      ReplyEnvelope("GetStatements",
                    "<GetStatementsResult><StatementRecord><Amount>12.50</Amount></"
                    "StatementRecord></GetStatementsResult>");
  const struct {
    const char* name;
    int status;
    std::string body;
    std::string expected;
  } cases[] = {
      {"not XML", 200, "this is not xml", soap::CommunicationException::kUnreadableMessage},
      {"HTML error page", 200, "<html><body><h1>Service Unavailable</h1></body></html>",
       soap::CommunicationException::kUnreadableMessage},
      {"HTML page with HTTP 503", 503, "<html><body>down</body></html>",
       "The service answered with HTTP status 503."},
      {"HTTP 500 with a fault", 500, FaultEnvelope("The account is locked."),
       "The account is locked."},
      {"truncated", 200, statements.substr(0, statements.size() / 2),
       soap::CommunicationException::kUnreadableMessage},
      {"over the maximum size", 200,
       ReplyEnvelope("GetStatements",
                     "<GetStatementsResult>" + std::string(5000, ' ') + "</GetStatementsResult>"),
       soap::CommunicationException::kTooLargeMessage},
      {"reply of another operation", 200, ReplyEnvelope("Login", "<LoginResult/>"),
       soap::CommunicationException::kUnreadableMessage},
  };
  for (const auto& c : cases) {
    fdn::LoopbackServer server([&](httplib::Server& s) {
      s.Post("/svc", [&](const httplib::Request&, httplib::Response& res) {
        res.status = c.status;
        res.set_content(c.body, "text/xml");
      });
    });
    EXPECT_EQ(FailedCallText(server.Url("/svc")), c.expected) << c.name;
  }
}

TEST(BadReplies, WrongKindForAnIntegerResultIsAnInvalidCast) {
  fdn::LoopbackServer server([](httplib::Server& s) {
    s.Post("/svc", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          ReplyEnvelope(
              "ServiceOperation21",
              "<ServiceOperation21Result xsi:type=\"xs:string\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">seven</ServiceOperation21Result>"),
          "text/xml");
    });
  });
  auto client = std::make_shared<AccountServiceClient>(
      ShortBinding(), std::make_shared<soap::EndpointAddress>(server.Url("/svc")));
  Completions<ServiceOperation21CompletedEventArgs> done;
  client->add_ServiceOperation21Completed(done.handler);
  client->ServiceOperation21Async(kAccount, true, sys::DateTime(), kAccount);
  auto args = done.Wait();
  ASSERT_NE(args, nullptr);
  EXPECT_THROW(std::rethrow_exception(args->Error()), sys::InvalidCastException);
  EXPECT_EQ(done.CountWhenSettled(), 1u);
}

TEST(BadReplies, TransferCutOffMidwayIsAConnectionFailure) {
  fdn::LoopbackServer server([](httplib::Server& s) {
    s.Post("/svc", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(2000, "text/xml", [](size_t, size_t, httplib::DataSink& sink) {
        sink.write("<s:Envelope", 11);
        return false;  // hang up with most of the promised body missing
      });
    });
  });
  EXPECT_EQ(FailedCallText(server.Url("/svc")), soap::CommunicationException::kTransportMessage);
}

TEST(BadReplies, ServerThatNeverAnswersTimesOut) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  fdn::LoopbackServer server([&](httplib::Server& s) {
    s.Post("/svc", [&](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex);
      released.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
      res.set_content("", "text/xml");
    });
  });
  EXPECT_EQ(FailedCallText(server.Url("/svc")), ServiceClientFactory::kReplacementErrorText);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
}

TEST(BadReplies, RefusedConnectionGivesTheFriendlyText) {
  const std::string url = "http://127.0.0.1:" + std::to_string(fdn::UnusedLoopbackPort()) + "/svc";
  EXPECT_EQ(FailedCallText(url), ServiceClientFactory::kReplacementErrorText);
}

}  // namespace
