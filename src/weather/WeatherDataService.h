#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Xml.h"
#include "weather/ForecastDayRecord.h"
#include "weather/WeatherConditions.h"
#include "weather/WeatherObservation.h"

namespace fdn {
class JsonValue;
}

// Reads the three weather documents the app shows into plain records: the conditions feed (XML,
// per ZIP code, downloaded here), the daily forecast and the current observation (JSON, which
// the caller downloads and parses). Holds nothing but the compass names, so any thread may use
// an instance; GetConditions blocks its caller for the download.
//
// The conditions feed (all names in namespace NamespaceUri):
//   <wx:conditions xmlns:wx="...">
//     <wx:current code="Partly Cloudy" temperature="72"/>
//     <wx:atmosphere humidity="45"/>
//     <wx:wind bearing="202.5" speed="12 mph"/>
//   </wx:conditions>
// The forecast document:
//   {"forecast": {"daily": {"days": [
//     {"date": {"weekday": "Monday"}, "high": {"fahrenheit": 72}, "low": {"fahrenheit": 55},
//      "icon": "http://.../icons/clear.png"}, ...]}}}
// The observation document:
//   {"observation": {"temperature": 68.4, "humidity": "45%", "station": "Ames, IA at 2:53 PM",
//    "icon": "http://.../icons/clear.png", "description": "Partly Cloudy"}}
class WeatherDataService {
 public:
  // Conditions feed.
  static constexpr std::string_view NamespacePrefix = "wx";
  static constexpr std::string_view NamespaceUri = "urn:fieldapp:weather:conditions:1";
  static constexpr std::string_view ConditionXPath = "//wx:current";
  static constexpr std::string_view DetailXPath = "//wx:atmosphere";
  static constexpr std::string_view WindXPath = "//wx:wind";
  static constexpr std::string_view CodeAttribute = "code";
  static constexpr std::string_view ValueAttribute = "temperature";
  static constexpr std::string_view DetailAttribute = "humidity";
  static constexpr std::string_view BearingAttribute = "bearing";
  static constexpr std::string_view WindValueAttribute = "speed";
  static constexpr std::string_view ConditionPrefix = "Temperature: ";
  static constexpr std::string_view ConditionSuffix = "\u00B0F";
  static constexpr std::string_view DetailPrefix = "Humidity: ";
  static constexpr std::string_view DetailSuffix = "%";
  // {0} the compass point, {1} the wind value.
  static constexpr std::string_view WindFormat = "Wind: {0} at {1}";

  // Condition codes and the bundle images that show them; any other code shows the first image.
  static constexpr std::array<std::string_view, 6> ConditionValues = {
      "Clear", "Partly Cloudy", "Cloudy", "Overcast", "Rain", "Snow"};
  static constexpr std::array<std::string_view, 6> ConditionImages = {
      "images/weather-clear.png",  "images/weather-partly-cloudy.png", "images/weather-cloudy.png",
      "images/weather-cloudy.png", "images/weather-rain.png",          "images/weather-snow.png"};

  // Forecast and observation documents.
  static constexpr std::string_view ForecastKey = "forecast";
  static constexpr std::string_view SimpleForecastKey = "daily";
  static constexpr std::string_view DayArrayKey = "days";
  static constexpr std::string_view DateKey = "date";
  static constexpr std::string_view WeekdayKey = "weekday";
  static constexpr std::string_view HighKey = "high";
  static constexpr std::string_view LowKey = "low";
  static constexpr std::string_view TemperatureKey = "fahrenheit";
  static constexpr std::string_view IconKey = "icon";
  static constexpr std::string_view ObservationKey = "observation";
  static constexpr std::string_view ObservationTemperatureKey = "temperature";
  static constexpr std::string_view Detail1Key = "humidity";
  static constexpr std::string_view Detail2Key = "station";
  static constexpr std::string_view DescriptionKey = "description";
  static constexpr std::size_t ForecastDayCount = 7;

  WeatherDataService();

  // Clockwise from north: N, NNE, NE, ... NNW.
  const std::array<std::string, 16>& CompassPoints() const { return compassPoints_; }

  // The conditions feed for the ZIP code (Settings::ConditionsAddressFormat, {0} the ZIP code).
  WeatherConditions GetConditions(const std::string& zipCode) const;
  // Downloads and reads the feed. Throws fdn::HttpError when the download fails,
  // sys::FormatException for a document that is not well-formed or lacks a node or attribute,
  // sys::IndexOutOfRangeException for a bearing of -33.75 degrees or less.
  WeatherConditions LoadConditions(const std::string& address) const;
  // Reads a downloaded feed; throws as LoadConditions for what is in the document.
  WeatherConditions ParseConditions(const fdn::XmlDocument& document) const;
  // "Wind: SSW at 12 mph" from the wind node; the bearing is read in the invariant form, a text
  // that does not read counting as 0.
  std::string FormatWind(const fdn::XmlDocument& document,
                         const fdn::XmlNamespaces& namespaces) const;
  // The bundle image file of the record's condition code.
  std::string GetConditionImage(const WeatherConditions& conditions) const;

  // Seven days (entries 0 to 6 of the day array), or none when the root has no forecast key.
  // Throws (sys::IndexOutOfRangeException, sys::InvalidCastException, sys::FormatException)
  // for fewer than seven days, a missing key or a value of the wrong kind.
  static std::vector<ForecastDayRecord> ParseForecastDays(const fdn::JsonValue& root);
  // The observation, or an empty record when the root has no observation key. Throws like
  // ParseForecastDays.
  static WeatherObservation ParseObservation(const fdn::JsonValue& root);

 private:
  // The compass point's index for a bearing in degrees; throws for a negative one.
  static std::size_t CompassIndex(double bearing);

  std::array<std::string, 16> compassPoints_;
};
