/*
 * Serves made-up bids and markets pages over loopback, filled from templates read once at
 * construction. A page request passes through Begin, which logs it, counts it as in flight and
 * sleeps any delay; then its parameters are checked and the answer lambda replies, letting the
 * failure in force replace the chosen reply. /control bypasses both, so it still works during a
 * failure and stays out of the log. Handlers run on server threads, so the failure, delay, log and
 * counters are guarded by mutex_.
 */
#include "PagesDouble.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "LoopbackDouble.h"
#include "foundation/testsupport/LoopbackServer.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("pages double: cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Empty lines are dropped, so a request without a location, which reads as an empty string,
// matches none and gets 404. A location's place among the kept lines sets its prices: inserting
// one shifts those after it.
std::vector<std::string> ReadLines(const std::string& path) {
  std::istringstream text(ReadFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

void ReplaceAll(std::string& text, const std::string& key, const std::string& value) {
  // The search resumes after the inserted value, so a value that contains the key is not expanded
  // again without end.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

// Basis in cents below futures, different for each location and commodity but fixed.
std::string Basis(size_t location, int salt) {
  // Gives 10 to 89 cents: the second location (index 1) with salt 4 has 10 + (7 + 52) % 80 = 69.
  return std::to_string(10 + (location * 7 + salt * 13) % 80);
}

// Takes the basis as the text shown on the page, so the two figures agree: 4.52 less 69 cents
// gives 3.83.
std::string Cash(double futures, const std::string& basisCents) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", futures - std::stoi(basisCents) / 100.0);
  return text;
}

bool IsWidth(const std::string& text) {
  return !text.empty() && text.size() <= 6 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  });
}

}  // namespace

std::string PagesDouble::DefaultFixtureFolder() {
  return FIELDAPP_PAGES_FIXTURES;
}

PagesDouble::PagesDouble(int port, const std::string& fixtureFolder,
                         const fdn::TestCertificates* tls)
    : server_(fdn::NewTestServer(tls)),
      scheme_(tls ? "https" : "http"),
      locations_(ReadLines(fixtureFolder + "/locations.txt")),
      bidsTemplate_(ReadFile(fixtureFolder + "/bids.html")),
      plainTemplate_(ReadFile(fixtureFolder + "/bids-plain.html")),
      marketsTemplate_(ReadFile(fixtureFolder + "/markets.html")) {
  // Fills the reply for both page routes. The failure is read here, after Begin's delay, so one
  // set while a request waits still applies to it, and it overrides the 400 and 404 replies too.
  auto answer = [this](httplib::Response& res, int status, const std::string& body) {
    switch (CurrentFailure()) {
      case Failure::Http500:
        res.status = 500;
        res.set_content("<p>Internal server error</p>", "text/html");
        return;
      case Failure::DropConnection:
        // Promise a body and close the connection before sending any of it.
        res.set_content_provider(body.size() + 1, "text/html; charset=utf-8",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      case Failure::None:
        res.status = status;
        res.set_content(body, "text/html; charset=utf-8");
        return;
    }
  };

  server_->Get("/bids", [this, answer](const httplib::Request& req, httplib::Response& res) {
    const std::string location = req.get_param_value("location");
    // Held until the handler returns, so the request counts as in flight through the delay and the
    // page building. Taken before the checks, so refused requests are logged too.
    auto inFlight = Begin("/bids location=" + location);
    if (req.get_param_value("site") != Site || req.get_param_value("layout") != Layout)
      return answer(res, 400, "<p>Unknown site or layout</p>");
    if (std::find(locations_.begin(), locations_.end(), location) == locations_.end())
      return answer(res, 404, "<p>No bids for this location</p>");
    answer(res, 200, BidsPage(location));
  });
  server_->Get("/markets", [this, answer](const httplib::Request& req, httplib::Response& res) {
    const std::string width = req.get_param_value("width");
    auto inFlight = Begin("/markets width=" + width);
    if (req.get_param_value("site") != Site || req.get_param_value("layout") != Layout)
      return answer(res, 400, "<p>Unknown site or layout</p>");
    if (!IsWidth(width)) return answer(res, 400, "<p>Bad width</p>");
    answer(res, 200, MarketsPage(width));
  });

  // Scripts switch the double's behaviour with a plain GET.
  server_->Get("/control", [this](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("delay")) {
      // Text that is not a number reads as 0, which means no delay.
      SetDelay(std::atof(req.get_param_value("delay").c_str()));
      if (!req.has_param("fail")) return res.set_content("ok\n", "text/plain");
    }
    const std::string fail = req.get_param_value("fail");
    if (fail == "none") {
      SetFailure(Failure::None);
    } else if (fail == "500") {
      SetFailure(Failure::Http500);
    } else if (fail == "drop") {
      SetFailure(Failure::DropConnection);
    } else {
      res.status = 400;
      res.set_content("fail takes none, 500 or drop\n", "text/plain");
      return;
    }
    res.set_content("ok\n", "text/plain");
  });

  // Comes last because requests can arrive on other threads from here on, and they need the routes
  // and templates in place.
  port_ = ListenOnLoopback(*server_, port, thread_, "pages double");
}

