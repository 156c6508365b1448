/*
 * Fetches and reads the weather service's conditions feed and pictures, and reads forecast and
 * observation documents into records. GetConditions fills in the address, LoadConditions downloads
 * it, and ParseConditions picks the nodes out and composes the display texts. Structural gaps,
 * such as a missing node or key, end the reading with an exception, whereas a figure that does not
 * read or lies out of range costs just that figure. Pictures are checked for size before decoding
 * and draw on one process-wide pixel budget, the state that calls share.
 */
#include "weather/WeatherDataService.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "foundation/Json.h"
#include "foundation/NSData.h"
#include "graphics/CGImage.h"
#include "settings/Settings.h"
#include "system/Culture.h"
#include "system/Exceptions.h"
#include "ui/UIImage.h"

namespace {

// The position is the bearing divided by 22.5 degrees, which CompassIndex relies on: 202.5 is
// position 9, SSW.
constexpr const char* kCompassPoints[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                            "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

// Turns an absent node into the FormatException callers expect for a malformed feed, so the
// parsing methods need no checks of their own.
fdn::XmlNode RequiredNode(const fdn::XmlDocument& document, std::string_view xpath,
                          const fdn::XmlNamespaces& namespaces) {
  auto node = document.SelectSingleNode(xpath, namespaces);
  if (!node)
    throw sys::FormatException("The weather conditions document lacks its " + std::string(xpath) +
                               " node.");
  return *node;
}

std::string RequiredAttribute(const fdn::XmlNode& node, std::string_view name) {
  auto value = node.Attribute(name);
  if (!value)
    throw sys::FormatException("The weather conditions document lacks the " + std::string(name) +
                               " attribute.");
  return *value;
}

// A number the feed wrote in the invariant form; nothing for anything else.
std::optional<double> FeedNumber(std::string_view text) {
  // std::from_chars skips no leading blanks and the end check below refuses trailing ones, so both
  // are cut off first.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  // A non-blank character exists by now, so find_last_not_of cannot miss: " 72 " has first 1 and
  // last 2, which leaves "72".
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping short of the end counts as failure, or "72F" would pass as 72. "nan" and "inf" do get
  // through here; the callers' range checks drop them.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A forecast temperature passes through single precision, as the feed's figures are meant, and
// keeps the number sent: the shortest invariant text that reads back as that value ("72.3").
// Nothing when the value is no number the forecast can hold.
std::optional<std::string> TemperatureText(const fdn::JsonValue& value) {
  double number = 0;
  try {
    number = value.ToDouble();
  } catch (const sys::FormatException&) {
    return std::nullopt;
  } catch (const sys::InvalidCastException&) {
    return std::nullopt;
  }
  // Checked before the cast, so that neither NaN nor an infinity reaches the conversion to text.
  // In this range the 64 characters suffice even for the tiniest single written out in fixed form.
  if (!WeatherDataService::IsTemperature(number)) return std::nullopt;
  // Adding zero turns -0 into 0.
  const float single = static_cast<float>(number) + 0.0f;
  std::array<char, 64> text{};
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), single, std::chars_format::fixed);
  // std::to_chars writes no terminator; result.ptr marks the end of the text.
  return std::string(text.data(), result.ptr);
}

// "Temperature: 72°F" for a figure that reads, else the prefix with the unavailable text alone.
std::string ValueText(std::string_view prefix, const std::optional<double>& value,
                      std::string_view suffix) {
  std::string text(prefix);
  // The suffix goes with the figure: "Humidity: --", not "Humidity: --%".
  if (!value) return text += WeatherDataService::UnavailableText;
  text += sys::Culture::FormatDouble(*value);
  text += suffix;
  return text;
}

}  // namespace

WeatherDataService::WeatherDataService() {
  for (std::size_t i = 0; i < compassPoints_.size(); ++i) compassPoints_[i] = kCompassPoints[i];
}

