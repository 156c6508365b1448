#include "AccountServiceDouble.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "foundation/Xml.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "foundation/testsupport/TestCertificates.h"
#include "system/DateTime.h"
#include "system/Exceptions.h"
#include "system/Guid.h"

namespace {

constexpr const char* kNamespace = "http://schemas.fieldapp.example/2014/account";
constexpr const char* kActionPrefix =
    "http://schemas.fieldapp.example/2014/account/IAccountService/";
constexpr const char* kPassword = "harvest";

const char* const kFixtureNames[] = {
    "LoginResponse",
    "LoginAccount",
    "LoginNoResult",
    "Fault",
    "GetAccountSummaryResponse",
    "AccountSummaryItem",
    "SearchInvoicesResponse",
    "InvoiceSummary",
    "GetInvoiceDetailResponse",
    "InvoiceLineItem",
    "GetStatementsResponse",
    "StatementRecord",
    "GetStatementDocumentChunkResponse",
};

struct Account {
  const char* id;
  const char* name;
  const char* customerNumber;
};

constexpr Account kDemo{AccountServiceDouble::kDemoAccountId, "Demo Farms", "C-1001"};
constexpr Account kSecond{AccountServiceDouble::kSecondAccountId, "Second Farms", "C-3001"};
constexpr int kSecondInvoiceCount = 3;
constexpr int kSecondStatementCount = 2;
constexpr Account kNorth{"2b7e151a-0d3c-4f6e-8a1b-000000000101", "North Fields", "C-2001"};
constexpr Account kSouth{"2b7e151a-0d3c-4f6e-8a1b-000000000102", "South Fields", "C-2002"};

class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The double's own base64, so it shares no code with the client it answers.
std::string ToBase64(std::string_view bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* at = out.data();
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j)
      group = (group << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    for (size_t j = 0; j <= n; ++j) *at++ = digits[(group >> (18 - 6 * j)) & 63];
    at += 3 - n;  // the '=' already there
  }
  return out;
}

std::string Date(const sys::DateTime& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT00:00:00", d.Year(), d.Month(), d.Day());
  return buffer;
}

std::string Money(long long cents) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", cents < 0 ? "-" : "",
                std::llabs(cents) / 100, std::llabs(cents) % 100);
  return buffer;
}

std::string Numbered(const char* prefix, int n) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%s%012d", prefix, n);
  return buffer;
}

std::string InvoiceId(int n) {
  return Numbered("a1b2c3d4-0000-4000-8000-", n);
}
std::string SecondInvoiceId(int n) {
  return Numbered("b1b2c3d4-0000-4000-8000-", n);
}
std::string StatementId(int k) {
  return Numbered("5a7e0000-0000-4000-8000-", k);
}

// The first of the month, `monthsBack` months before this month.
sys::DateTime StatementDate(int monthsBack) {
  auto today = sys::DateTime::Today();
  int months = today.Year() * 12 + (today.Month() - 1) - monthsBack;
  return sys::DateTime(months / 12, months % 12 + 1, 1);
}

constexpr int kStatementCount = 72;
constexpr const char* kLargestDecimal =
    "79228162514264337593543950335";  // six years, of which the app asks for the last five

// Reads the request element and its values, checking the envelope on the way.
class Request {
 public:
  Request(const std::string& action, const std::string& body) : doc_(Parse(body)) {
    auto op = doc_.SelectSingleNode("/s:Envelope/s:Body/*[1]", Namespaces());
    if (!op || op->NamespaceUri() != kNamespace)
      throw BadRequest("The request is not a SOAP 1.1 envelope of the account service.");
    operation_ = op->LocalName();
    std::string unquoted = action;
    if (unquoted.size() >= 2 && unquoted.front() == '"' && unquoted.back() == '"')
      unquoted = unquoted.substr(1, unquoted.size() - 2);
    if (unquoted != kActionPrefix + operation_)
      throw BadRequest("The SOAPAction does not match the request.");
  }

