// Replies a real service or network may give instead of an answer: each ends in exactly one
// completion with an error, and no crash or hang.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

#include "ServiceTestSupport.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "service/ReplyLimits.h"
#include "service/ServiceClientFactory.h"
#include "soap/Envelope.h"

namespace {

// The servers here ignore the request's contents, so the value just fills the arguments, including
// the invoice id further down.
const sys::Guid kAccount = sys::Guid::Parse("6f1c2a9e-4b7d-4c1e-9a55-3d2e1f0a7b10");

// One-second timeouts keep the test of a silent server short. The 4096-byte limit is low enough
// for a small body to exceed it: the oversized case sends 5000 spaces.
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
  // A missing completion becomes a text of its own, so the caller's comparison fails with a
  // readable message instead of following a null pointer.
  if (!args) return "(no completion)";
  EXPECT_EQ(done.CountWhenSettled(), 1u);
  EXPECT_THROW(args->Result(), sys::TargetInvocationException);
  // This is the text after the factory has had its say: timeouts and refused connections come back
  // as its replacement text, while the other errors tested here keep their own.
  return ServiceClientFactory::GetErrorMessage(*args);
}

TEST(BadReplies, EachEndsInOneCompletionWithAClearError) {
  // A complete, well-formed reply that is used only cut in half, so its closing tags are missing.
  const std::string statements =
      ReplyEnvelope("GetStatements",
                    "<GetStatementsResult><StatementRecord><Amount>12.50</Amount></"
                    "StatementRecord></GetStatementsResult>");
  // With status 200, anything that is not a reply to GetStatements counts as unreadable, even a
  // well-formed Login reply. With an error status, a SOAP fault in the body gives the text, and
  // without one the status number does.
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
    // Each case gets its own server, which goes out of scope before the loop moves on, so the
    // handlers can hold c by reference.
    fdn::LoopbackServer server([&](httplib::Server& s) {
      s.Post("/svc", [&](const httplib::Request&, httplib::Response& res) {
        res.status = c.status;
        res.set_content(c.body, "text/xml");
      });
    });
    EXPECT_EQ(FailedCallText(server.Url("/svc")), c.expected) << c.name;
  }
}

// The app's binding allows any reply up to 2 GiB; each call holds its reply to what the operation
// can carry.
std::shared_ptr<AccountServiceClient> AppClient(const std::string& url) {
  // Starts from the short binding and lifts the size limits, so a too-large error can no longer
  // come from the 4096 bytes. Sending and receiving get ten seconds because the replies are far
  // bigger; opening keeps its one second.
  auto binding = ShortBinding();
  binding->SetMaxReceivedMessageSize(ServiceClientFactory::kMaxMessageSize);
  binding->SetMaxBufferSize(ServiceClientFactory::kMaxMessageSize);
  binding->SetReceiveTimeout(sys::TimeSpan::FromSeconds(10));
  binding->SetSendTimeout(sys::TimeSpan::FromSeconds(10));
  return std::make_shared<AccountServiceClient>(binding,
                                                std::make_shared<soap::EndpointAddress>(url));
}

// A reply body that goes on as long as it is read (up to 64 MB): `head`, then an unknown member
// of spaces, then `tail`.
void Endless(httplib::Response& res, std::string head, std::string tail) {
  // The provider runs after this function has returned, so it owns head, tail and its progress
  // counter. The lambda is mutable because it advances that counter.
  res.set_chunked_content_provider(
      "text/xml", [head = std::move(head), tail = std::move(tail), sent = size_t{0}](
                      size_t, httplib::DataSink& sink) mutable {
        // The head goes out only while no filler has been sent, so a later call to the provider
        // would not repeat it.
        if (sent == 0 && !sink.write(head.data(), head.size())) return false;
        const std::string filler = "<Unknown>" + std::string(64 * 1024, ' ') + "</Unknown>";
        // 1024 pieces of 65536 spaces make 64 MB. A failed write means that the client has hung
        // up, and returning false then ends the transfer early.
        for (; sent < 1024; ++sent)
          if (!sink.write(filler.data(), filler.size())) return false;
        // Reached only when the client takes everything. The tail closes the document, so a client
        // that read to the end would not fail merely because the XML was cut off.
        sink.write(tail.data(), tail.size());
        sink.done();
        return true;
      });
}

