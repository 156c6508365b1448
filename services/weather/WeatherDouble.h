#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A stand-in for the weather services, on loopback. Every answer is computed, deterministic
// from its request (and, for forecasts and conditions, today's date):
//   GET /conditions/ZIP.xml                     current conditions (XML) for a five-digit ZIP;
//       ZIP BearingZip has a wind bearing of -40 degrees, MalformedZip a document cut short.
//   GET /forecast/STATE/CITY.json               ten forecast days from today (JSON);
//       EmptyForecastCity gets an empty body, FiveDayCity five days only.
//   GET /observation/STATE/CITY.json            the current observation (JSON).
//   GET /forecast/position.json?lat=..&lon=..   ten forecast days for a position (JSON).
//   GET /radar.png?south=..&north=..&west=..&east=..&width=..&height=..
//       the radar picture of that box (PNG, Web Mercator rows, transparent where dry): fixed
//       precipitation cells placed by latitude and longitude, so two boxes agree where they
//       overlap. Sizes are rounded up to whole pixels, at most MaxPictureSide.
//   GET /icons/NAME.png                         condition icons: clear, partly-cloudy, cloudy,
//       rain, snow.
//   GET /history.xml?lat=..&lon=..&start=M/D/YYYY&end=M/D/YYYY
//       daily highs and lows (XML) from start up to, not including, end; at most 400 days; none
//       when end comes before start (a range that lies ahead).
//   GET /control?fail=none|500|drop[&feed=NAME] switches failing for one feed (conditions,
//       forecast, observation, radar, icons, history) or, without feed, for all of them.
//       fail=nonode|badvalue&feed=history serves history documents whose first day lacks its
//       low node, or whose first high reads "n/a".
// Requests the double cannot read get 400, unknown places 404. Numbers in requests are read in
// the invariant form. Thread-safe.
class WeatherDouble {
 public:
  enum class Failure { None, Http500, DropConnection, MissingNode, BadValue };

  static constexpr const char* BearingZip = "50036";
  static constexpr const char* MalformedZip = "50129";
  static constexpr const char* EmptyForecastCity = "Grundy Center";
  static constexpr const char* FiveDayCity = "Eldora";
  static constexpr int MaxPictureSide = 2048;
  static constexpr const char* Feeds[] = {"conditions", "forecast", "observation",
                                          "radar",      "icons",    "history"};

  // Port 0 takes an ephemeral port. Listening on 127.0.0.1 when the constructor returns; throws
  // std::runtime_error when the port cannot be bound.
  explicit WeatherDouble(int port = 0);
  ~WeatherDouble();
  WeatherDouble(const WeatherDouble&) = delete;
  WeatherDouble& operator=(const WeatherDouble&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

  // feed empty: every feed.
  void SetFailure(Failure failure, const std::string& feed = {});
  // Each request as its path and query, e.g. "/history.xml?lat=42&lon=-93&start=...".
  std::vector<std::string> Requests() const;
  void ClearRequests();

  void Stop();

 private:
  Failure CurrentFailure(const std::string& feed) const;
  void Log(std::string line);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::map<std::string, Failure> failures_;
  std::vector<std::string> requests_;
};
