#include "settings/Settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "system/Exceptions.h"

std::string Settings::AccountServiceUrl(int endpoint) {
  if (endpoint < 0 || endpoint > 2)
    throw sys::ArgumentOutOfRangeException(
        "There are three account service endpoints: 0, 1 and 2.");
  return FromEnvironment(kAccountServiceUrlVariables[endpoint], kDefaultAccountServiceUrl);
}

std::string Settings::ExtraAuthoritiesFile() {
  return FromEnvironment(kExtraAuthoritiesFileVariable, "");
}

std::string Settings::BidsPageAddressFormat() {
  return FromEnvironment(kBidsPageAddressFormatVariable, kDefaultBidsPageAddressFormat);
}

std::string Settings::MarketsPageAddressFormat() {
  return FromEnvironment(kMarketsPageAddressFormatVariable, kDefaultMarketsPageAddressFormat);
}

std::string Settings::FromEnvironment(const char* variable, std::string_view fallback) {
  const char* value = std::getenv(variable);
  if (value && *value) return value;
  return std::string(fallback);
}

std::string Settings::ConditionsAddressFormat() {
  return FromEnvironment(kConditionsAddressFormatVariable, kDefaultConditionsAddressFormat);
}

std::string Settings::ForecastAddressFormat() {
  return FromEnvironment(kForecastAddressFormatVariable, kDefaultForecastAddressFormat);
}

std::string Settings::ObservationAddressFormat() {
  return FromEnvironment(kObservationAddressFormatVariable, kDefaultObservationAddressFormat);
}

std::string Settings::PositionForecastAddressFormat() {
  return FromEnvironment(kPositionForecastAddressFormatVariable,
                         kDefaultPositionForecastAddressFormat);
}

std::string Settings::RadarAddressFormat() {
  return FromEnvironment(kRadarAddressFormatVariable, kDefaultRadarAddressFormat);
}

std::string Settings::TemperatureHistoryAddressFormat() {
  return FromEnvironment(kTemperatureHistoryAddressFormatVariable,
                         kDefaultTemperatureHistoryAddressFormat);
}

std::string Settings::LocationFilePath() {
  return FromEnvironment(kLocationFilePathVariable, kDefaultLocationFilePath);
}

CLLocationCoordinate2D Settings::FallbackCoordinate() {
  return {DegreesFromEnvironment(kFallbackLatitudeVariable, kDefaultFallbackLatitude, 90),
          DegreesFromEnvironment(kFallbackLongitudeVariable, kDefaultFallbackLongitude, 180)};
}

double Settings::ServiceTimeoutSeconds() {
  const char* value = std::getenv(kServiceTimeoutVariable);
  if (!value || !*value) return kDefaultServiceTimeoutSeconds;
  const auto seconds = Seconds(value);
  if (!seconds)
    throw sys::FormatException("The setting " + std::string(kServiceTimeoutVariable) +
                               " is not a number of seconds up to 600.");
  return *seconds;
}

std::optional<double> Settings::Seconds(std::string_view text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0) ||
      seconds > kLongestServiceTimeoutSeconds)
    return std::nullopt;
  return seconds;
}

double Settings::DegreesFromEnvironment(const char* variable, double fallback, double limit) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return fallback;
  const auto degrees = Degrees(value, limit);
  if (!degrees)
    throw sys::FormatException("The setting " + std::string(variable) +
                               " is not a number of degrees between -" +
                               std::to_string(static_cast<int>(limit)) + " and " +
                               std::to_string(static_cast<int>(limit)) + ".");
  return *degrees;
}

std::optional<double> Settings::Degrees(std::string_view text, double limit) {
  double degrees = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), degrees);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(degrees) ||
      std::fabs(degrees) > limit)
    return std::nullopt;
  return degrees;
}
