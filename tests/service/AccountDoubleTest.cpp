// The app's client against the account service double, and the double's replies against the
// schema of docs/AccountService.wsdl.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <fstream>
#include <future>
#include <sstream>

#include "AccountServiceDouble.h"
#include "ServiceTestSupport.h"
#include "graphics/PdfDocument.h"
#include "service/ServiceClientFactory.h"

namespace {

const sys::Guid kDemo = sys::Guid::Parse(AccountServiceDouble::kDemoAccountId);

// Each test gets its own fixture object and so its own double: a reply delay or document mode set
// in one test does not reach the next.
class AccountDouble : public ::testing::Test {
 protected:
  // The size limits are raised to the app's own maximum so that large replies fit. Send and
  // receive get the same timeout, which lets a test shorten the whole wait with one number.
  std::shared_ptr<AccountServiceClient> Client(double timeoutSeconds = 30) {
    auto binding = std::make_shared<soap::BasicHttpBinding>();
    binding->SetMaxReceivedMessageSize(ServiceClientFactory::kMaxMessageSize);
    binding->SetMaxBufferSize(ServiceClientFactory::kMaxMessageSize);
    binding->SetSendTimeout(sys::TimeSpan::FromSeconds(timeoutSeconds));
    binding->SetReceiveTimeout(sys::TimeSpan::FromSeconds(timeoutSeconds));
    return std::make_shared<AccountServiceClient>(
        binding, std::make_shared<soap::EndpointAddress>(service.Url()));
  }

  // Each call makes a new client, so the completion waited for can only belong to this login.
  std::shared_ptr<const LoginCompletedEventArgs> Login(const std::string& user,
                                                       const std::string& password) {
    auto client = Client();
    Completions<LoginCompletedEventArgs> done;
    client->add_LoginCompleted(done.handler);
    client->LoginAsync(user, password);
    return done.Wait();
  }

