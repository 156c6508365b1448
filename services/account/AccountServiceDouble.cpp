/*
 * Answers the account service's SOAP calls from a loopback HTTP or HTTPS server, filling XML
 * templates with computed figures. The constructor loads the templates, registers the handlers and
 * starts the listening thread; a POST is then counted, possibly delayed or held, and passed to
 * Answer, which reads it through Request and picks the reply by operation. GET /control sets
 * switches that later answers read. Invoices and statements are worked out by arithmetic from
 * their number, so lists, details and documents agree without stored data. A malformed request
 * travels as BadRequest and leaves Answer as a SOAP fault.
 */
#include "AccountServiceDouble.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "StatementPdf.h"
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
// One password serves all the user names Answer knows; the name alone then picks the reply.
constexpr const char* kPassword = "harvest";

// A template that Fill is asked for must be listed here: the constructor loads just these names,
// and a lookup of another throws std::out_of_range, which Answer does not turn into a fault.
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
// These two appear together in the "twoaccounts" login. Calls for their summary, invoices or
// statements are answered with empty lists.
constexpr Account kNorth{"2b7e151a-0d3c-4f6e-8a1b-000000000101", "North Fields", "C-2001"};
constexpr Account kSouth{"2b7e151a-0d3c-4f6e-8a1b-000000000102", "South Fields", "C-2002"};

// Thrown for what the client got wrong. Answer catches this type and replies with an s:Client
// fault carrying the message; other exceptions pass through it.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Enough for element text. Quotes stay as they are, so the result does not suit an attribute
// value.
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
  // The length is rounded up to whole groups of four, and the string starts out as all padding: 4
  // bytes give (4 + 2) / 3 * 4 = 8 characters.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* at = out.data();
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j)
      group = (group << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    // n bytes need n + 1 digits. The single byte 0x41 makes the group 0x410000, whose first two
    // digits are both 16, so it reads "QQ==".
    for (size_t j = 0; j <= n; ++j) *at++ = digits[(group >> (18 - 6 * j)) & 63];
    at += 3 - n;  // the '=' already there
  }
  return out;
}

// The first ten characters are the date with leading zeros, which GetStatements relies on when it
// compares dates as text.
std::string Date(const sys::DateTime& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT00:00:00", d.Year(), d.Month(), d.Day());
  return buffer;
}

// The sign is written apart because integer division loses it for small amounts: -5 / 100 is 0,
// yet -5 cents must read "-0.05".
std::string Money(long long cents) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", cents < 0 ? "-" : "",
                std::llabs(cents) / 100, std::llabs(cents) % 100);
  return buffer;
}

// The prefixes used here have 24 characters; with 12 digits and the closing null that makes 37,
// within the buffer of 40.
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
// k runs through both customers' statements: 0 to 71 are the sample customer's, 72 and 73 the
// second customer's.
std::string StatementId(int k) {
  return Numbered("5a7e0000-0000-4000-8000-", k);
}

// The first of the month, `monthsBack` months before this month.
sys::DateTime StatementDate(int monthsBack) {
  auto today = sys::DateTime::Today();
  // Counting in whole months carries the year by itself. One month before January 2026 is 2026 *
  // 12 + 0 - 1 = 24311, which is year 2025, remainder 11, so December.
  int months = today.Year() * 12 + (today.Month() - 1) - monthsBack;
  return sys::DateTime(months / 12, months % 12 + 1, 1);
}

// Also the index at which the second customer's statements begin, so changing it moves their
// identifiers.
constexpr int kStatementCount = 72;
// Equal to 2^96 - 1, the top of a 96-bit decimal. It is kept as text because no long long could
// hold it and Money could not print it.
constexpr const char* kLargestDecimal =
    "79228162514264337593543950335";  // six years, of which the app asks for the last five