template <class Args>
std::string OutcomeText(Completions<Args>& done) {
  // Sums up a call as one text: no completion, "read" for success, or the error's message. Success
  // is a valid outcome here, unlike in FailedCallText.
  auto args = done.Wait();
  if (!args) return "(no completion)";
  if (!args->Error()) return "read";
  return ErrorText(*args);
}

TEST(BadReplies, AReplyPastWhatItsOperationCarriesIsTooLargeAsItArrives) {
  constexpr int64_t kChunkSize = 20000;
  // Base64 turns 3 bytes into 4 characters, so 20000 bytes become 26668. The limit for a chunk
  // reply has to allow for this growth and not just for the bytes asked for.
  const std::string chunkData = soap::Base64Encode(std::vector<uint8_t>(kChunkSize, 7));
  // Stops inside the open StatementDocumentChunk, after a full ChunkData. The filler that Endless
  // adds is then an unknown member of an otherwise good record.
  const std::string chunkHead =
      "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<s:Body><GetStatementDocumentChunkResponse xmlns=\"" +
      std::string(kServiceNamespace) +
      "\"><GetStatementDocumentChunkResult><StatementDocumentChunk><ChunkData>" + chunkData +
      "</ChunkData>";
  const std::string chunkTail =
      "</StatementDocumentChunk></GetStatementDocumentChunkResult>"
      "</GetStatementDocumentChunkResponse></s:Body></s:Envelope>";
  // Set by the test and read by the server's handler on another thread.
  std::atomic<bool> endless{false};
  fdn::LoopbackServer server([&](httplib::Server& s) {
    s.Post("/chunk", [&](const httplib::Request&, httplib::Response& res) {
      if (endless) return Endless(res, chunkHead, chunkTail);
      res.set_content(chunkHead + chunkTail, "text/xml");
    });
    s.Post("/statements", [&](const httplib::Request&, httplib::Response& res) {
      Endless(res, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>",
              "</s:Body></s:Envelope>");
    });
  });
  // Asks for kChunkSize bytes each time, so both runs work under the same limit and only the
  // length of the reply differs.
  auto chunk = [&] {
    auto client = AppClient(server.Url("/chunk"));
    Completions<GetStatementDocumentChunkCompletedEventArgs> done;
    client->add_GetStatementDocumentChunkCompleted(done.handler);
    client->GetStatementDocumentChunkAsync(kAccount, sys::Guid(), int64_t{0}, kChunkSize);
    std::string text = OutcomeText(done);
    if (text == "read") {
      EXPECT_EQ(done.Wait()->Result()->at(0)->ChunkData->size(), 20000u);
    }
    return text;
  };
  EXPECT_EQ(chunk(), "read") << "a whole chunk fits";
  // Shows that the good reply is really below the limit, so the success above does not depend on a
  // limit that is not applied.
  EXPECT_LT(chunkHead.size() + chunkTail.size(), AccountReplyLimits::ChunkReplyBytes(kChunkSize));
  endless = true;
  EXPECT_EQ(chunk(), soap::CommunicationException::kTooLargeMessage);

  auto client = AppClient(server.Url("/statements"));
  Completions<GetStatementsCompletedEventArgs> done;
  client->add_GetStatementsCompleted(done.handler);
  client->GetStatementsAsync(kAccount, 500, 0, sys::DateTime(2021, 1, 1));
  EXPECT_EQ(OutcomeText(done), soap::CommunicationException::kTooLargeMessage)
      << "any other reply past " << AccountReplyLimits::kMaxReplyBytes << " bytes";
}