  AccountServiceDouble service;
};

TEST_F(AccountDouble, SampleUsersLogIn) {
  auto demo = Login("demo", "harvest");
  ASSERT_NE(demo, nullptr);
  ASSERT_NE(demo->Result(), nullptr);
  ASSERT_EQ(demo->Result()->Accounts->size(), 1u);
  EXPECT_EQ((*demo->Result()->Accounts)[0]->AccountId, kDemo);
  EXPECT_EQ((*demo->Result()->Accounts)[0]->AccountName, std::optional<std::string>("Demo Farms"));

  EXPECT_EQ(Login("twoaccounts", "harvest")->Result()->Accounts->size(), 2u);
  // Three outcomes must stay apart: no accounts and a wrong password both give an empty list, a
  // missing result gives null, and a fault gives an error text.
  EXPECT_TRUE(Login("noaccounts", "harvest")->Result()->Accounts->empty());
  EXPECT_TRUE(Login("demo", "wrong")->Result()->Accounts->empty());
  EXPECT_EQ(Login("noresult", "harvest")->Result(), nullptr);
  auto faulty = Login("faulty", "harvest");
  EXPECT_EQ(ServiceClientFactory::GetErrorMessage(*faulty),
            "The account service is temporarily unavailable.");
}

TEST_F(AccountDouble, SummaryAmountsGiveTheExampleBalance) {
  auto client = Client();
  Completions<GetAccountSummaryCompletedEventArgs> done;
  client->add_GetAccountSummaryCompleted(done.handler);
  client->GetAccountSummaryAsync(sys::Guid(), kDemo, sys::DateTime(1970, 1, 1),
                                 sys::DateTime::Now());
  auto args = done.Wait();
  ASSERT_NE(args, nullptr);
  auto items = args->Result();
  ASSERT_TRUE(items.has_value());
  ASSERT_FALSE(items->empty());
  const auto& s = *(*items)[0];
  // Unapplied credits lower the balance. Prepaid credits take no part in it and are checked on
  // their own below.
  sys::Decimal balance = s.Future + s.Current + s.OneToThirty + s.ThirtyToSixty + s.SixtyToNinety +
                         s.NinetyAndOver - s.UnappliedCredits;
  // Comparing text also checks the scale: a balance of "170" or "170.0" would fail.
  EXPECT_EQ(balance.ToString(), "170.00");
  EXPECT_EQ(s.PrepaidCredits.ToString(), "40.00");
}

TEST_F(AccountDouble, InvoicesComeInPagesAndDetailsWithTheirLines) {
  auto client = Client();
  std::vector<size_t> sizes;
  std::shared_ptr<InvoiceSummary> first;
  // Asks for rows from 0, 100 and 200 with a page size of 100. The sizes 100, 100 and 37 mean 237
  // invoices, and the short last page marks the end.
  for (int page = 0; page < 3; ++page) {
    Completions<SearchInvoicesCompletedEventArgs> done;
    client->add_SearchInvoicesCompleted(done.handler);
    client->SearchInvoicesAsync(sys::Guid(), kDemo, std::string(), sys::DateTime(), 0, true, true,
                                true, false, std::string(), 0, 100, page * 100, false,
                                sys::DateTime::Today(), sys::DateTime::Today(), false,
                                sys::Decimal(), sys::Decimal(), std::string(), false, sys::Guid());
    auto args = done.Wait();
    ASSERT_NE(args, nullptr);
    // The client is reused for the next page, so the handler has to go before this page's
    // Completions leaves scope.
    client->remove_SearchInvoicesCompleted(done.handler);
    auto invoices = args->Result();
    ASSERT_TRUE(invoices.has_value());
    sizes.push_back(invoices->size());
    if (page == 0) first = invoices->front();
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{100, 100, 37}));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->InvoiceNumber, 500001);

  Completions<GetInvoiceDetailCompletedEventArgs> detail;
  client->add_GetInvoiceDetailCompleted(detail.handler);
  client->GetInvoiceDetailAsync(std::vector<sys::Guid>{first->InvoiceId});
  auto args = detail.Wait();
  ASSERT_NE(args, nullptr);
  ASSERT_NE(args->Result(), nullptr);
  const auto& lines = args->Result()->LineItems;
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 200u);
  // The item column holds a code, the description column words; the lines add up to the
  // invoice's total, each its price times its quantity.
  const auto& line = *lines->front();
  EXPECT_EQ(line.Field28, std::optional<std::string>("DSL2"));
  EXPECT_EQ(line.Field01, std::optional<std::string>("Diesel fuel"));
  EXPECT_EQ(line.Field39.ToString(), "3.89");
  EXPECT_EQ(line.Field45, 180);
  EXPECT_EQ(line.Field50.ToString(), "700.20");
  sys::Decimal sum;
  for (const auto& l : *lines) {
    sum = sum + l->Field50;
    // The line price is rounded to the cent, so it may differ from the product by up to half a
    // cent; the extra 0.0001 absorbs floating-point error. The first line gives 3.89 * 180 =
    // 700.20 exactly.
    EXPECT_NEAR(l->Field39.ToDouble() * l->Field45, l->Field50.ToDouble(), 0.0051);  // to the cent
    ASSERT_TRUE(l->Field28 && l->Field01);
    EXPECT_EQ(l->Field28->find(' '), std::string::npos) << *l->Field28;
    EXPECT_GT(l->Field01->size(), l->Field28->size() / 2) << *l->Field01;
  }
  // The sum is kept in decimals, so it has to match the total exactly, with no tolerance.
  EXPECT_EQ(sum, first->Total);
  EXPECT_LE(first->Balance, first->Total);
}

// Downloads a statement document the way the statement screen does: the next chunk is asked
// for from the completion of the one before, until a chunk comes back empty.
struct Download {
  std::string bytes;
  // The offset of each request in order, the last one included, which came back empty or failed.
  // After a complete download the last entry equals the document's size.
  std::vector<int64_t> offsets;
  std::string error;
};