  const std::string& Operation() const { return operation_; }

  std::string Text(const std::string& name) const {
    auto node =
        doc_.SelectSingleNode("/s:Envelope/s:Body/a:" + operation_ + "/a:" + name, Namespaces());
    if (!node) throw BadRequest("The request lacks " + name + ".");
    return node->Text();
  }

  sys::Guid GuidValue(const std::string& name) const {
    sys::Guid g;
    if (!sys::Guid::TryParse(Text(name), g)) throw BadRequest(name + " is not a GUID.");
    return g;
  }

  long long Integer(const std::string& name) const {
    std::string text = Text(name);
    try {
      size_t used = 0;
      long long v = std::stoll(text, &used);
      if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    throw BadRequest(name + " is not an integer.");
  }

  std::vector<std::string> Items(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& n : doc_.SelectNodes(
             "/s:Envelope/s:Body/a:" + operation_ + "/a:" + name + "/a:guid", Namespaces()))
      out.push_back(n.Text());
    return out;
  }

 private:
  static fdn::XmlDocument Parse(const std::string& body) {
    try {
      return fdn::XmlDocument::Parse(body);
    } catch (const sys::Exception&) {
      throw BadRequest("The request is not well-formed XML.");
    }
  }
  static const fdn::XmlNamespaces& Namespaces() {
    static const fdn::XmlNamespaces ns{{"s", "http://schemas.xmlsoap.org/soap/envelope/"},
                                       {"a", kNamespace}};
    return ns;
  }

  fdn::XmlDocument doc_;
  std::string operation_;
};

}  // namespace

std::string AccountServiceDouble::DefaultFixtures() {
  return FIELDAPP_ACCOUNT_FIXTURES;
}

AccountServiceDouble::AccountServiceDouble(int port, std::string fixtures,
                                           const fdn::TestCertificates* tls)
    : server_(fdn::NewTestServer(tls)), scheme_(tls ? "https" : "http") {
  for (const char* name : kFixtureNames) {
    std::ifstream in(fixtures + "/" + name + ".xml", std::ios::binary);
    if (!in)
      throw std::runtime_error("Missing fixture " + std::string(name) + ".xml in " + fixtures);
    std::stringstream text;
    text << in.rdbuf();
    fixtures_[name] = text.str();
  }
  server_->Post(kPath, [this](const httplib::Request& req, httplib::Response& res) {
    ++requests_;
    {
      std::lock_guard lock(clientsMutex_);
      clientPorts_.insert(req.remote_port);
    }
    if (auto delay = delayMs_.load(); delay > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    {
      std::unique_lock lock(holdMutex_);
      released_.wait(lock, [this] { return !held_; });
    }
    auto [status, body] = Answer(req.get_header_value("SOAPAction"), req.body);
    res.status = status;
    // cpp-httplib compresses every text/* reply the client accepts compressed, with brotli at
    // its slowest setting; over loopback that only costs time. Media types are
    // case-insensitive, and its check is not, so this spelling keeps replies plain.
    res.set_content(body, "Text/xml; charset=utf-8");
  });
  server_->Get("/control", [this](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("lists")) listsFail_ = req.get_param_value("lists") == "fail";
    if (req.has_param("chunks"))
      chunksIgnoreOffset_ = req.get_param_value("chunks") == "ignore-offset";
    if (req.has_param("amounts")) hugeAmounts_ = req.get_param_value("amounts") == "huge";
    if (req.has_param("delay-ms")) delayMs_ = std::atoll(req.get_param_value("delay-ms").c_str());
    res.set_content("ok\n", "text/plain");
  });
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                    : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0)
    throw std::runtime_error("The account service double could not listen on the port.");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

AccountServiceDouble::~AccountServiceDouble() {
  ReleaseReplies();
  fdn::StopTestServer(*server_);
  if (thread_.joinable()) thread_.join();
}

void AccountServiceDouble::HoldReplies() {
  std::lock_guard lock(holdMutex_);
  held_ = true;
}