fdn::HttpOptions WeatherDataService::RequestOptions(std::size_t byteLimit,
                                                    std::shared_ptr<const fdn::CancelToken> cancel,
                                                    double longestSeconds) {
  fdn::HttpOptions options;
  options.maxResponseSize = byteLimit;
  options.totalTimeout = std::min(Settings::ServiceTimeoutSeconds(), longestSeconds);
  // The default limits of the single phases are lowered to the total where they exceed it; a
  // longer total leaves them as they are.
  options.connectTimeout = std::min(options.connectTimeout, options.totalTimeout);
  options.receiveTimeout = std::min(options.receiveTimeout, options.totalTimeout);
  options.cancel = std::move(cancel);
  return options;
}

WeatherDataService::Picture WeatherDataService::DownloadPicture(
    const std::string& address, std::size_t byteLimit,
    std::shared_ptr<const fdn::CancelToken> cancel) {
  Picture picture;
  // The token is copied here and not moved, because the decoding below needs it again.
  picture.Data = std::make_shared<NSData>(
      fdn::HttpClient::GetBytes(address, RequestOptions(byteLimit, cancel)));
  // The byte limit does not bound the decoded size, as a small compressed file can declare huge
  // dimensions.
  if (::CGImage::IsOverLimit(picture.Data->bytes(), picture.Data->length()))
    throw sys::FormatException("The picture is larger than the app shows.");
  // A screen that no longer wants the picture ends its decoding as it ends the download.
  picture.Image = UIImage::imageWithData(picture.Data, ScreenPictures(), cancel);
  return picture;
}

const std::shared_ptr<PixelBudget>& WeatherDataService::ScreenPictures() {
  // Made on the first call. C++ lets one thread initialise a local static while others wait, which
  // matters because pictures are loaded on background threads.
  static const auto budget = std::make_shared<PixelBudget>(ScreenPicturePixels);
  return budget;
}

WeatherConditions WeatherDataService::GetConditions(
    const std::string& zipCode, std::shared_ptr<const fdn::CancelToken> cancel) const {
  return LoadConditions(Settings::FillAddress(Settings::ConditionsAddressFormat(), {zipCode}),
                        std::move(cancel));
}

WeatherConditions WeatherDataService::LoadConditions(
    const std::string& address, std::shared_ptr<const fdn::CancelToken> cancel) const {
  return ParseConditions(
      fdn::XmlDocument::Load(address, RequestOptions(ConditionsByteLimit, std::move(cancel))));
}

WeatherConditions WeatherDataService::ParseConditions(const fdn::XmlDocument& document) const {
  // The XPath texts use our own prefix; matching goes by the namespace URI, so a feed may bind
  // another prefix to it.
  const fdn::XmlNamespaces namespaces{{std::string(NamespacePrefix), std::string(NamespaceUri)}};
  const auto condition = RequiredNode(document, ConditionXPath, namespaces);
  const auto detail = RequiredNode(document, DetailXPath, namespaces);

  WeatherConditions conditions;
  // Kept as sent, even when unknown; GetConditionImage settles that later.
  conditions.ConditionCode = RequiredAttribute(condition, CodeAttribute);
  // Each figure that does not read, or lies outside what it can be, shows as unavailable alone.
  auto temperature = FeedNumber(RequiredAttribute(condition, ValueAttribute));
  if (temperature && !IsTemperature(*temperature)) temperature.reset();
  conditions.ConditionText = ValueText(ConditionPrefix, temperature, ConditionSuffix);
  conditions.WindText = FormatWind(document, namespaces);
  auto humidity = FeedNumber(RequiredAttribute(detail, DetailAttribute));
  // Written as a negated range so that NaN, which fails both comparisons, is dropped too.
  if (humidity && !(*humidity >= 0 && *humidity <= 100)) humidity.reset();
  conditions.DetailText = ValueText(DetailPrefix, humidity, DetailSuffix);
  return conditions;
}