// Reads the request element and its values, checking the envelope on the way.
class Request {
 public:
  // The first element in the SOAP body names the operation. It must belong to the service's
  // namespace, and the SOAPAction header must name the same operation, so a client that sends a
  // mismatched pair gets a fault.
  Request(const std::string& action, const std::string& body) : doc_(Parse(body)) {
    auto op = doc_.SelectSingleNode("/s:Envelope/s:Body/*[1]", Namespaces());
    if (!op || op->NamespaceUri() != kNamespace)
      throw BadRequest("The request is not a SOAP 1.1 envelope of the account service.");
    operation_ = op->LocalName();
    // SOAP 1.1 clients send the action in quotes; the bare form is accepted too. The size check
    // keeps a lone quote from counting as both the opening and the closing one.
    std::string unquoted = action;
    if (unquoted.size() >= 2 && unquoted.front() == '"' && unquoted.back() == '"')
      unquoted = unquoted.substr(1, unquoted.size() - 2);
    if (unquoted != kActionPrefix + operation_)
      throw BadRequest("The SOAPAction does not match the request.");
  }

  const std::string& Operation() const { return operation_; }

  // The path is built from operation_, so values are looked for directly under the operation's
  // element. A missing element is an error, while one that is present but empty passes.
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

  // The whole text must be the number: for "12x" stoll reads 2 of 3 characters, so it is refused.
  // Text with no digits or too large for a long long makes stoll throw and ends in the same
  // BadRequest.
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

  // Unlike Text, this makes no check that the list is there; the caller checks how many values
  // came back.
  std::vector<std::string> Items(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& n : doc_.SelectNodes(
             "/s:Envelope/s:Body/a:" + operation_ + "/a:" + name + "/a:guid", Namespaces()))
      out.push_back(n.Text());
    return out;
  }

 private:
  // Static because it runs in the constructor's initializer list, before the object is complete.
  // It turns the parser's exception into BadRequest, so broken XML is answered with a fault.
  static fdn::XmlDocument Parse(const std::string& body) {
    try {
      return fdn::XmlDocument::Parse(body);
    } catch (const sys::Exception&) {
      throw BadRequest("The request is not well-formed XML.");
    }
  }
  // The prefixes belong to the queries above. A request may use other prefixes for the same
  // namespaces and still match.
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

// Throws when a template is missing or the port cannot be had. Both checks come before the thread
// starts, because no destructor runs for an object whose constructor threw, and destroying a
// joinable std::thread ends the process.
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
  // Counting comes before the delay and the hold, so a test can see that a request has arrived
  // while its reply is still waiting.
  server_->Post(kPath, [this](const httplib::Request& req, httplib::Response& res) {
    ++requests_;
    {
      // Requests sent over one kept connection carry the same client port, which is what
      // ConnectionCount builds on.
      std::lock_guard lock(clientsMutex_);
      clientPorts_.insert(req.remote_port);
    }
    // The delay is read once, so the check and the sleep use the same value even if /control
    // changes it in between. No lock is held while sleeping.
    if (auto delay = delayMs_.load(); delay > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    {
      // The condition is checked before waiting and after each wake-up, so replies that are not
      // held go straight on and a spurious wake-up releases nothing.
      std::unique_lock lock(holdMutex_);
      released_.wait(lock, [this] { return !held_; });
    }
    // The answer is made after the wait, so a switch changed while the reply was held still
    // affects it.
    auto [status, body] = Answer(req.get_header_value("SOAPAction"), req.body);
    res.status = status;
    // cpp-httplib compresses every text/* reply the client accepts compressed, with brotli at
    // its slowest setting; over loopback that only costs time. Media types are
    // case-insensitive, and its check is not, so this spelling keeps replies plain.
    res.set_content(body, "Text/xml; charset=utf-8");
  });
  // A parameter that is absent leaves its switch alone. For lists, chunks and amounts, a value
  // other than the one tested for turns the switch off, which is how a test goes back to normal
  // replies.
  server_->Get("/control", [this](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("lists")) listsFail_ = req.get_param_value("lists") == "fail";
    if (req.has_param("chunks"))
      chunksIgnoreOffset_ = req.get_param_value("chunks") == "ignore-offset";
    if (req.has_param("amounts")) hugeAmounts_ = req.get_param_value("amounts") == "huge";
    if (req.has_param("documents")) {
      const std::string mode = req.get_param_value("documents");
      // Values other than "empty" and "broken" bring back whole documents.
      documents_ = mode == "empty"    ? Documents::Empty
                   : mode == "broken" ? Documents::Broken
                                      : Documents::Whole;
    }
    // Text that is not a number reads as 0, which means no delay.
    if (req.has_param("delay-ms")) delayMs_ = std::atoll(req.get_param_value("delay-ms").c_str());
    res.set_content("ok\n", "text/plain");
  });
  // Port 0 lets the system pick a free port. Binding happens here and not on the thread, so port_
  // is known to Url and a failure can still be thrown to the caller.
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                    : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0)
    throw std::runtime_error("The account service double could not listen on the port.");
  // The constructor returns once the server runs, so a request may be sent right after it and the
  // destructor's stop meets a running server.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters: a handler held in its wait would never finish, so replies are released first,