void AccountServiceDouble::ReleaseReplies() {
  {
    std::lock_guard lock(holdMutex_);
    held_ = false;
  }
  released_.notify_all();
}

std::string AccountServiceDouble::Url() const {
  return fdn::LoopbackUrl(scheme_, port_, kPath);
}

size_t AccountServiceDouble::ConnectionCount() const {
  std::lock_guard lock(clientsMutex_);
  return clientPorts_.size();
}

long AccountServiceDouble::HandshakeCount() const {
  return fdn::TestCertificates::CompletedHandshakes(*server_);
}

std::string AccountServiceDouble::Fill(const std::string& fixture,
                                       const std::map<std::string, std::string>& values) const {
  std::string out = fixtures_.at(fixture);
  for (const auto& [name, value] : values) {
    const std::string key = "{{" + name + "}}";
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
      out.replace(at, key.size(), value);
  }
  return out;
}

std::pair<int, std::string> AccountServiceDouble::Fault(const std::string& code,
                                                        const std::string& message) const {
  return {500, Fill("Fault", {{"Code", code}, {"Message", Escape(message)}})};
}

namespace {

// A one-page PDF naming the statement, grown to exactly `size` bytes by a stream object that no
// page uses, placed after the header, so that a viewer sees a real document of the stated size.
// The bulk of a real statement is in streams too; a megabyte of comments instead would make a
// viewer's first look at the file lex every byte of it. The cross-reference offsets and
// startxref follow the padding.
std::string MinimalPdf(const std::string& title, size_t size) {
  const std::string content = "BT /F1 18 Tf 72 720 Td (" + title + ") Tj ET\n";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  constexpr int kPaddingObject = static_cast<int>(std::size(objects)) + 1;
  auto build = [&](size_t pad, size_t blankLines) {
    std::string pdf;
    pdf.reserve(size + 1024);
    pdf = "%PDF-1.4\n";
    std::string xref = "xref\n0 " + std::to_string(kPaddingObject + 1) + "\n0000000000 65535 f \n";
    auto entry = [&] {
      char line[32];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
      return std::string(line);
    };
    const std::string paddingEntry = entry();
    pdf += std::to_string(kPaddingObject) + " 0 obj\n<< /Length " + std::to_string(pad) +
           " >>\nstream\n";
    pdf.append(pad, ' ');
    pdf += "\nendstream\nendobj\n";
    for (size_t i = 0; i < std::size(objects); ++i) {
      xref += entry();
      pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    xref += paddingEntry;
    const size_t xrefAt = pdf.size();
    pdf += xref + "trailer\n<< /Size " + std::to_string(kPaddingObject + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xrefAt) + "\n" +
           std::string(blankLines, '\n') + "%%EOF\n";
    return pdf;
  };
  std::string pdf = build(0, 0);
  if (pdf.size() >= size) {
    pdf.resize(size);
    return pdf;
  }
  // The padding's length and the offsets after it are written in digits, which may grow with
  // it: shrink the padding by what it overshot until it fits, then make up the bytes the digits
  // skipped with blank lines before the end marker.
  size_t pad = size - pdf.size();
  for (pdf = build(pad, 0); pdf.size() > size; pdf = build(pad, 0)) pad -= pdf.size() - size;
  if (pdf.size() < size) pdf = build(pad, size - pdf.size());
  return pdf;
}

}  // namespace

const std::string& AccountServiceDouble::StatementDocument(int index) {
  // Made once per document: a statement is asked for chunk by chunk, and remaking a megabyte
  // for each 20000-byte chunk made the double the slowest part of a download.
  static std::mutex mutex;
  static std::map<int, std::string> made;
  std::lock_guard lock(mutex);
  auto [at, isNew] = made.try_emplace(index);
  if (isNew) {
    size_t size = kDocumentSizes[static_cast<size_t>(index) % std::size(kDocumentSizes)];
    at->second = MinimalPdf("Statement " + std::to_string(index + 1), size);
  }
  return at->second;
}

std::pair<int, std::string> AccountServiceDouble::Answer(const std::string& soapAction,
                                                         const std::string& body) const {
  try {
    Request request(soapAction, body);
    const std::string& op = request.Operation();
    if (op == "Login") {
      std::string user = request.Text("userName");
      bool passwordOk = request.Text("password") == kPassword;
      auto accounts = [&](std::initializer_list<Account> list) {
        std::string items;
        for (const auto& a : list)
          items += Fill("LoginAccount", {{"AccountId", a.id},
                                         {"AccountName", Escape(a.name)},
                                         {"CustomerNumber", a.customerNumber}});
        return std::pair{200, Fill("LoginResponse", {{"Accounts", items}})};
      };
      if (!passwordOk) return accounts({});
      if (user == "demo") return accounts({kDemo});
      if (user == "second") return accounts({kSecond});
      if (user == "twoaccounts") return accounts({kNorth, kSouth});
      if (user == "noresult") return {200, Fill("LoginNoResult", {})};
      if (user == "faulty")
        return Fault("s:Server", "The account service is temporarily unavailable.");
      return accounts({});
    }
    const bool listCall =
        op == "GetAccountSummary" || op == "SearchInvoices" || op == "GetStatements";
    if (listCall && listsFail_) return Fault("s:Server", kListsFailText);
    // The second customer's figures, where a call asks for that account.
    const bool second = listCall && request.GuidValue("accountId") == sys::Guid::Parse(kSecond.id);
    if (op == "GetAccountSummary" && second) {
      std::string item = Fill("AccountSummaryItem", {{"UnappliedCredits", "0"},
                                                     {"Current", "7.25"},
                                                     {"Future", "0"},
                                                     {"NinetyAndOver", "0"},
                                                     {"OneToThirty", "0"},
                                                     {"PrepaidCredits", "0"},
                                                     {"SixtyToNinety", "0"},
                                                     {"ThirtyToSixty", "0"}});
      return {200, Fill("GetAccountSummaryResponse", {{"Items", item}})};
    }
    if (op == "GetAccountSummary") {
      if (request.GuidValue("accountId") != sys::Guid::Parse(kDemo.id))
        return {200, Fill("GetAccountSummaryResponse", {{"Items", ""}})};
      const bool huge = hugeAmounts_;
      std::string item = Fill("AccountSummaryItem", {{"UnappliedCredits", "15.00"},
                                                     {"Current", huge ? kLargestDecimal : "50.00"},
                                                     {"Future", huge ? kLargestDecimal : "100.00"},
                                                     {"NinetyAndOver", "10.00"},
                                                     {"OneToThirty", "25.00"},
                                                     {"PrepaidCredits", "40.00"},
                                                     {"SixtyToNinety", "0.00"},
                                                     {"ThirtyToSixty", "0"}});
      return {200, Fill("GetAccountSummaryResponse", {{"Items", item}})};
    }
    if (op == "SearchInvoices") {
      long long pageSize = request.Integer("pageSize");
      long long offset = request.Integer("rowOffset");
      if (pageSize < 0 || offset < 0)
        return Fault("s:Client", "The page size and row offset must not be negative.");
      int count = second ? kSecondInvoiceCount
                  : request.GuidValue("accountId") == sys::Guid::Parse(kDemo.id) ? kDemoInvoiceCount
                                                                                 : 0;
      std::string items;
      for (long long n = offset + 1; n <= std::min<long long>(count, offset + pageSize); ++n) {
        int i = static_cast<int>(n);
        items += Fill(
            "InvoiceSummary",
            {{"Balance", hugeAmounts_ && !second ? std::string(kLargestDecimal)
                                                 : Money(i % 3 == 0 ? 0 : (i * 731) % 50000 + 25)},
             {"Location", i % 2 ? "Main Elevator" : "East Annex"},
             {"InvoiceDate", Date(sys::DateTime(2026, 3, 1).AddDays(-2.0 * i))},
             {"InvoiceId", second ? SecondInvoiceId(i) : InvoiceId(i)},
             {"InvoiceNumber", std::to_string((second ? 900000 : 500000) + i)},
             {"Total", Money(i * 1050 + 50)}});
      }
      return {200, Fill("SearchInvoicesResponse", {{"Items", items}})};
    }
    if (op == "GetInvoiceDetail") {
      auto ids = request.Items("invoiceIds");
      if (ids.size() != 1) return Fault("s:Client", "Exactly one invoice identifier is expected.");
      int invoice = 0;
      for (int n = 1; n <= kDemoInvoiceCount && invoice == 0; ++n)
        invoice = ids[0] == InvoiceId(n) ? n : 0;
      for (int n = 1; n <= kSecondInvoiceCount && invoice == 0; ++n)
        invoice = ids[0] == SecondInvoiceId(n) ? n : 0;
      if (invoice == 0) return Fault("s:Client", "The invoice does not exist.");
      int lines = invoice == 1 ? 200 : invoice % 5 + 1;  // invoice 1 is a long one
      std::string items;
      for (int line = 1; line <= lines; ++line) {
        long long price = 1000 + (invoice * 37 + line * 11) % 9000;
        int quantity = line % 4 + 1;
        items += Fill("InvoiceLineItem",
                      {{"Unit", line % 2 ? "bu" : "ton"},
                       {"Line", std::to_string(line)},
                       {"Description", "Item " + std::to_string(line) + " of invoice " +
                                           std::to_string(500000 + invoice)},
                       {"Price", Money(price)},
                       {"Quantity", std::to_string(quantity) + ".5"},
                       {"Amount", Money(price * quantity + price / 2)}});
      }
      return {200, Fill("GetInvoiceDetailResponse", {{"Items", items}})};
    }
    if (op == "GetStatements") {
      std::string start = request.Text("startDate");
      std::string items;
      for (int k = 0; second && k < kSecondStatementCount; ++k)
        items += Fill("StatementRecord", {{"Amount", Money(k * 100 + 725)},
                                          {"StatementDate", Date(StatementDate(k))},
                                          {"StatementId", StatementId(kStatementCount + k)}});
      if (request.GuidValue("accountId") == sys::Guid::Parse(kDemo.id)) {
        for (int k = 0; k < kStatementCount; ++k) {
          std::string date = Date(StatementDate(k));
          if (date.compare(0, 10, start, 0, 10) < 0)  // dates compare as text
            continue;
          items += Fill("StatementRecord", {{"Amount", Money(k * 1313 + 4040)},
                                            {"StatementDate", date},
                                            {"StatementId", StatementId(k)}});
        }
      }
      return {200, Fill("GetStatementsResponse", {{"Items", items}})};
    }
    if (op == "GetStatementDocumentChunk") {
      std::string id = request.GuidValue("statementId").ToString();
      long long offset = chunksIgnoreOffset_ ? 0 : request.Integer("byteOffset");
      long long size = request.Integer("chunkSize");
      if (offset < 0 || size < 0 || size > (1 << 22))
        return Fault("s:Client", "The byte offset or chunk size is out of range.");
      for (int k = 0; k < kStatementCount + kSecondStatementCount; ++k) {
        if (id != StatementId(k)) continue;
        const std::string& document = StatementDocument(k);
        std::string chunk =
            static_cast<size_t>(offset) < document.size()
                ? document.substr(static_cast<size_t>(offset), static_cast<size_t>(size))
                : std::string();
        return {200,
                Fill("GetStatementDocumentChunkResponse",
                     {{"ChunkData", ToBase64(chunk)}, {"Length", std::to_string(chunk.size())}})};
      }
      return Fault("s:Client", "The statement does not exist.");
    }
    return Fault("s:Server", "The operation " + op + " is not available.");
  } catch (const BadRequest& e) {
    return Fault("s:Client", e.what());
  }
}