TEST(BadReplies, AReplyWithMoreRecordsThanItCanCarryIsTooLarge) {
  // Builds empty elements, so the number of records grows while the size stays small: 101 times
  // <InvoiceSummary/> is 1717 bytes. The record count, not the byte count, is what trips the
  // limit.
  auto records = [](const std::string& name, size_t count) {
    std::string items;
    for (size_t i = 0; i < count; ++i) items += "<" + name + "/>";
    return items;
  };
  // The route reads this by reference. It is set before each call starts, and that call is waited
  // for before the next one changes it.
  std::string body;
  fdn::LoopbackServer server([&](httplib::Server& s) {
    s.Post("/svc", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "text/xml");
    });
  });
  auto search = [&](size_t invoices) {
    body = ReplyEnvelope(
        "SearchInvoices",
        "<SearchInvoicesResult>" + records("InvoiceSummary", invoices) + "</SearchInvoicesResult>");
    auto client = AppClient(server.Url("/svc"));
    Completions<SearchInvoicesCompletedEventArgs> done;
    client->add_SearchInvoicesCompleted(done.handler);
    const sys::DateTime today(2026, 3, 1);
    // The page size passed here is 100, and it is also the number of records the reply may hold:
    // 100 are read and 101 are too many.
    client->SearchInvoicesAsync(sys::Guid(), kAccount, std::string(), sys::DateTime(), 0, true,
                                true, true, false, std::string(), 0, 100, 0, false, today, today,
                                false, sys::Decimal(0), sys::Decimal(0), std::nullopt, false,
                                sys::Guid());
    return OutcomeText(done);
  };
  EXPECT_EQ(search(100), "read") << "a page of the page size asked";
  EXPECT_EQ(search(101), soap::CommunicationException::kTooLargeMessage);

  // This request has no page size, so the fixed kMaxRecords applies to the line items. Both sides
  // of the boundary are tried.
  auto detail = [&](size_t lines) {
    body = ReplyEnvelope("GetInvoiceDetail", "<GetInvoiceDetailResult><LineItems>" +
                                                 records("InvoiceLineItem", lines) +
                                                 "</LineItems></GetInvoiceDetailResult>");
    auto client = AppClient(server.Url("/svc"));
    Completions<GetInvoiceDetailCompletedEventArgs> done;
    client->add_GetInvoiceDetailCompleted(done.handler);
    client->GetInvoiceDetailAsync(std::vector<sys::Guid>{kAccount});
    return OutcomeText(done);
  };
  EXPECT_EQ(detail(AccountReplyLimits::kMaxRecords), "read");
  EXPECT_EQ(detail(AccountReplyLimits::kMaxRecords + 1),
            soap::CommunicationException::kTooLargeMessage);
}

TEST(BadReplies, WrongKindForAnIntegerResultIsAnInvalidCast) {
  fdn::LoopbackServer server([](httplib::Server& s) {
    s.Post("/svc", [](const httplib::Request&, httplib::Response& res) {
      // The xsi:type attribute declares the value a string, so it is readable XML of the wrong
      // kind. The mismatch must show up as the completion's error.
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
      // Promises 2000 bytes but writes 11. The promised length is below the 4096-byte limit, so
      // the size check cannot be what ends the call.
      res.set_content_provider(2000, "text/xml", [](size_t, size_t, httplib::DataSink& sink) {
        sink.write("<s:Envelope", 11);
        return false;  // hang up with most of the promised body missing
      });
    });
  });
  // The part that did arrive is not judged as XML: the broken transfer is reported, not an
  // unreadable reply.
  EXPECT_EQ(FailedCallText(server.Url("/svc")), soap::CommunicationException::kTransportMessage);
}

TEST(BadReplies, ServerThatNeverAnswersTimesOut) {
  // These three are declared before the server so that they outlive it, since its handler waits on
  // them.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  fdn::LoopbackServer server([&](httplib::Server& s) {
    s.Post("/svc", [&](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex);
      // The predicate covers spurious wake-ups and a release that comes before the wait begins.
      // The 30 seconds are an upper bound, so a blocked handler still ends.
      released.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
      res.set_content("", "text/xml");
    });
  });
  // The client gives up by its own one-second timeouts, while the handler is still waiting.
  EXPECT_EQ(FailedCallText(server.Url("/svc")), ServiceClientFactory::kReplacementErrorText);
  {
    std::lock_guard lock(mutex);
    // Set under the lock so that the handler cannot miss it between checking the flag and going to
    // sleep. Without the release, the handler would sit out the rest of its 30 seconds.
    release = true;
  }
  released.notify_all();
}

TEST(BadReplies, RefusedConnectionGivesTheFriendlyText) {
  // Nothing is meant to listen on this port, so the call fails while connecting. The user sees the
  // same text as for a timeout.
  const std::string url = "http://127.0.0.1:" + std::to_string(fdn::UnusedLoopbackPort()) + "/svc";
  EXPECT_EQ(FailedCallText(url), ServiceClientFactory::kReplacementErrorText);
}

}  // namespace
