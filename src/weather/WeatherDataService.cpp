#include "weather/WeatherDataService.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/Json.h"
#include "settings/Settings.h"
#include "system/Culture.h"
#include "system/Exceptions.h"

namespace {

constexpr const char* kCompassPoints[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                            "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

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

// A temperature passes through single precision, as the feed's figures are meant, and comes out
// as the invariant text of the widened value (72.3 reads 72.3000030517578): the record carries
// data, and the screens that show it write it in the person's locale.
std::string TemperatureText(const fdn::JsonValue& value) {
  const double number = value.ToDouble();
  if (std::fabs(number) > std::numeric_limits<float>::max())
    throw sys::OverflowException("A forecast temperature is out of range.");
  return sys::Culture::InvariantFormatDouble(static_cast<double>(static_cast<float>(number)));
}

}  // namespace

WeatherDataService::WeatherDataService() {
  for (std::size_t i = 0; i < compassPoints_.size(); ++i) compassPoints_[i] = kCompassPoints[i];
}

WeatherConditions WeatherDataService::GetConditions(const std::string& zipCode) const {
  return LoadConditions(fmt::format(fmt::runtime(Settings::ConditionsAddressFormat()), zipCode));
}

WeatherConditions WeatherDataService::LoadConditions(const std::string& address) const {
  return ParseConditions(fdn::XmlDocument::Load(address));
}

WeatherConditions WeatherDataService::ParseConditions(const fdn::XmlDocument& document) const {
  const fdn::XmlNamespaces namespaces{{std::string(NamespacePrefix), std::string(NamespaceUri)}};
  const auto condition = RequiredNode(document, ConditionXPath, namespaces);
  const auto detail = RequiredNode(document, DetailXPath, namespaces);

  WeatherConditions conditions;
  conditions.ConditionCode = RequiredAttribute(condition, CodeAttribute);
  conditions.ConditionText = std::string(ConditionPrefix) +
                             RequiredAttribute(condition, ValueAttribute) +
                             std::string(ConditionSuffix);
  conditions.WindText = FormatWind(document, namespaces);
  conditions.DetailText = std::string(DetailPrefix) + RequiredAttribute(detail, DetailAttribute) +
                          std::string(DetailSuffix);
  return conditions;
}

std::string WeatherDataService::FormatWind(const fdn::XmlDocument& document,
                                           const fdn::XmlNamespaces& namespaces) const {
  const auto wind = RequiredNode(document, WindXPath, namespaces);
  const std::string value = RequiredAttribute(wind, WindValueAttribute);
  const std::string bearingText = RequiredAttribute(wind, BearingAttribute);
  double bearing = 0;
  if (!sys::Culture::InvariantTryParseDouble(bearingText, bearing)) bearing = 0;
  return fmt::format(fmt::runtime(WindFormat), compassPoints_[CompassIndex(bearing)], value);
}

std::size_t WeatherDataService::CompassIndex(double bearing) {
  if (!std::isfinite(bearing)) throw sys::FormatException("The wind bearing is not a number.");
  // Beyond this the division loses the fraction anyway; a turn more or less names the same point.
  if (bearing > 1e15) bearing = std::fmod(bearing, 360.0);
  if (bearing < -1e15) throw sys::IndexOutOfRangeException();
  const auto index = static_cast<std::int64_t>(std::trunc(bearing / 22.5 + 0.5)) % 16;
  if (index < 0) throw sys::IndexOutOfRangeException();
  return static_cast<std::size_t>(index);
}

std::string WeatherDataService::GetConditionImage(const WeatherConditions& conditions) const {
  if (conditions.ConditionCode)
    for (std::size_t i = 0; i < ConditionValues.size(); ++i)
      if (*conditions.ConditionCode == ConditionValues[i]) return std::string(ConditionImages[i]);
  return std::string(ConditionImages[0]);
}

std::vector<ForecastDayRecord> WeatherDataService::ParseForecastDays(const fdn::JsonValue& root) {
  std::vector<ForecastDayRecord> days;
  if (!root.Has(ForecastKey)) return days;
  const auto entries = root[ForecastKey][SimpleForecastKey][DayArrayKey];
  for (std::size_t i = 0; i < ForecastDayCount; ++i) {
    const auto day = entries[i];
    ForecastDayRecord record;
    record.Weekday = day[DateKey][WeekdayKey].AsString();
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
  // A JSON number is invariant text whatever the device's locale.
  const auto temperature = values[ObservationTemperatureKey];
  if (!temperature.IsNumber())
    throw sys::FormatException("The observation's temperature is not a number.");
  observation.Temperature = temperature.ToDouble();
  observation.Detail1 = values[Detail1Key].AsString();
  observation.Detail2 = values[Detail2Key].AsString();
  observation.IconUrl = values[IconKey].AsString();
  observation.Description = values[DescriptionKey].AsString();
  return observation;
}
