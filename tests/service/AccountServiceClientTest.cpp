/*
 * Runs AccountServiceClient against an in-process HTTP server and checks both ends of a call: the
 * XML that arrived and the completion that reached the handlers. A test sets the canned reply with
 * Answer, adds a handler, starts an Async method, then waits on the collector or for the shared
 * ThreadPool to go idle. That wait has to come before the recorded request is read, because the
 * recorder takes the last entry without checking that there is one. The recorded requests and the
 * reply are shared with the server's handler under one mutex. The CompletedEventArgs test needs no
 * server and builds the argument objects directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "ServiceTestSupport.h"
#include "foundation/Xml.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "service/AccountServiceClient.h"
#include "soap/Errors.h"

namespace {

// The same GUID is spelled out inside kOneAccount, and the login test compares the parsed
// AccountId with this one, so the two must change together.
const sys::Guid kAccount = sys::Guid::Parse("6f1c2a9e-4b7d-4c1e-9a55-3d2e1f0a7b10");

// A loopback service that records each request and answers with what the test set.
class FakeService {
 public:
  // The route answers with the same reply whatever operation was called, so a test that reads
  // results has to call Answer again before it moves on to another operation.
  FakeService()
      : server_([this](httplib::Server& server) {
          server.Post("/svc", [this](const httplib::Request& req, httplib::Response& res) {
            std::string reply;
            int status;
            {
              // One lock covers both push_backs and the copy of the reply, so bodies_ and actions_
              // stay in step and a concurrent Answer cannot mix an old body with a new status.
              std::lock_guard lock(mutex_);
              bodies_.push_back(req.body);
              actions_.push_back(req.get_header_value("SOAPAction"));
              reply = reply_;
              status = status_;
            }
            res.status = status;
            res.set_content(reply, "text/xml; charset=utf-8");
          });
        }) {}

  // Stays in force for later requests until the next call. Leaving out the status sets it back to
  // 200, even after an earlier error status.
  void Answer(std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(body);
    status_ = status;
  }

  // Makes a new client on each call, all pointing at this server. A null binding is replaced by a
  // default BasicHttpBinding.
  std::shared_ptr<AccountServiceClient> Client(
      std::shared_ptr<soap::BasicHttpBinding> binding = nullptr) {
    if (!binding) binding = std::make_shared<soap::BasicHttpBinding>();
    return std::make_shared<AccountServiceClient>(
        binding, std::make_shared<soap::EndpointAddress>(server_.Url("/svc")));
  }

  size_t Requests() {
    std::lock_guard lock(mutex_);
    return bodies_.size();
  }

  // Child elements of the request element of the last request.
  std::vector<fdn::XmlNode> LastRequestValues(const std::string& operation) {
    // At least one request must have arrived, since back() on an empty vector is undefined. The
    // body is copied under the lock and parsed after it is released, so the server's handler is
    // not held up by the XML work.
    std::string body;
    {
      std::lock_guard lock(mutex_);
      body = bodies_.back();
    }
    // The prefixes s and a are bound by the map passed to the query, so the match depends on the
    // namespaces and not on the prefixes the client wrote. For Login the path is
    // /s:Envelope/s:Body/a:Login.
    auto doc = fdn::XmlDocument::Parse(body);
    auto request = doc.SelectSingleNode(
        "/s:Envelope/s:Body/a:" + operation,
        {{"s", "http://schemas.xmlsoap.org/soap/envelope/"}, {"a", kServiceNamespace}});
    // A request element that is not found gives the same empty list as one without children.
    if (!request) return {};
    return request->Children();
  }

  std::string LastAction() {
    std::lock_guard lock(mutex_);
    return actions_.back();
  }

 private:
  // Guards the reply, the status and both recordings, which the test and the server's handler
  // touch from different threads.
  std::mutex mutex_;
  std::string reply_;
  int status_ = 200;
  std::vector<std::string> bodies_;
  std::vector<std::string> actions_;
  // Declared last so that it is built after the members its route uses and destroyed before them.
  // Moving it up would let a request reach a mutex or vector that does not exist.
  fdn::LoopbackServer server_;
};

const std::string kOneAccount =
    ReplyEnvelope("Login",
                  "<LoginResult><Accounts><LoginAccount><AccountId>6f1c2a9e-4b7d-4c1e-9a55-"
                  "3d2e1f0a7b10</AccountId>"
                  "<AccountName>Demo Farms</AccountName></LoginAccount></Accounts></LoginResult>");

TEST(AccountServiceClient, LoginSendsBothTextsAndDeliversTheRecordsOnce) {
  FakeService service;
  service.Answer(kOneAccount);
  auto client = service.Client();
  Completions<LoginCompletedEventArgs> done;
  client->add_LoginCompleted(done.handler);

  // The password has outer spaces and an ampersand, so trimming or missing XML escaping would show
  // in the request. The state is passed as a std::string because any_cast below succeeds only for
  // the exact stored type.
  client->LoginAsync("demo", " p&ss ", std::string("state"));
  auto args = done.Wait();
  ASSERT_NE(args, nullptr);
  // Wait is satisfied by the first completion; the settled count would also reveal a second one.
  EXPECT_EQ(done.CountWhenSettled(), 1u);
  EXPECT_EQ(done.Sender(0), client.get());
  EXPECT_FALSE(args->Error());
  EXPECT_FALSE(args->Cancelled());
  EXPECT_EQ(std::any_cast<std::string>(args->UserState()), "state");

  auto result = args->Result();
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(result->Accounts.has_value());
  ASSERT_EQ(result->Accounts->size(), 1u);
  EXPECT_EQ((*result->Accounts)[0]->AccountId, kAccount);
  EXPECT_EQ((*result->Accounts)[0]->AccountName, std::optional<std::string>("Demo Farms"));
  // Both sides are pointers, so this checks for the same object and not merely for equal contents.
  EXPECT_EQ(args->Result(), result) << "Result() reads the same records every time";

  auto values = service.LastRequestValues("Login");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].LocalName(), "userName");
  EXPECT_EQ(values[0].Text(), "demo");
  EXPECT_EQ(values[1].LocalName(), "password");
  EXPECT_EQ(values[1].Text(), " p&ss ");  // sent exactly as typed
  // The quotation marks are part of the header value, hence the escaped quotes in the expected
  // text.
  EXPECT_EQ(service.LastAction(),
            "\"http://schemas.fieldapp.example/2014/account/IAccountService/Login\"");
}

// Looks at requests and not at results, which is why one SearchInvoices reply can serve the calls
// to other operations too.
TEST(AccountServiceClient, RequestValuesTravelInContractOrder) {
  FakeService service;
  service.Answer(ReplyEnvelope("SearchInvoices", "<SearchInvoicesResult/>"));
  auto client = service.Client();

  client->ServiceOperation01Async();
  // No handler was added, so there is no completion to wait for. Waiting for the pool to go idle
  // gives the request time to arrive before it is read.
  sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));
  EXPECT_TRUE(service.LastRequestValues("ServiceOperation01").empty());

  const sys::Guid invoice = sys::Guid::Parse("00000000-0000-4000-8000-000000000001");
  // The vector becomes a single invoiceIds element with one child per GUID, so one id gives one
  // value with one child.
  client->GetInvoiceDetailAsync(std::vector<sys::Guid>{invoice});
  sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));
  auto detail = service.LastRequestValues("GetInvoiceDetail");
  ASSERT_EQ(detail.size(), 1u) << "the GUID array is one value";
  EXPECT_EQ(detail[0].LocalName(), "invoiceIds");
  ASSERT_EQ(detail[0].Children().size(), 1u);
  EXPECT_EQ(detail[0].Children()[0].Text(), invoice.ToString());

  // The call below passes 22 arguments, some of them neighbours of the same type, so swapping two
  // would still compile. The list of expected names and texts is what pins the order.
  const sys::DateTime today(2026, 3, 14);
  client->SearchInvoicesAsync(sys::Guid(), kAccount, std::string(), sys::DateTime(), 0, true, true,
                              true, false, std::string(), 0, 100, 200, false, today, today, false,
                              sys::Decimal(0), sys::Decimal::Parse("0.00"), std::nullopt, false,
                              sys::Guid());
  sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));
  auto values = service.LastRequestValues("SearchInvoices");
  // Has to stop the test on a mismatch, because the loop below indexes values by the size of the
  // expected list.
  ASSERT_EQ(values.size(), 22u);
  // Default values travel as full texts: an empty Guid as zeros and an empty DateTime as
  // 0001-01-01T00:00:00. Decimals keep their scale, so Decimal(0) is sent as 0 while the parsed
  // "0.00" stays 0.00. Indexes are one lower than the names: value20, the absent text, is
  // values[19], and value3, the empty text, is values[2].
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"value1", "00000000-0000-0000-0000-000000000000"},
      {"accountId", kAccount.ToString()},
      {"value3", ""},
      {"value4", "0001-01-01T00:00:00"},
      {"value5", "0"},
      {"value6", "true"},
      {"value7", "true"},
      {"value8", "true"},
      {"value9", "false"},
      {"value10", ""},
      {"value11", "0"},
      {"pageSize", "100"},
      {"rowOffset", "200"},
      {"value14", "false"},
      {"value15", "2026-03-14T00:00:00"},
      {"value16", "2026-03-14T00:00:00"},
      {"value17", "false"},
      {"value18", "0"},
      {"value19", "0.00"},
      {"value20", ""},
      {"value21", "false"},
      {"value22", "00000000-0000-0000-0000-000000000000"},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(values[i].LocalName(), expected[i].first) << i;
    EXPECT_EQ(values[i].Text(), expected[i].second) << i;
  }
  // Absent text is nil, the empty text is an empty element.
  EXPECT_EQ(values[19].Attribute("nil", "http://www.w3.org/2001/XMLSchema-instance"), "true");
  EXPECT_FALSE(values[2].Attribute("nil", "http://www.w3.org/2001/XMLSchema-instance").has_value());

  // An absent array is still sent as an element, marked nil, so the request keeps its one value.
  client->GetInvoiceDetailAsync(std::nullopt);
  sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));
  auto absent = service.LastRequestValues("GetInvoiceDetail");
  ASSERT_EQ(absent.size(), 1u);
  EXPECT_EQ(absent[0].Attribute("nil", "http://www.w3.org/2001/XMLSchema-instance"), "true");
}

TEST(AccountServiceClient, LongValueListsKeepTheirOrderAndKinds) {
  FakeService service;
  service.Answer(ReplyEnvelope("ServiceOperation22",
                               "<ServiceOperation22Result>3</ServiceOperation22Result>"));
  auto client = service.Client();
  Completions<ServiceOperation22CompletedEventArgs> done;
  client->add_ServiceOperation22Completed(done.handler);
  const sys::Guid g = sys::Guid::Parse("11111111-2222-4333-8444-555555555555");
  // Mixes kinds whose text form is easy to get wrong: a very large double, a leap day, a time just
  // before midnight and a UTF-16 unit. The unit is sent as its decimal number, so 0x20AC becomes
  // 8364 and not the character itself.
  client->ServiceOperation22Async(
      g, sys::Guid(), 1.5, -2.25, true, 1e300, g, sys::DateTime(2020, 2, 29), g,
      sys::DateTime(2020, 3, 1, 23, 59, 59), g, char16_t(0x20AC), false);
  auto args = done.Wait();
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(args->Result(), 3);
  // Compares texts by position and leaves the element names out.
  std::vector<std::string> texts;
  for (const auto& v : service.LastRequestValues("ServiceOperation22")) texts.push_back(v.Text());
  EXPECT_EQ(texts,
            (std::vector<std::string>{g.ToString(), sys::Guid().ToString(), "1.5", "-2.25", "true",
                                      "1e+300", g.ToString(), "2020-02-29T00:00:00", g.ToString(),
                                      "2020-03-01T23:59:59", g.ToString(), "8364", "false"}));
}

// Goes through the ways a result can be absent: a nil record gives a null pointer, a nil array or
// a left-out text gives an empty optional, and a nil integer is an error because int has no absent
// value.
TEST(AccountServiceClient, AbsentRepliesGiveAbsentResultsExceptForIntegers) {
  FakeService service;
  auto client = service.Client();

  Completions<LoginCompletedEventArgs> login;
  client->add_LoginCompleted(login.handler);
  service.Answer(ReplyEnvelope("Login", "<LoginResult i:nil=\"true\"/>"));
  client->LoginAsync("nobody", "x");
  ASSERT_NE(login.Wait(), nullptr);
  EXPECT_EQ(login.Wait()->Result(), nullptr);

  Completions<GetStatementsCompletedEventArgs> statements;
  client->add_GetStatementsCompleted(statements.handler);
  service.Answer(ReplyEnvelope("GetStatements", "<GetStatementsResult i:nil=\"true\"/>"));
  client->GetStatementsAsync(kAccount, 500, 0, sys::DateTime(2021, 1, 1));
  ASSERT_NE(statements.Wait(), nullptr);
  EXPECT_FALSE(statements.Wait()->Result().has_value());
  // The reply may change only after the first statements call has completed, or that call could
  // pick up this one. The collector still holds the first completion, so the second is read with
  // At(1).
  service.Answer(ReplyEnvelope("GetStatements", "<GetStatementsResult/>"));
  client->GetStatementsAsync(kAccount, 500, 0, sys::DateTime(2021, 1, 1));
  auto empty = statements.At(1);
  ASSERT_NE(empty, nullptr);
  auto items = empty->Result();
  ASSERT_TRUE(items.has_value()) << "an empty array is not an absent one";
  EXPECT_TRUE(items->empty());
  sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));

  Completions<ServiceOperation01CompletedEventArgs> text;
  client->add_ServiceOperation01Completed(text.handler);
  // Here the result element is left out altogether instead of being marked nil, and the text is
  // absent all the same.
  service.Answer(ReplyEnvelope("ServiceOperation01", ""));
  client->ServiceOperation01Async();
  ASSERT_NE(text.Wait(), nullptr);
  EXPECT_FALSE(text.Wait()->Result().has_value());

  Completions<ServiceOperation16CompletedEventArgs> integer;
  client->add_ServiceOperation16Completed(integer.handler);
  service.Answer(ReplyEnvelope("ServiceOperation16", "<ServiceOperation16Result i:nil=\"true\"/>"));
  client->ServiceOperation16Async(
      sys::Guid(), sys::DateTime(), sys::Guid(), sys::Guid(), sys::Guid(), sys::Guid(), sys::Guid(),
      sys::Decimal(), sys::Decimal(), sys::Decimal(), sys::Guid(), sys::Guid(), std::nullopt,
      sys::DateTime(), sys::Guid(), std::nullopt, sys::Decimal(), sys::Decimal(), std::nullopt);
  auto args = integer.Wait();
  ASSERT_NE(args, nullptr);
  // Result() throws a wrapper, while Error() holds the original exception. Rethrowing the stored
  // pointer is how its type is checked.
  EXPECT_THROW(args->Result(), sys::TargetInvocationException);
  EXPECT_THROW(std::rethrow_exception(args->Error()), sys::InvalidCastException);
}

// The running total follows the registrations: two give 2 calls, one left adds 1 for a total of 3,
// and none left adds nothing, so it stays at 3.
TEST(AccountServiceClient, HandlersRunOncePerAddingAndNotAtAllWhenNoneIsLeft) {
  FakeService service;
  service.Answer(ReplyEnvelope("GetStatements", "<GetStatementsResult/>"));
  auto client = service.Client();
  std::atomic<int> calls{0};
  // The handler counts through a reference to a local, so each start is followed by an idle wait
  // before the count is read or the test returns.
  auto handler = MakeCompletedHandler<GetStatementsCompletedEventArgs>(
      [&](AccountServiceClient&, const std::shared_ptr<const GetStatementsCompletedEventArgs>&) {
        ++calls;
      });

  client->add_GetStatementsCompleted(handler);
  client->add_GetStatementsCompleted(handler);
  client->GetStatementsAsync(kAccount, 500, 0, sys::DateTime(2021, 1, 1));
  sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));
  EXPECT_EQ(calls.load(), 2);

  // Takes away one of the two equal registrations, not both.
  client->remove_GetStatementsCompleted(handler);
  client->GetStatementsAsync(kAccount, 500, 0, sys::DateTime(2021, 1, 1));
  sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));
  EXPECT_EQ(calls.load(), 3);

  client->remove_GetStatementsCompleted(handler);
  client->GetStatementsAsync(kAccount, 500, 0, sys::DateTime(2021, 1, 1));
  sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(20));
  EXPECT_EQ(calls.load(), 3);
  EXPECT_EQ(service.Requests(), 3u) << "a call without handlers is still sent";
}

// A client whose channel cannot be made: the start method fails on the caller's thread.
class BrokenClient : public AccountServiceClient {
 public:
  using AccountServiceClient::AccountServiceClient;
  // Read at each CreateChannel call, so a test can let the same client recover by clearing it.
  bool fail = true;

 protected:
  std::shared_ptr<soap::ChannelBase> CreateChannel() override {
    if (fail) throw sys::InvalidOperationException("no channel");
    return AccountServiceClient::CreateChannel();
  }
};

TEST(AccountServiceClient, BeginFailureLeavesTheStartMethodAndRaisesNoCompletion) {
  FakeService service;
  service.Answer(kOneAccount);
  // The temporary client from service.Client() is used just to get the server's address and sends
  // nothing.
  auto client = std::make_shared<BrokenClient>(
      std::make_shared<soap::BasicHttpBinding>(),
      std::make_shared<soap::EndpointAddress>(service.Client()->Endpoint().Uri()));
  Completions<LoginCompletedEventArgs> done;
  client->add_LoginCompleted(done.handler);
  // The exception reaches the caller directly, so the handler must stay silent; otherwise one
  // failure would be reported twice.
  EXPECT_THROW(client->LoginAsync("demo", "harvest"), sys::InvalidOperationException);
  EXPECT_EQ(done.CountWhenSettled(), 0u);
  EXPECT_EQ(service.Requests(), 0u);

  client->fail = false;  // the same client works once its channel can be made
  // CreateChannel has to run again here, which works only if the failed attempt left nothing
  // behind in the client.
  client->LoginAsync("demo", "harvest");
  ASSERT_NE(done.Wait(), nullptr);
  EXPECT_NE(done.Wait()->Result(), nullptr);
}

// A typed text the request cannot carry (a control character) is the call's failure, reported
// through its one completion like any other, not thrown at the screen that started it.
TEST(AccountServiceClient, TextTheRequestCannotCarryEndsInOneFailedCompletion) {
  FakeService service;
  service.Answer(kOneAccount);
  auto client = service.Client();
  Completions<LoginCompletedEventArgs> done;
  client->add_LoginCompleted(done.handler);

  // XML 1.0 does not allow the character U+0001, not even as a character reference. The hex escape
  // ends before the m, which is not a hex digit, so the text is five characters long.
  EXPECT_NO_THROW(client->LoginAsync(std::string("de\x01mo"), "harvest"));
  auto args = done.Wait();
  ASSERT_NE(args, nullptr);
  EXPECT_THROW(std::rethrow_exception(args->Error()), sys::ArgumentException);
  EXPECT_THROW(args->Result(), sys::TargetInvocationException);
  EXPECT_EQ(done.CountWhenSettled(), 1u);
  EXPECT_EQ(service.Requests(), 0u) << "nothing is sent";
}

TEST(CompletedEventArgs, ResultChecksErrorThenCancelledThenResults) {
  // A valid integer, so that the throws below come from the error or the cancelled flag and not
  // from unusable results.
  soap::ValueArray results{soap::Value(int32_t(5))};
  auto fault = std::make_exception_ptr(soap::FaultException("Account is locked.", "s:Server"));

  // Error, cancelled flag and results are all set at once, which shows that the error is looked at
  // first. The other two properties stay readable even though Result() throws.
  ServiceOperation16CompletedEventArgs failed(results, fault, true, std::string("mine"));
  try {
    failed.Result();
    // Reached only when Result() returns without throwing.
    ADD_FAILURE();
  } catch (const sys::TargetInvocationException& e) {
    // The wrapper carries the fault's own message, and Inner() gives back the original exception.
    EXPECT_STREQ(e.what(), "Account is locked.");
    EXPECT_THROW(std::rethrow_exception(e.Inner()), soap::FaultException);
  }
  EXPECT_TRUE(failed.Cancelled());
  EXPECT_EQ(std::any_cast<std::string>(failed.UserState()), "mine");

  EXPECT_THROW(ServiceOperation16CompletedEventArgs(results, nullptr, true, {}).Result(),
               sys::InvalidOperationException);
  EXPECT_EQ(ServiceOperation16CompletedEventArgs(results, nullptr, false, {}).Result(), 5);
  // Absent results and an empty array end the same way: there is no first value to read.
  EXPECT_THROW(ServiceOperation16CompletedEventArgs(std::nullopt, nullptr, false, {}).Result(),
               sys::IndexOutOfRangeException);
  EXPECT_THROW(
      ServiceOperation16CompletedEventArgs(soap::ValueArray{}, nullptr, false, {}).Result(),
      sys::IndexOutOfRangeException);

  // Results of another kind than the operation's are invalid casts.
  soap::ValueArray text{soap::Value(std::string("5"))};
  EXPECT_THROW(ServiceOperation16CompletedEventArgs(text, nullptr, false, {}).Result(),
               sys::InvalidCastException);
  EXPECT_THROW(LoginCompletedEventArgs(text, nullptr, false, {}).Result(),
               sys::InvalidCastException);
  // The list is empty, so no single record could be of the wrong type. The cast has to fail on the
  // record type of the list itself.
  soap::ValueArray wrongRecords{
      soap::tag::Many<InvoiceSummary>::ToValue(std::vector<std::shared_ptr<InvoiceSummary>>{})};
  EXPECT_THROW(GetStatementsCompletedEventArgs(wrongRecords, nullptr, false, {}).Result(),
               sys::InvalidCastException);
}

// Starting calls and adding and removing handlers from many threads at once on one client.
TEST(AccountServiceClient, EightThreadsShareOneClient) {
  FakeService service;
  service.Answer(ReplyEnvelope("GetStatements", "<GetStatementsResult/>"));
  auto client = service.Client();
  std::atomic<int> permanent{0};
  // This handler stays registered throughout, so it should see every call however the short-lived
  // ones come and go.
  client->add_GetStatementsCompleted(MakeCompletedHandler<GetStatementsCompletedEventArgs>(
      [&](AccountServiceClient&,
          const std::shared_ptr<const GetStatementsCompletedEventArgs>& args) {
        // The error is tested first because Result() would throw inside the handler for a failed
        // call.
        if (!args->Error() && args->Result().has_value()) ++permanent;
      }));

  constexpr int kThreads = 8;
  constexpr int kCallsPerThread = 10;
  // All threads make their first start at once, while the client has no channel and no step
  // delegates yet.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Blocks until all eight threads have arrived, so that their first starts really compete.
      start.arrive_and_wait();
      for (int i = 0; i < kCallsPerThread; ++i) {
        // Removed right after the start, perhaps while the call is still running, so it may or may
        // not be run. It therefore does nothing and captures nothing.
        auto extra = MakeCompletedHandler<GetStatementsCompletedEventArgs>(
            [](AccountServiceClient&,
               const std::shared_ptr<const GetStatementsCompletedEventArgs>&) {});
        client->add_GetStatementsCompleted(extra);
        client->GetStatementsAsync(kAccount, 500, 0, sys::DateTime(2021, 1, 1));
        client->remove_GetStatementsCompleted(extra);
      }
    });
  }
  // Joining comes before the idle wait, since a running thread could still start calls after the
  // pool was seen idle.
  for (auto& t : threads) t.join();
  ASSERT_TRUE(sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(60)));
  // 8 threads with 10 calls each must give 80 good completions, and the server must have seen 80
  // requests.
  EXPECT_EQ(permanent.load(), kThreads * kCallsPerThread);
  EXPECT_EQ(service.Requests(), static_cast<size_t>(kThreads * kCallsPerThread));
}

}  // namespace
