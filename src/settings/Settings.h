#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "location/CLLocationCoordinate2D.h"

// The addresses of the outside services, the location file and the fallback position. Each has a
// built-in default pointing at the local service doubles and can be overridden for a deployment by
// an environment variable named beside it. Read on every call, so tests and scripts can point the
// app elsewhere.
class Settings {
 public:
  // The account service's three endpoints (0, 1, 2). Use https for anything but loopback: the
  // login sends the customer's password.
  static constexpr std::string_view kDefaultAccountServiceUrl =
      "http://127.0.0.1:8731/AccountService.svc";
  static constexpr const char* kAccountServiceUrlVariables[3] = {
      "FIELDAPP_ACCOUNT_SERVICE_URL_0",
      "FIELDAPP_ACCOUNT_SERVICE_URL_1",
      "FIELDAPP_ACCOUNT_SERVICE_URL_2",
  };
  static std::string AccountServiceUrl(int endpoint);

  // A PEM file of certificate authorities that https trusts besides the system's store (for tests
  // and private deployments); empty: the system's store alone. Peers are verified either way.
  static constexpr const char* kExtraAuthoritiesFileVariable = "FIELDAPP_EXTRA_CA_FILE";
  // The largest such file the start-up check takes (the system's whole store is about 200 KB).
  static constexpr std::size_t kLargestExtraAuthoritiesFileBytes = 4 * 1024 * 1024;
  static std::string ExtraAuthoritiesFile();

  // The bids and markets pages: address formats with numbered placeholders. Bids: {0} site,
  // {1} layout, {2} commodity (empty), {3} location name. Markets: {0} site, {1} layout,
  // {2} page width in points.
  static constexpr std::string_view kDefaultBidsPageAddressFormat =
      "http://127.0.0.1:8732/bids?site={0}&layout={1}&commodity={2}&location={3}";
  static constexpr const char* kBidsPageAddressFormatVariable = "FIELDAPP_BIDS_PAGE_URL_FORMAT";
  static std::string BidsPageAddressFormat();
  static constexpr std::string_view kDefaultMarketsPageAddressFormat =
      "http://127.0.0.1:8732/markets?site={0}&layout={1}&width={2}";
  static constexpr const char* kMarketsPageAddressFormatVariable =
      "FIELDAPP_MARKETS_PAGE_URL_FORMAT";
  static std::string MarketsPageAddressFormat();

  // The weather feeds, all from the weather service (address formats with numbered
  // placeholders). Conditions (XML): {0} ZIP code. Forecast and observation (JSON) of a place:
  // {0} state, {1} city. Forecast of a position (JSON): {0} latitude, {1} longitude, in degrees.
  // Radar picture (PNG) of a box: {0} south, {1} north, {2} west, {3} east in degrees, {4} width,
  // {5} height in pixels. Temperature history (XML): {0} latitude, {1} longitude, {2} first and
  // {3} last day as month/day/year. Numbers go in the invariant form (41.5868).
  static constexpr std::string_view kDefaultConditionsAddressFormat =
      "http://127.0.0.1:8736/conditions/{0}.xml";
  static constexpr const char* kConditionsAddressFormatVariable = "FIELDAPP_CONDITIONS_URL_FORMAT";
  static std::string ConditionsAddressFormat();
  static constexpr std::string_view kDefaultForecastAddressFormat =
      "http://127.0.0.1:8736/forecast/{0}/{1}.json";
  static constexpr const char* kForecastAddressFormatVariable = "FIELDAPP_FORECAST_URL_FORMAT";
  static std::string ForecastAddressFormat();
  static constexpr std::string_view kDefaultObservationAddressFormat =
      "http://127.0.0.1:8736/observation/{0}/{1}.json";
  static constexpr const char* kObservationAddressFormatVariable =
      "FIELDAPP_OBSERVATION_URL_FORMAT";
  static std::string ObservationAddressFormat();
  static constexpr std::string_view kDefaultPositionForecastAddressFormat =
      "http://127.0.0.1:8736/forecast/position.json?lat={0}&lon={1}";
  static constexpr const char* kPositionForecastAddressFormatVariable =
      "FIELDAPP_POSITION_FORECAST_URL_FORMAT";
  static std::string PositionForecastAddressFormat();
  static constexpr std::string_view kDefaultRadarAddressFormat =
      "http://127.0.0.1:8736/radar.png?south={0}&north={1}&west={2}&east={3}&width={4}&height={5}";
  static constexpr const char* kRadarAddressFormatVariable = "FIELDAPP_RADAR_URL_FORMAT";
  static std::string RadarAddressFormat();
  static constexpr std::string_view kDefaultTemperatureHistoryAddressFormat =
      "http://127.0.0.1:8736/history.xml?lat={0}&lon={1}&start={2}&end={3}";
  static constexpr const char* kTemperatureHistoryAddressFormatVariable =
      "FIELDAPP_TEMPERATURE_HISTORY_URL_FORMAT";
  static std::string TemperatureHistoryAddressFormat();

