#include "settings/Settings.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "system/Exceptions.h"

namespace {

// Where a placeholder's value goes while the format is filled: markers that an address format
// cannot hold (it is no address with a control character in it).
constexpr char kValueStart = '\x01';
constexpr char kValueEnd = '\x02';

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AppendEscaped(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// A value in the host or the path: a step of its own ("..") would be taken as one, so dots alone
// are encoded as well.
void AppendPathValue(std::string& out, std::string_view value) {
  const bool dotsOnly = !value.empty() && value.find_first_not_of('.') == std::string_view::npos;
  for (char c : value) {
    if (IsUnreserved(c) && !dotsOnly)
      out += c;
    else
      AppendEscaped(out, c);
  }
}

// A value in the query or the fragment: '&', '=', '+', '#' and the like would start or change a
// parameter; '/', ':' and '@' are plain text there (the history's dates are "6/1/2024").
void AppendQueryValue(std::string& out, std::string_view value) {
  for (char c : value) {
    if (IsUnreserved(c) || c == '/' || c == ':' || c == '@')
      out += c;
    else
      AppendEscaped(out, c);
  }
}

}  // namespace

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

std::string Settings::FillAddress(std::string_view format,
                                  std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> given(values);
  const auto problem = [&] {
    return sys::FormatException("The address format \"" + std::string(format) +
                                "\" is not one with placeholders {0} to {" +
                                std::to_string(static_cast<int>(given.size()) - 1) + "}.");
  };
  if (format.find_first_of(std::string{kValueStart, kValueEnd}) != std::string_view::npos)
    throw problem();
  // The format is filled with markers first, so that each value can be encoded for where it
  // landed: before or after the format's own '?' or '#'.
  fmt::dynamic_format_arg_store<fmt::format_context> markers;
  for (std::size_t i = 0; i < given.size(); ++i) {
    std::string marker(1, kValueStart);
    marker += std::to_string(i);
    marker += kValueEnd;
    markers.push_back(std::move(marker));
  }
  std::string marked;
  try {
    marked = fmt::vformat(format, markers);
  } catch (const fmt::format_error&) {
    throw problem();
  }
  std::string address;
  address.reserve(marked.size());
  bool inQuery = false;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    const char c = marked[i];
    if (c != kValueStart) {
      address += c;
      if (c == '?' || c == '#') inQuery = true;
      continue;
    }
    // A placeholder's own format (a precision, say) may have cut its marker short.
    const std::size_t end = marked.find(kValueEnd, i);
    std::size_t index = 0;
    const char* first = marked.data() + i + 1;
    const char* last = marked.data() + (end == std::string::npos ? i + 1 : end);
    const auto read = std::from_chars(first, last, index);
    if (end == std::string::npos || read.ec != std::errc() || read.ptr != last ||
        index >= given.size())
      throw problem();
    (inQuery ? AppendQueryValue : AppendPathValue)(address, given[index]);
    i = end;
  }
  return address;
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