PagesDouble::~PagesDouble() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void PagesDouble::Stop() {
  fdn::StopTestServer(*server_);
}

void PagesDouble::Wait() {
  if (thread_.joinable()) thread_.join();
}

std::string PagesDouble::Url(const std::string& path) const {
  return fdn::LoopbackUrl(scheme_, port_, path);
}

// The /bids handler does not read the commodity: the page depends on the location alone.
std::string PagesDouble::BidsAddressFormat() const {
  return Url("/bids?site={0}&layout={1}&commodity={2}&location={3}");
}

std::string PagesDouble::MarketsAddressFormat() const {
  return Url("/markets?site={0}&layout={1}&width={2}");
}

void PagesDouble::SetFailure(Failure failure) {
  std::lock_guard lock(mutex_);
  failure_ = failure;
}

PagesDouble::Failure PagesDouble::CurrentFailure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::vector<std::string> PagesDouble::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void PagesDouble::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  // Requests still running stay counted, so the new peak starts from them rather than from zero.
  maxInFlight_ = inFlight_;
}

std::shared_ptr<void> PagesDouble::Begin(std::string line) {
  double delay = 0;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(line));
    maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
    delay = delay_;
  }
  // A shared_ptr made from null with a deleter still runs the deleter when its last copy goes,
  // which lowers the count on every way out of the handler.
  auto guard = std::shared_ptr<void>(nullptr, [this](void*) {
    std::lock_guard lock(mutex_);
    --inFlight_;
  });
  // Sleeps outside the lock, so that delayed requests overlap instead of queuing behind one
  // another.
  if (delay > 0) std::this_thread::sleep_for(std::chrono::duration<double>(delay));
  return guard;
}

void PagesDouble::SetDelay(double seconds) {
  std::lock_guard lock(mutex_);
  delay_ = seconds;
}

int PagesDouble::MaxConcurrentRequests() const {
  std::lock_guard lock(mutex_);
  return maxInFlight_;
}

std::string PagesDouble::BidsPage(const std::string& location) const {
  const size_t index = static_cast<size_t>(
      std::find(locations_.begin(), locations_.end(), location) - locations_.begin());
  std::string page = location == PlainLocation ? plainTemplate_ : bidsTemplate_;
  // Each delivery's basis over the futures month it trades against.
  struct Delivery {
    const char* key;
    double futures;
    int salt;
  };
  const Delivery deliveries[] = {
      {"corn", 4.52, 1},      {"corn_jan", 4.52, 4},  {"corn_new", 4.67, 5}, {"bean", 10.18, 2},
      {"bean_jan", 10.18, 6}, {"bean_new", 10.37, 7}, {"wheat", 5.87, 3},    {"wheat_new", 5.98, 8},
  };
  // Keys are matched with their braces and suffix, so corn leaves the corn_jan placeholders alone
  // and the order of the table does not matter.
  for (const auto& d : deliveries) {
    const std::string basis = Basis(index, d.salt);
    const std::string key = d.key;
    ReplaceAll(page, "{{" + key + "_basis}}", basis);
    ReplaceAll(page, "{{" + key + "_cash}}", Cash(d.futures, basis));
  }
  ReplaceAll(page, "{{location}}", location);
  return page;
}

std::string PagesDouble::MarketsPage(const std::string& width) const {
  std::string page = marketsTemplate_;
  ReplaceAll(page, "{{width}}", width);
  return page;
}
