/*
 * Turns environment variables and built-in defaults into the values the app needs to reach its
 * services, and builds finished addresses from address formats. Text settings go straight through
 * FromEnvironment; numbers are parsed by Seconds or Degrees, which return nothing for bad text,
 * and their callers turn that into an exception. FillAddress walks a format once and sends each
 * value to one of two escaping helpers, chosen by whether a '?' or '#' has been passed. Nothing is
 * cached, so a bad setting shows up when its value is asked for, not at start-up.
 */
#include "settings/Settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "system/Exceptions.h"

namespace {

bool IsUnreserved(char c) {
  // Spelled-out ranges keep the answer independent of the locale. Bytes of multi-byte UTF-8
  // characters fall outside every range, so they are escaped one by one.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AppendEscaped(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Where char is signed, a byte such as 0xC3 is negative and would index before the table; as
  // unsigned it splits into 12 and 3 and gives "%C3".
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// A value in the host or the path: a step of its own ("..") would be taken as one, so dots alone
// are encoded as well.
void AppendPathValue(std::string& out, std::string_view value) {
  // One other character is enough to clear this: ".." becomes "%2E%2E", while "a.b" is written
  // unchanged.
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
  // The check must come before the lookup, since the index goes straight into an array of three
  // names. All three endpoints share one default address.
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
  // Returning a std::string copies the text, so the caller does not depend on getenv's buffer,
  // which a later change to the environment may overwrite.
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
  // The list's array lives until the caller's full expression ends, and the result is a string of
  // its own, so the span cannot outlast what it points to.
  return FillAddress(format, std::span<const std::string_view>(values.begin(), values.size()));
}

std::string Settings::FillAddress(std::string_view format,
                                  std::span<const std::string_view> values) {
  // Only builds the exception; each failing check throws it. With two values the message names
  // placeholders {0} to {1}.
  const auto problem = [&] {
    return sys::FormatException("The address format \"" + std::string(format) +
                                "\" is not one with placeholders {0} to {" +
                                std::to_string(static_cast<int>(values.size()) - 1) + "}.");
  };
  // Plain {n} and the doubled braces {{ and }} only: a width, a precision or a type would let
  // the setting decide how long the address grows, or fail at every request.
  std::string address;
  bool inQuery = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // No address holds a control character; one would go into the request as it stands.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') throw problem();
    if (c == '}') {
      // A '}' that closes a placeholder is skipped together with it further down, so one met here
      // must be the first of a doubled pair.
      if (i + 1 == format.size() || format[i + 1] != '}') throw problem();
      address += '}';
      ++i;
      continue;
    }
    if (c != '{') {
      address += c;
      // Values after the format's own '?' or '#' are in the query or the fragment.
      if (c == '?' || c == '#') inQuery = true;
      continue;
    }
    // This has to be tested before the search for a closing brace, or "{{" would be read as a
    // placeholder. With the value 7, "{{{0}}}" gives "{7}".
    if (i + 1 < format.size() && format[i + 1] == '{') {
      address += '{';
      ++i;
      continue;
    }
    const std::size_t close = format.find('}', i + 1);
    if (close == std::string_view::npos) throw problem();
    const std::string_view digits = format.substr(i + 1, close - i - 1);
    std::size_t index = 0;
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The whole text between the braces must be consumed, so "{0:5}", "{ 0}" and "{-1}" are
    // refused, as is an index too large for size_t. With two values {1} is the last one accepted.
    // A value may be used several times or not at all.
    if (digits.empty() || read.ec != std::errc() || read.ptr != digits.data() + digits.size() ||
        index >= values.size())
      throw problem();
    (inQuery ? AppendQueryValue : AppendPathValue)(address, values[index]);
    // Leaves i on the closing brace; the loop's own increment then steps past it.
    i = close;
  }
  return address;
}

std::string Settings::LocationFilePath() {
  return FromEnvironment(kLocationFilePathVariable, kDefaultLocationFilePath);
}

CLLocationCoordinate2D Settings::FallbackCoordinate() {
  // Each half falls back separately: with only the latitude variable set, its value is paired with
  // the default longitude. The limits themselves are accepted, so 90 and -180 pass.
  return {DegreesFromEnvironment(kFallbackLatitudeVariable, kDefaultFallbackLatitude, 90),
          DegreesFromEnvironment(kFallbackLongitudeVariable, kDefaultFallbackLongitude, 180)};
}

double Settings::ServiceTimeoutSeconds() {
  const char* value = std::getenv(kServiceTimeoutVariable);
  if (!value || !*value) return kDefaultServiceTimeoutSeconds;
  const auto seconds = Seconds(value);
  // A bad value stops the caller instead of quietly giving the default, which is kept for an unset
  // or empty variable.
  if (!seconds)
    throw sys::FormatException("The setting " + std::string(kServiceTimeoutVariable) +
                               " is not a number of seconds from 1 up to 600.");
  return *seconds;
}

std::optional<double> Settings::Seconds(std::string_view text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // from_chars also reads "nan" and "inf". The negated >= rejects NaN, for which every ordered
  // comparison is false; a plain < would let it through. Comparing end refuses trailing text such
  // as "60s".
  if (error != std::errc() || end != text.data() + text.size() ||
      !(seconds >= kShortestServiceTimeoutSeconds) || seconds > kLongestServiceTimeoutSeconds)
    return std::nullopt;
  return seconds;
}

double Settings::DegreesFromEnvironment(const char* variable, double fallback, double limit) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return fallback;
  const auto degrees = Degrees(value, limit);
  // The casts to int make the message say 90; to_string of the double would write 90.000000.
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
  // The finite check is needed for NaN, because fabs(NaN) > limit is false. A leading space or '+'
  // is refused by from_chars itself.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(degrees) ||
      std::fabs(degrees) > limit)
    return std::nullopt;
  return degrees;
}
