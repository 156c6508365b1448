#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}
namespace fdn {
class TestCertificates;
}

// A stand-in for the business's web pages, on loopback:
//   GET /bids?site=..&layout=..&commodity=..&location=NAME   the bids page of one of the 30
//       locations (one of them, the plain one, has no head element);
//   GET /markets?site=..&layout=..&width=N                   the markets page laid out N wide.
//   GET /control?fail=none|500|drop                           switches the failure mode;
//   GET /control?delay=S                                      every answer waits S seconds.
// A request with another site or layout, or an unknown location, gets 400 or 404. The double can
// be told to fail every request with HTTP 500 or by dropping the connection mid-answer. It logs
// every request it gets. Pages come from the fixture folder. Thread-safe.
class PagesDouble {
 public:
  enum class Failure { None, Http500, DropConnection };

  static constexpr const char* Site = "grainbelt-coop";
  static constexpr const char* Layout = "mobile";
  // The location whose page carries no head element.
  static constexpr const char* PlainLocation = "West Branch";

  // Port 0 takes an ephemeral port. Listening on 127.0.0.1 when the constructor returns; throws
  // std::runtime_error when the port cannot be bound or the fixtures cannot be read. tls: serve
  // https with its server certificate (the authority must outlive the double).
  explicit PagesDouble(int port = 0, const std::string& fixtureFolder = DefaultFixtureFolder(),
                       const fdn::TestCertificates* tls = nullptr);
  ~PagesDouble();
  PagesDouble(const PagesDouble&) = delete;
  PagesDouble& operator=(const PagesDouble&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (https when serving it).
  std::string Url(const std::string& path) const;
  // The address formats the app's settings take, pointing here.
  std::string BidsAddressFormat() const;
  std::string MarketsAddressFormat() const;

  void SetFailure(Failure failure);
  // Every answer waits this long first (0 by default), so callers can be caught overlapping.
  void SetDelay(double seconds);
  // The most requests that were being answered at the same time since the last ClearRequests.
  int MaxConcurrentRequests() const;
  // Each request as its path and decoded query values, e.g. "/bids location=North Fork".
  std::vector<std::string> Requests() const;
  void ClearRequests();

  const std::vector<std::string>& Locations() const { return locations_; }

  static std::string DefaultFixtureFolder();

  // Blocks until Stop (from another thread or a signal handler's helper thread).
  void Wait();
  void Stop();

 private:
  std::string BidsPage(const std::string& location) const;
  std::string MarketsPage(const std::string& width) const;
  Failure CurrentFailure() const;
  // Logs the request and counts it in flight until the returned guard ends.
  std::shared_ptr<void> Begin(std::string line);

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  std::thread thread_;
  int port_ = 0;
  std::vector<std::string> locations_;
  std::string bidsTemplate_;
  std::string plainTemplate_;
  std::string marketsTemplate_;

  mutable std::mutex mutex_;
  Failure failure_ = Failure::None;
  double delay_ = 0;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
  std::vector<std::string> requests_;
};