  // An address format above filled with its values ({0} the first), each encoded for the part of
  // the address its placeholder stands in, so that no value, whatever it holds, can change
  // another part: before the query (host and path) only letters, digits and "-._~" stay as they
  // are, and a value of dots alone is encoded too, so it cannot climb the path; in the query and
  // the fragment '/', ':' and '@' stay as well. Everything else is percent-encoded, a space as
  // %20. The format's own text stays as it is, "{{" and "}}" as one brace. A placeholder is a
  // plain {n}: throws sys::FormatException for anything else (a width, a type, an empty {}), a
  // brace not closed or doubled, a control character, or a placeholder past the values.
  static std::string FillAddress(std::string_view format,
                                 std::initializer_list<std::string_view> values);
  static std::string FillAddress(std::string_view format, std::span<const std::string_view> values);

  // Seconds a request to the weather or temperature history service may take in all, however
  // slowly the reply comes; no wait for one is ever longer than 30 s. The requests of one
  // degree-day calculation share this time between them. A value that Seconds does not read
  // throws sys::FormatException naming the variable.
  static constexpr double kDefaultServiceTimeoutSeconds = 60;
  static constexpr const char* kServiceTimeoutVariable = "FIELDAPP_SERVICE_TIMEOUT_SECONDS";
  // Under a second no request can be answered: every one would time out at once.
  static constexpr double kShortestServiceTimeoutSeconds = 1;
  static constexpr double kLongestServiceTimeoutSeconds = 600;
  static double ServiceTimeoutSeconds();
  // The text read as an invariant number of seconds from the shortest to the longest time-out;
  // nothing otherwise.
  static std::optional<double> Seconds(std::string_view text);

  // The location file: a path inside the application bundle (an absolute path stands as it is).
  static constexpr std::string_view kDefaultLocationFilePath = "locations.txt";
  static constexpr const char* kLocationFilePathVariable = "FIELDAPP_LOCATION_FILE";
  static std::string LocationFilePath();

  // The position used when the device has none, and the degree-day calculator's first position:
  // latitude and longitude in degrees, each overridable by a variable holding an invariant number
  // ("41.5868"). A value that is no number or lies outside -90..90 (latitude), -180..180
  // (longitude) throws sys::FormatException naming the variable.
  static constexpr double kDefaultFallbackLatitude = 41.5868;
  static constexpr double kDefaultFallbackLongitude = -93.6250;
  static constexpr const char* kFallbackLatitudeVariable = "FIELDAPP_FALLBACK_LATITUDE";
  static constexpr const char* kFallbackLongitudeVariable = "FIELDAPP_FALLBACK_LONGITUDE";
  static CLLocationCoordinate2D FallbackCoordinate();
  // The text read as an invariant number within [-limit, limit]; nothing otherwise.
  static std::optional<double> Degrees(std::string_view text, double limit);

 protected:
  // The variable's value when set and not empty, else the default.
  static std::string FromEnvironment(const char* variable, std::string_view fallback);
  // The default when the variable is unset or empty, else its value read as an invariant number
  // within [-limit, limit] (sys::FormatException otherwise).
  static double DegreesFromEnvironment(const char* variable, double fallback, double limit);
};