std::string WeatherDataService::FormatWind(const fdn::XmlDocument& document,
                                           const fdn::XmlNamespaces& namespaces) const {
  const auto wind = RequiredNode(document, WindXPath, namespaces);
  // The speed is passed on as the feed's text, unit included, and is never read as a number.
  const std::string value = RequiredAttribute(wind, WindValueAttribute);
  const std::string bearingText = RequiredAttribute(wind, BearingAttribute);
  double bearing = 0;
  // An infinite bearing must stop here: its fmod is NaN, and converting that to an index is
  // undefined.
  const bool reads =
      sys::Culture::InvariantTryParseDouble(bearingText, bearing) && std::isfinite(bearing);
  return fmt::format(
      fmt::runtime(WindFormat),
      reads ? std::string_view(compassPoints_[CompassIndex(bearing)]) : UnavailableText, value);
}

// Adding a half centres each 22.5 degree sector on its point: 202.5 gives 9.5, cut to 9, SSW. The
// final modulo folds the sector's upper end back to north: 350 gives 16.06, cut to 16, which
// becomes 0.
std::size_t WeatherDataService::CompassIndex(double bearing) {
  // A turn more or less names the same point.
  bearing = std::fmod(bearing, 360.0);
  // fmod keeps the sign, and a negative value must not reach the unsigned cast: -90 becomes 270,
  // index 12, W.
  if (bearing < 0) bearing += 360.0;
  return static_cast<std::size_t>(std::trunc(bearing / 22.5 + 0.5)) % 16;
}

bool WeatherDataService::IsTemperature(double fahrenheit) {
  return fahrenheit >= LowestTemperature && fahrenheit <= HighestTemperature;
}

// The code must match exactly, including case: "Rain" gives the rain image, "rain" falls through
// to the first one. An absent code takes the first image as well.
std::string WeatherDataService::GetConditionImage(const WeatherConditions& conditions) const {
  if (conditions.ConditionCode)
    for (std::size_t i = 0; i < ConditionValues.size(); ++i)
      if (*conditions.ConditionCode == ConditionValues[i]) return std::string(ConditionImages[i]);
  return std::string(ConditionImages[0]);
}

std::vector<ForecastDayRecord> WeatherDataService::ParseForecast(std::string_view text) {
  // Only the days read are kept of the day array, however many the document holds.
  return ParseForecastDays(fdn::JsonValue::Parse(text, ForecastDayCount));
}

std::vector<ForecastDayRecord> WeatherDataService::ParseForecastDays(const fdn::JsonValue& root) {
  std::vector<ForecastDayRecord> days;
  if (!root.Has(ForecastKey)) return days;
  const auto entries = root[ForecastKey][SimpleForecastKey][DayArrayKey];
  // Exactly seven entries are read. A shorter array throws at the first missing one, and the days
  // read before it are lost with the exception.
  for (std::size_t i = 0; i < ForecastDayCount; ++i) {
    const auto day = entries[i];
    ForecastDayRecord record;
    record.Weekday = day[DateKey][WeekdayKey].AsString();
    // A missing key throws before TemperatureText is entered; only a value that is there but
    // unusable becomes an absent temperature.
    record.High = TemperatureText(day[HighKey][TemperatureKey]);
    record.Low = TemperatureText(day[LowKey][TemperatureKey]);
    record.IconUrl = day[IconKey].AsString();
    days.push_back(std::move(record));
  }
  return days;
}

WeatherObservation WeatherDataService::ParseObservation(const fdn::JsonValue& root) {
  WeatherObservation observation;
  if (!root.Has(ObservationKey)) return observation;
  const auto values = root[ObservationKey];
  // A JSON number is invariant text whatever the device's locale. A temperature that is no
  // number, or none a place can have, leaves the temperature unavailable and the texts read.
  if (values.Has(ObservationTemperatureKey)) {
    const auto temperature = values[ObservationTemperatureKey];
    // The type is tested first, so a temperature of another kind is left out without an exception.
    if (temperature.IsNumber() && IsTemperature(temperature.ToDouble()))
      observation.Temperature = temperature.ToDouble();
  }
  // Unlike the temperature, these four have no Has test, so a missing one fails the whole
  // observation.
  observation.Detail1 = values[Detail1Key].AsString();
  observation.Detail2 = values[Detail2Key].AsString();
  observation.IconUrl = values[IconKey].AsString();
  observation.Description = values[DescriptionKey].AsString();
  return observation;
}
