#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

// A stand-in for the account web service on 127.0.0.1, for tests and local runs. It checks each
// request envelope and answers the six operations the app uses from hand-written fixture files
// (services/account/fixtures) filled with its sample data; every other operation answers a
// SOAP fault. Listening when constructed; stopped and joined by the destructor.
//
// Sample users (password "harvest"): demo (one account with 237 invoices and six years of
// monthly statements), second (another one-account customer: 3 invoices, 2 statements),
// twoaccounts, noaccounts, noresult (login answers no result) and faulty (login answers a
// fault). A wrong password gets an empty account list. An invoice's lines add up to its total;
// a statement is a PDF of two or three pages listing the month's lines, and its amount is the
// balance they leave.
//
// Modes for runs that need a misbehaving service, set in code or, for scripted runs, with
//   GET /control?lists=fail|ok&chunks=ignore-offset|ok&amounts=huge|ok&documents=empty|broken|ok
//               &delay-ms=N
// lists=fail: the summary, invoice list and statement list calls answer a SOAP fault;
// chunks=ignore-offset: the document service answers every chunk request from offset 0;
// amounts=huge: the sample customer's summary buckets and invoice balances are the largest
// decimal, so that no two of them can be added;
// documents=empty: every statement document has no bytes; documents=broken: every one is cut
// off halfway, as an interrupted upload leaves it;
// delay-ms: every reply waits that long first.
namespace fdn {
class TestCertificates;
}

class AccountServiceDouble {
 public:
  static constexpr const char* kPath = "/AccountService.svc";
  static constexpr const char* kDemoAccountId = "6f1c2a9e-4b7d-4c1e-9a55-3d2e1f0a7b10";
  static constexpr const char* kSecondAccountId = "9c4d2e7a-1b3f-4a6e-8d5c-2f1e0a9b8c70";
  static constexpr const char* kListsFailText = "The account lists are unavailable right now.";
  static constexpr int kDemoInvoiceCount = 237;
  // Statement documents by position in the list: 40000 bytes (two 20000-byte chunks exactly),
  // 32000 (one and a part), 60000 (three exactly), 45000 (two and a part) and 1 MiB, then the
  // same sizes again. Each is the statement as drawn (25 to 28 KB), padded to its size with
  // bytes no page uses.
  static constexpr size_t kDocumentSizes[] = {40000, 32000, 60000, 45000, 1048576};
  enum class Documents { Whole, Empty, Broken };

  // port 0 picks an ephemeral port. fixtures: the folder of the reply files. tls: serve https
  // with its server certificate (the authority must outlive the double).
  explicit AccountServiceDouble(int port = 0, std::string fixtures = DefaultFixtures(),
                                const fdn::TestCertificates* tls = nullptr);
  ~AccountServiceDouble();
  AccountServiceDouble(const AccountServiceDouble&) = delete;
  AccountServiceDouble& operator=(const AccountServiceDouble&) = delete;

  int Port() const { return port_; }
  std::string Url() const;
  // Every reply waits this long first (time-out tests).
  void SetReplyDelay(std::chrono::milliseconds delay) { delayMs_ = delay.count(); }
  // Replies wait until released (or the double is destroyed): a request stays under way for as
  // long as a test needs, without a timed delay.
  void HoldReplies();
  void ReleaseReplies();
  void SetListsFail(bool fail) { listsFail_ = fail; }
  void SetChunksIgnoreOffset(bool ignore) { chunksIgnoreOffset_ = ignore; }
  void SetHugeAmounts(bool huge) { hugeAmounts_ = huge; }
  void SetDocuments(Documents documents) { documents_ = documents; }
  size_t RequestCount() const { return requests_; }
  // TCP connections requests have come over (told apart by the client's port), and TLS
  // handshakes completed (0 over http).
  size_t ConnectionCount() const;
  long HandshakeCount() const;

  // The reply to one request: HTTP status and body. Public so benchmarks and tests can take
  // replies without a socket.
  std::pair<int, std::string> Answer(const std::string& soapAction, const std::string& body) const;

  // The bytes of the statement document at a position of the statement list, whole.
  static const std::string& StatementDocument(int index);
  // What the double serves for it, as the documents mode has it.
  std::string ServedDocument(int index) const;
  static std::string DefaultFixtures();

 private:
  std::string Fill(const std::string& fixture,
                   const std::map<std::string, std::string>& values) const;
  std::pair<int, std::string> Fault(const std::string& code, const std::string& message) const;

  std::map<std::string, std::string> fixtures_;
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  mutable std::mutex clientsMutex_;
  std::set<int> clientPorts_;
  std::atomic<long long> delayMs_{0};
  std::mutex holdMutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::atomic<bool> listsFail_{false};
  std::atomic<bool> chunksIgnoreOffset_{false};
  std::atomic<bool> hugeAmounts_{false};
  std::atomic<Documents> documents_{Documents::Whole};
  mutable std::atomic<size_t> requests_{0};
  std::thread thread_;
};