// then the server is stopped, which lets the listening call return and the join end.
AccountServiceDouble::~AccountServiceDouble() {
  ReleaseReplies();
  fdn::StopTestServer(*server_);
  if (thread_.joinable()) thread_.join();
}

// Holds POST replies that have not yet passed the wait; those already past it go out, and /control
// keeps answering.
void AccountServiceDouble::HoldReplies() {
  std::lock_guard lock(holdMutex_);
  held_ = true;
}

void AccountServiceDouble::ReleaseReplies() {
  {
    std::lock_guard lock(holdMutex_);
    held_ = false;
  }
  // Several handlers may be waiting, so all are woken, and after the lock is gone, so they do not
  // wake only to wait for it.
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

// Replaces each {{name}} marker of the template. Values go in as they are, because some are XML
// built by earlier calls, so plain text that may hold markup characters must go through Escape
// first. A marker given no value stays in the reply.
std::string AccountServiceDouble::Fill(const std::string& fixture,
                                       const std::map<std::string, std::string>& values) const {
  std::string out = fixtures_.at(fixture);
  for (const auto& [name, value] : values) {
    const std::string key = "{{" + name + "}}";
    // The search goes on behind the inserted value, so a value that contains its own marker cannot
    // loop forever.
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
      out.replace(at, key.size(), value);
  }
  return out;
}

// SOAP 1.1 over HTTP sends faults with status 500. The message is escaped here, so callers pass
// plain text.
std::pair<int, std::string> AccountServiceDouble::Fault(const std::string& code,
                                                        const std::string& message) const {
  return {500, Fill("Fault", {{"Code", code}, {"Message", Escape(message)}})};
}

namespace {

// What the sample invoices and statements are made of: an item code, a description short
// enough for the invoice screen's column, the unit, the price and the quantities it comes in
// (in hundredths: the first, the step and how many steps). Prices stay under $100 and a line
// under $1,000, as the phone's invoice columns have room for.
struct Product {
  // Quantities run from the first in equal steps: MIN50 has 200, 100 and 19, so 2 to 20 bags, and
  // at $32.50 the largest line is $650.00.
  const char* code;
  const char* description;
  const char* units;
  long long priceCents;
  long long firstHundredths;
  long long stepHundredths;
  long long steps;
};

// MakeLine picks by position and by the number of rows, so adding, removing or moving a row
// changes the lines and totals of invoices and statements.
constexpr Product kProducts[] = {
    {"MIN50", "Mineral", "bags", 3250, 200, 100, 19},
    {"SB2730", "Soybean seed", "units", 6150, 200, 100, 11},
    {"UAN28", "UAN 28%", "gal", 142, 10000, 2500, 21},
    {"K0060", "Potash", "cwt", 2340, 500, 100, 26},
    {"DAP46", "DAP 18-46-0", "cwt", 3975, 500, 100, 16},
    {"GLY41", "Glyphosate", "gal", 3895, 250, 250, 8},
    {"ATZ4L", "Atrazine 4L", "gal", 2675, 500, 250, 9},
    {"APPL", "Application", "acres", 850, 2000, 500, 17},
    {"DSL2", "Diesel fuel", "gal", 389, 5000, 1000, 21},
    {"LP", "Propane", "gal", 169, 10000, 2500, 17},
    {"HAUL", "Trucking", "miles", 375, 2000, 500, 21},
};

// product points into kProducts, which lives as long as the program, so lines can be copied
// freely.
struct Line {
  const Product* product;
  long long quantityHundredths;
  long long amountCents;
};

// A fixed mix for each (seed, n): the same invoice or statement always has the same lines.
Line MakeLine(long long seed, int n) {
  // The remainder by 11 picks the product and the quotient picks the quantity, so the two vary
  // apart. Seed 3 and n 1 give 128486: remainder 6 is ATZ4L, and quotient 11680 leaves 7 of 9
  // steps, so 500 + 7 * 250 = 2250, or 22.5 gal.
  const unsigned long long h = static_cast<unsigned long long>(seed * 7919 + n * 104729);
  const Product& p = kProducts[h % std::size(kProducts)];
  const long long quantity =
      p.firstHundredths + p.stepHundredths * static_cast<long long>((h / 11) % p.steps);
  // Cents times hundredths is divided by 100, and the 50 rounds half a cent up: 2675 * 2250 =
  // 6018750 becomes 60188 cents, $601.88.
  return {&p, quantity, (p.priceCents * quantity + 50) / 100};
}

std::string QuantityText(long long hundredths) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld.%02lld", hundredths / 100, hundredths % 100);
  std::string text = buffer;
  // Two decimals are always printed, so stripping zeros stops at the point at the latest: 250
  // gives "2.5", and 10000 gives "100." and then "100".
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// Invoice n's lines (invoice 1 is a long one) and the total they add up to.
std::vector<Line> InvoiceLines(int invoice, bool second) {
  // Other invoices have 1 to 5 lines: invoice 4 has 5, invoice 5 has 1. The 100000 added to the
  // second customer's seeds keeps their lines apart from the sample customer's.
  const int count = invoice == 1 ? 200 : invoice % 5 + 1;
  std::vector<Line> lines;
  for (int n = 1; n <= count; ++n) lines.push_back(MakeLine((second ? 100000 : 0) + invoice, n));
  return lines;
}

// Added up from the same lines that GetInvoiceDetail sends, so the list's total matches the
// detail.
long long InvoiceTotal(int invoice, bool second) {
  long long total = 0;
  for (const auto& line : InvoiceLines(invoice, second)) total += line.amountCents;
  return total;
}

// Every third invoice is paid, every third open, the rest paid in part.
long long InvoiceBalance(int invoice, bool second) {
  const long long total = InvoiceTotal(invoice, second);
  switch (invoice % 3) {
    case 0:
      return 0;
    case 1:
      return total;
    default:
      // An odd cent stays in the balance: of 101 cents 50 count as paid and 51 are owed.
      return total - total / 2;
  }
}

std::string PrintedDate(const sys::DateTime& d) {
  return std::to_string(d.Month()) + "/" + std::to_string(d.Day()) + "/" + std::to_string(d.Year());
}

// Statement `index` of the list (the sample customer's 72, then the second customer's): the
// month before its date, opened with the previous statement's balance, paid in full on the
// month's first day, then the month's charges.
Statement MakeStatement(int index) {
  // Index 72 is the second customer's newest statement: it becomes 0 months back, and 73 becomes
  // 1.
  const bool second = index >= kStatementCount;
  const int monthsBack = second ? index - kStatementCount : index;
  const Account& customer = second ? kSecond : kDemo;
  const sys::DateTime date = StatementDate(monthsBack);
  const sys::DateTime from = StatementDate(monthsBack + 1);
  const int days = static_cast<int>((date - from).TotalDays());
  // The lines of the month k months back. Amounts depend on k and the customer alone, so a month
  // gives the same sum whichever statement asks. The dates come from this statement's month; the
  // call for the month before uses just the amounts.
  auto charges = [&](int k) {
    std::vector<StatementLine> lines;
    const int count = (second ? 30 : 38) + (k * 7) % 30;
    for (int n = 0; n < count; ++n) {
      const Line line = MakeLine(1000003LL * (second ? 2 : 1) + k, n);
      // A month has at most 38 + 29 = 67 lines, fewer than the 100 numbers set aside for it, so
      // invoice numbers do not overlap between months.
      const int number = (second ? 700000 : 600000) + k * 100 + n;
      lines.push_back({PrintedDate(from.AddDays(1.0 * n * days / count)),
                       "INV " + std::to_string(number),
                       std::string(line.product->description) + ", " +
                           QuantityText(line.quantityHundredths) + " " + line.product->units,
                       line.amountCents, 0});
    }
    return lines;
  };
  auto total = [](const std::vector<StatementLine>& lines) {
    long long sum = 0;
    for (const auto& l : lines) sum += l.chargeCents;
    return sum;
  };
  Statement s;
  s.customerName = customer.name;
  s.customerNumber = customer.customerNumber;
  s.statementDate = PrintedDate(date);
  s.dueDate = PrintedDate(date.AddDays(19));
  // The previous statement was itself opened and paid in full, so its closing balance is just its
  // own charges. That is why no chain of earlier statements has to be built.
  s.openingCents = total(charges(monthsBack + 1));
  s.lines.push_back({PrintedDate(from), "PMT", "Payment received, thank you", 0, s.openingCents});
  auto month = charges(monthsBack);
  s.lines.insert(s.lines.end(), month.begin(), month.end());
  return s;
}

// Taken from the same statement the PDF is made from, so the amount in the list matches the
// document.
long long StatementAmount(int index) {
  return ClosingBalance(MakeStatement(index));
}

}  // namespace

const std::string& AccountServiceDouble::StatementDocument(int index) {
  // Made once per document: a statement is asked for chunk by chunk, and remaking a megabyte
  // for each 20000-byte chunk made the double the slowest part of a download.
  static std::mutex mutex;
  static std::map<int, std::string> made;
  // Held while the document is made, so two requests for the same statement do not both build it.
  // The returned reference stays valid after the lock is gone: std::map does not move its entries,
  // and none is removed.
  std::lock_guard lock(mutex);
  auto [at, isNew] = made.try_emplace(index);
  if (isNew) {
    size_t size = kDocumentSizes[static_cast<size_t>(index) % std::size(kDocumentSizes)];
    at->second = StatementPdf(MakeStatement(index), size);
  }
  return at->second;
}

// Returns a copy, so halving or emptying a document never touches the one kept by
// StatementDocument.
std::string AccountServiceDouble::ServedDocument(int index) const {
  const std::string& document = StatementDocument(index);
  switch (documents_.load()) {
    case Documents::Empty:
      return {};
    case Documents::Broken:
      return document.substr(0, document.size() / 2);
    case Documents::Whole:
      break;
  }
  return document;
}

// Each operation returns from its own block, so the last line is reached just for names not
// handled. Mistakes in the request's values surface as BadRequest from whichever read finds them.
std::pair<int, std::string> AccountServiceDouble::Answer(const std::string& soapAction,
                                                         const std::string& body) const {
  try {
    Request request(soapAction, body);
    const std::string& op = request.Operation();
    if (op == "Login") {
      // Both values are read before either is judged, so a missing element is a fault, while a
      // wrong password or an unknown user is a normal reply with no accounts.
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
    // Login, invoice details and document chunks keep working while the lists fail. This comes
    // before the account is read, so even a bad account identifier gets this fault.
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
      // An account without figures gets an empty list and not a fault.
      if (request.GuidValue("accountId") != sys::Guid::Parse(kDemo.id))
        return {200, Fill("GetAccountSummaryResponse", {{"Items", ""}})};
      // Read once, so both amounts below agree even if /control changes the switch meanwhile.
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
      // Rows are numbered from 1: offset 20 and page size 10 give invoices 21 to 30, cut off at
      // the count. An offset past the end gives an empty list.
      for (long long n = offset + 1; n <= std::min<long long>(count, offset + pageSize); ++n) {
        int i = static_cast<int>(n);
        // Huge amounts replace the balance and leave the total as it is. Dates go back two days
        // per invoice from a fixed day, so the list runs newest first: invoice 1 is dated February
        // 27, 2026.
        items += Fill("InvoiceSummary",
                      {{"Balance", hugeAmounts_ && !second ? std::string(kLargestDecimal)
                                                           : Money(InvoiceBalance(i, second))},
                       {"Location", i % 2 ? "Main Elevator" : "East Annex"},
                       {"InvoiceDate", Date(sys::DateTime(2026, 3, 1).AddDays(-2.0 * i))},
                       {"InvoiceId", second ? SecondInvoiceId(i) : InvoiceId(i)},
                       {"InvoiceNumber", std::to_string((second ? 900000 : 500000) + i)},
                       {"Total", Money(InvoiceTotal(i, second))}});
      }
      return {200, Fill("SearchInvoicesResponse", {{"Items", items}})};
    }
    if (op == "GetInvoiceDetail") {
      auto ids = request.Items("invoiceIds");
      if (ids.size() != 1) return Fault("s:Client", "Exactly one invoice identifier is expected.");
      int invoice = 0;
      bool secondInvoice = false;
      // Identifiers are compared as text, in the lower-case spelling SearchInvoices gives out. A
      // match ends this loop and keeps the next one from running, so secondInvoice stays false for
      // the sample customer.
      for (int n = 1; n <= kDemoInvoiceCount && invoice == 0; ++n)
        invoice = ids[0] == InvoiceId(n) ? n : 0;
      for (int n = 1; n <= kSecondInvoiceCount && invoice == 0; ++n) {
        if (ids[0] != SecondInvoiceId(n)) continue;
        invoice = n;
        secondInvoice = true;
      }
      if (invoice == 0) return Fault("s:Client", "The invoice does not exist.");
      std::string items;
      int number = 0;
      for (const auto& line : InvoiceLines(invoice, secondInvoice))
        items += Fill("InvoiceLineItem", {{"Item", line.product->code},
                                          {"Line", std::to_string(++number)},
                                          {"Description", line.product->description},
                                          {"Price", Money(line.product->priceCents)},
                                          {"Quantity", QuantityText(line.quantityHundredths)},
                                          {"Amount", Money(line.amountCents)}});
      return {200, Fill("GetInvoiceDetailResponse", {{"Items", items}})};
    }
    if (op == "GetStatements") {
      std::string start = request.Text("startDate");
      std::string items;
      // The second customer's statements are listed whatever the start date, with identifiers that
      // follow on from the sample customer's 72.
      for (int k = 0; second && k < kSecondStatementCount; ++k)
        items += Fill("StatementRecord", {{"Amount", Money(StatementAmount(kStatementCount + k))},
                                          {"StatementDate", Date(StatementDate(k))},
                                          {"StatementId", StatementId(kStatementCount + k)}});
      if (request.GuidValue("accountId") == sys::Guid::Parse(kDemo.id)) {
        for (int k = 0; k < kStatementCount; ++k) {
          std::string date = Date(StatementDate(k));
          // Just the ten characters of year, month and day count, so a statement dated on the
          // start day itself is kept.
          if (date.compare(0, 10, start, 0, 10) < 0)  // dates compare as text
            continue;
          items += Fill("StatementRecord", {{"Amount", Money(StatementAmount(k))},
                                            {"StatementDate", date},
                                            {"StatementId", StatementId(k)}});
        }
      }
      return {200, Fill("GetStatementsResponse", {{"Items", items}})};
    }
    if (op == "GetStatementDocumentChunk") {
      // Going through a Guid and back gives the identifier one spelling, so the text comparison
      // below does not depend on how the client wrote it.
      std::string id = request.GuidValue("statementId").ToString();
      // With the switch on, byteOffset is not read and each chunk starts at the document's
      // beginning, like a server that ignores the offset.
      long long offset = chunksIgnoreOffset_ ? 0 : request.Integer("byteOffset");
      long long size = request.Integer("chunkSize");
      // The largest chunk allowed is 4194304 bytes.
      if (offset < 0 || size < 0 || size > (1 << 22))
        return Fault("s:Client", "The byte offset or chunk size is out of range.");
      for (int k = 0; k < kStatementCount + kSecondStatementCount; ++k) {
        if (id != StatementId(k)) continue;
        const std::string document = ServedDocument(k);
        // An offset at or past the end gives an empty chunk of length 0, where substr would throw
        // for one past it. A 50000-byte document read by 20000 comes as 20000, 20000, 10000 and
        // then 0 bytes.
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
    // Reached for an operation that is in the service's namespace and matches its SOAPAction but
    // has no block above.
    return Fault("s:Server", "The operation " + op + " is not available.");
  } catch (const BadRequest& e) {
    return Fault("s:Client", e.what());
  }
}