// Starts the first request and then blocks, while the handler asks for each further chunk and
// fulfils the promise at the end. A document of 32000 bytes takes requests at 0, 20000 and 32000,
// the last of them answered with nothing. The handler refers to this function's locals.
Download FetchDocument(const std::shared_ptr<AccountServiceClient>& client,
                       const sys::Guid& statement) {
  Download download;
  std::promise<void> finished;
  auto handler = MakeCompletedHandler<GetStatementDocumentChunkCompletedEventArgs>(
      [&](AccountServiceClient& sender,
          const std::shared_ptr<const GetStatementDocumentChunkCompletedEventArgs>& args) {
        download.error = ServiceClientFactory::GetErrorMessage(*args);
        // After an error the result is not read. The size below then comes out as 0, which ends
        // the chain the same way as an empty chunk does.
        auto chunks = download.error.empty() ? args->Result() : std::nullopt;
        // No result, an empty list, a chunk without data and a chunk of no bytes all count as the
        // end.
        size_t n = chunks && !chunks->empty() && (*chunks)[0]->ChunkData
                       ? (*chunks)[0]->ChunkData->size()
                       : 0;
        if (n > 0) {
          const auto& data = *(*chunks)[0]->ChunkData;
          download.bytes.append(data.begin(), data.end());
          // The next offset is the number of bytes received so far and not a multiple of the chunk
          // size, so a short chunk leaves no gap.
          download.offsets.push_back(static_cast<int64_t>(download.bytes.size()));
          sender.GetStatementDocumentChunkAsync(statement, sys::Guid(), download.offsets.back(),
                                                int64_t(20000));
          return;
        }
        finished.set_value();
      });
  client->add_GetStatementDocumentChunkCompleted(handler);
  // Recorded before the request goes out, because the completion appends to the same list.
  download.offsets.push_back(0);
  client->GetStatementDocumentChunkAsync(statement, sys::Guid(), int64_t(0), int64_t(20000));
  if (finished.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    download.error = "(no end)";
  // Callers use one client for several downloads. A handler left behind would run again for the
  // next one with references to locals that no longer exist.
  client->remove_GetStatementDocumentChunkCompleted(handler);
  return download;
}

TEST_F(AccountDouble, StatementsAndTheirDocumentsInChunks) {
  auto client = Client();
  Completions<GetStatementsCompletedEventArgs> done;
  client->add_GetStatementsCompleted(done.handler);
  // January 1 five years back leaves at least 60 whole months up to today, whatever the date,
  // which is where the lower bound of 60 statements below fits.
  const sys::DateTime from(sys::DateTime::Today().Year() - 5, 1, 1);
  client->GetStatementsAsync(kDemo, 500, 0, from);
  auto args = done.Wait();
  ASSERT_NE(args, nullptr);
  auto statements = args->Result();
  ASSERT_TRUE(statements.has_value());
  ASSERT_GE(statements->size(), 60u);
  for (const auto& s : *statements) EXPECT_GE(s->StatementDate, from);

  // The last offset of each row is the document's size: 40000, 32000, 60000 and 45000 bytes. An
  // exact multiple of 20000 still needs one more request, since a full chunk does not tell that it
  // was the last.
  const std::vector<std::vector<int64_t>> expectedOffsets = {
      {0, 20000, 40000}, {0, 20000, 32000}, {0, 20000, 40000, 60000}, {0, 20000, 40000, 45000}};
  // The fifth document is compared byte for byte like the others, but its offsets are not pinned.
  for (int k = 0; k < 5; ++k) {
    auto download = FetchDocument(client, (*statements)[static_cast<size_t>(k)]->StatementId);
    ASSERT_EQ(download.error, "") << k;
    EXPECT_TRUE(download.bytes == AccountServiceDouble::StatementDocument(k)) << k;
    if (k < 4) {
      EXPECT_EQ(download.offsets, expectedOffsets[static_cast<size_t>(k)]) << k;
    }
    // A statement of several pages for the customer that asked.
    auto pdf = gfx::PdfDocument::Open({download.bytes.begin(), download.bytes.end()});
    ASSERT_TRUE(pdf) << k;
    EXPECT_GE(pdf->PageCount(), 2) << k;
    const std::string text = pdf->FirstPageText();
    EXPECT_NE(text.find("Demo Farms"), std::string::npos) << text;
    // The page count printed in the text has to agree with the number of pages the PDF reader
    // finds.
    EXPECT_NE(text.find("Page 1 of " + std::to_string(pdf->PageCount())), std::string::npos)
        << text;
  }
}

TEST_F(AccountDouble, DocumentsAreEmptyOrBrokenOnlyWhenAsked) {
  // The newest statement's document.
  auto bytesServed = [&] {
    // The id is written out so that no statement list has to be fetched first. It names document
    // 0, the one compared with below, and a new client serves each download.
    return FetchDocument(Client(), sys::Guid::Parse("5a7e0000-0000-4000-8000-000000000000"));
  };
  const auto& whole = AccountServiceDouble::StatementDocument(0);
  EXPECT_TRUE(gfx::PdfDocument::Open({whole.begin(), whole.end()}));

  service.SetDocuments(AccountServiceDouble::Documents::Empty);
  auto empty = bytesServed();
  EXPECT_EQ(empty.error, "");
  EXPECT_TRUE(empty.bytes.empty());

  service.SetDocuments(AccountServiceDouble::Documents::Broken);
  auto broken = bytesServed();
  EXPECT_EQ(broken.error, "");
  // The broken document is the first half of the whole one and arrives with no service error, so
  // the damage shows only when the PDF is opened.
  EXPECT_EQ(broken.bytes, whole.substr(0, whole.size() / 2));
  EXPECT_FALSE(gfx::PdfDocument::Open({broken.bytes.begin(), broken.bytes.end()}));

  service.SetDocuments(AccountServiceDouble::Documents::Whole);
  // Switching back to whole documents takes effect on the same double, with nothing left over from
  // the two modes before.
  EXPECT_EQ(bytesServed().bytes, whole);
}

// The statement list's amount is what the statement's lines leave due.
TEST_F(AccountDouble, AStatementsAmountIsTheBalanceItsDocumentShowsDue) {
  auto client = Client();
  Completions<GetStatementsCompletedEventArgs> done;
  client->add_GetStatementsCompleted(done.handler);
  client->GetStatementsAsync(kDemo, 500, 0, sys::DateTime(2021, 1, 1));
  auto args = done.Wait();
  ASSERT_NE(args, nullptr);
  auto statements = args->Result();
  ASSERT_TRUE(statements && statements->size() > 3);
  // Document k belongs to entry k of the list, and the size check above makes index 3 valid.
  for (size_t k : {0u, 3u}) {
    const auto& document = AccountServiceDouble::StatementDocument(static_cast<int>(k));
    auto pdf = gfx::PdfDocument::Open({document.begin(), document.end()});
    ASSERT_TRUE(pdf);
    // "$1,234.56" as the document prints it.
    std::string amount = (*statements)[k]->Amount.ToString();
    // Puts in the thousands commas from right to left, so an insertion does not move the places
    // still to come. In "1234.56" the point is at 4, so a comma goes in at 1 and gives "1,234.56".
    // In "123.45" the start is 0 and the loop does nothing, which avoids a leading comma.
    for (int at = static_cast<int>(amount.find('.')) - 3; at > 0; at -= 3)
      amount.insert(static_cast<size_t>(at), ",");
    EXPECT_NE(pdf->FirstPageText().find("$" + amount), std::string::npos) << amount << "\n"
                                                                          << pdf->FirstPageText();
  }
}

TEST_F(AccountDouble, SlowServiceTimesOutWithTheFriendlyText) {
  service.SetReplyDelay(std::chrono::milliseconds(2500));
  // The client gives up after 1 second, well before the double's answer at 2.5 seconds.
  auto client = Client(1);
  Completions<GetStatementsCompletedEventArgs> done;
  client->add_GetStatementsCompleted(done.handler);
  client->GetStatementsAsync(kDemo, 500, 0, sys::DateTime(2021, 1, 1));
  auto args = done.Wait();
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(ServiceClientFactory::GetErrorMessage(*args),
            ServiceClientFactory::kReplacementErrorText);
  // The timeout has already completed the call, so the late reply must not raise the event a
  // second time.
  EXPECT_EQ(done.CountWhenSettled(), 1u);
}

TEST_F(AccountDouble, UnusedOperationsAndBadRequestsAnswerFaults) {
  auto client = Client();
  Completions<ServiceOperation09CompletedEventArgs> done;
  client->add_ServiceOperation09Completed(done.handler);
  client->ServiceOperation09Async(kDemo);
  auto args = done.Wait();
  ASSERT_NE(args, nullptr);
  // A fault does not throw from the call itself. It travels in the arguments as an exception
  // pointer, and rethrowing it is how its type can be checked.
  EXPECT_THROW(std::rethrow_exception(args->Error()), soap::FaultException);

  // Goes to the double directly, since the client would not send a body that is not SOAP. Even
  // that has to be answered with a fault and status 500.
  auto [status, body] = service.Answer("\"x\"", "<not-soap/>");
  EXPECT_EQ(status, 500);
  EXPECT_NE(body.find("faultstring"), std::string::npos);
}

// ---- the replies against the published schema ----------------------------------------------

class Schema {
 public:
  // Takes the first schema element out of the WSDL and copies it, with its whole subtree, into a
  // document of its own, because the schema parser is given a document and not a node. If the file
  // cannot be read or holds no schema, the constructor returns early and Loaded answers false.
  explicit Schema(const std::string& wsdlPath) {
    wsdl_ = xmlReadFile(wsdlPath.c_str(), nullptr, XML_PARSE_NONET);
    if (!wsdl_) return;
    xmlNode* schema = Find(xmlDocGetRootElement(wsdl_), "schema");
    if (!schema) return;
    schemaDoc_ = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(schemaDoc_, xmlDocCopyNode(schema, schemaDoc_, 1));
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(schemaDoc_);
    schema_ = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
  }
  ~Schema() {
    // The compiled schema refers to the document it was parsed from and does not own it, so it is
    // freed first.
    if (schema_) xmlSchemaFree(schema_);
    if (schemaDoc_) xmlFreeDoc(schemaDoc_);
    if (wsdl_) xmlFreeDoc(wsdl_);
  }
  bool Loaded() const { return schema_ != nullptr; }

  // Whether the body's payload element of a reply envelope is valid.
  bool ValidReply(const std::string& envelope) const {
    // Needs a loaded schema. A reply that does not parse as XML counts as invalid, and
    // XML_PARSE_NONET keeps the parser off the network.
    xmlDoc* doc = xmlReadMemory(envelope.data(), static_cast<int>(envelope.size()), nullptr,
                                nullptr, XML_PARSE_NONET);
    if (!doc) return false;
    xmlNode* body = Find(xmlDocGetRootElement(doc), "Body");
    // Skips any text or whitespace before the payload. The envelope around it is not checked
    // against this schema.
    xmlNode* payload = body ? xmlFirstElementChild(body) : nullptr;
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(schema_);
    // Zero means valid; libxml2 returns a positive code for an invalid element and -1 for an
    // internal error, and both count as invalid here. An empty or missing body is invalid too.
    bool valid = payload && xmlSchemaValidateOneElement(ctxt, payload) == 0;
    xmlSchemaFreeValidCtxt(ctxt);
    xmlFreeDoc(doc);
    return valid;
  }

 private:
  // Searches depth first through the node, its children and its following siblings, and answers
  // the first match in document order or null. Names are compared without their namespace, so
  // "Body" finds s:Body whatever prefix the reply uses.
  static xmlNode* Find(xmlNode* node, const char* localName) {
    for (xmlNode* n = node; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (xmlStrEqual(n->name, BAD_CAST localName)) return n;
      if (xmlNode* found = Find(n->children, localName)) return found;
    }
    return nullptr;
  }

  // The three pointers are filled in this order, and a step that fails leaves the later ones null,
  // which the destructor allows for.
  xmlDoc* wsdl_ = nullptr;
  xmlDoc* schemaDoc_ = nullptr;
  xmlSchemaPtr schema_ = nullptr;
};

// The values go in as they are, so they must already be well-formed XML. Their elements carry no
// prefix and take the service namespace from the operation element.
std::string Request(const std::string& operation, const std::string& values) {
  return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + operation +
         " xmlns=\"" + kServiceNamespace + "\">" + values + "</" + operation +
         "></s:Body></s:Envelope>";
}

std::string Action(const std::string& operation) {
  // The quotation marks belong to the value: SOAP 1.1 sends the action as a quoted string.
  return std::string("\"") + kServiceNamespace + "/IAccountService/" + operation + "\"";
}

TEST_F(AccountDouble, EveryReplyFixtureMatchesTheSchema) {
  Schema schema(FIELDAPP_SOURCE_DIR "/docs/AccountService.wsdl");
  // Stops the test here if the schema is missing, because ValidReply would otherwise validate
  // against a null schema.
  ASSERT_TRUE(schema.Loaded());
  const std::string demo =
      std::string("<accountId>") + AccountServiceDouble::kDemoAccountId + "</accountId>";
  // Some operations appear more than once to cover different shapes of reply: a login with one
  // account, two, none and no result at all. The invoice search starts at row 200, so it gets the
  // short last page.
  const std::vector<std::pair<std::string, std::string>> requests = {
      {"Login", "<userName>demo</userName><password>harvest</password>"},
      {"Login", "<userName>twoaccounts</userName><password>harvest</password>"},
      {"Login", "<userName>noaccounts</userName><password>harvest</password>"},
      {"Login", "<userName>noresult</userName><password>harvest</password>"},
      {"GetAccountSummary", "<value1>00000000-0000-0000-0000-000000000000</value1>" + demo +
                                "<periodStart>1970-01-01T00:00:00</"
                                "periodStart><periodEnd>2026-01-01T00:00:00</periodEnd>"},
      {"SearchInvoices", demo + "<pageSize>100</pageSize><rowOffset>200</rowOffset>"},
      {"GetInvoiceDetail",
       "<invoiceIds><guid>a1b2c3d4-0000-4000-8000-000000000001</guid></invoiceIds>"},
      {"GetStatements", demo + "<startDate>2021-01-01T00:00:00</startDate>"},
      {"GetStatementDocumentChunk",
       "<statementId>5a7e0000-0000-4000-8000-000000000001</statementId>"
       "<byteOffset>0</byteOffset><chunkSize>20000</chunkSize>"},
      {"GetStatementDocumentChunk",
       "<statementId>5a7e0000-0000-4000-8000-000000000000</statementId>"
       "<byteOffset>0</byteOffset><chunkSize>20000</chunkSize>"},
  };
  for (const auto& [operation, values] : requests) {
    // The request goes straight to the double, so the raw reply text is validated before any
    // client code has read it.
    auto [status, body] = service.Answer(Action(operation), Request(operation, values));
    EXPECT_EQ(status, 200) << operation << values;
    // A failure prints the request and only the first 2000 characters of the reply, as a document
    // chunk can be much longer.
    EXPECT_TRUE(schema.ValidReply(body)) << operation << values << "\n" << body.substr(0, 2000);
  }
}

}  // namespace
