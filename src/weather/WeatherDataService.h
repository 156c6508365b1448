#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/HttpClient.h"
#include "foundation/Xml.h"
#include "graphics/CGImage.h"
#include "weather/ForecastDayRecord.h"
#include "weather/WeatherConditions.h"
#include "weather/WeatherObservation.h"

class NSData;
class UIImage;
namespace fdn {
class JsonValue;
}

// Reads the three weather documents the app shows into plain records: the conditions feed (XML,
// per ZIP code, downloaded here), the daily forecast and the current observation (JSON, which
// the caller downloads and parses). Holds nothing but the compass names, so any thread may use
// an instance; GetConditions blocks its caller for the download, so it belongs on a worker.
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
  // In place of a figure that did not come or does not read as one in its range.
  static constexpr std::string_view UnavailableText = "--";
  // Temperatures (degrees Fahrenheit) outside this range are taken for a feed's error.
  static constexpr double LowestTemperature = -150;
  static constexpr double HighestTemperature = 150;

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

  // The most each download may bring, counted as it arrives: past it the download fails as too
  // large before anything is parsed or decoded. Each is far above what the service sends (a
  // conditions feed or an observation takes well under 1 KB, a ten-day forecast a few KB, the
  // radar a few hundred KB at the largest size asked, an icon a few KB).
  static constexpr std::size_t ConditionsByteLimit = 256 * 1024;
  static constexpr std::size_t ForecastByteLimit = 256 * 1024;
  static constexpr std::size_t ObservationByteLimit = 256 * 1024;
  static constexpr std::size_t RadarByteLimit = 16 * 1024 * 1024;
  static constexpr std::size_t IconByteLimit = 1024 * 1024;

  WeatherDataService();

  // Clockwise from north: N, NNE, NE, ... NNW.
  const std::array<std::string, 16>& CompassPoints() const { return compassPoints_; }

  // The options of every request to the weather and temperature history services: the document's
  // byte limit, the settings' time-out, or `longestSeconds` when that is shorter (what is left of
  // a whole task's time), and the token that ends the request early.
  static fdn::HttpOptions RequestOptions(
      std::size_t byteLimit, std::shared_ptr<const fdn::CancelToken> cancel = {},
      double longestSeconds = std::numeric_limits<double>::infinity());
  // A downloaded picture: the bytes, and the image they decode to (nullptr when they are no
  // picture).
  struct Picture {
    std::shared_ptr<NSData> Data;
    std::shared_ptr<UIImage> Image;
  };
  // Decoded pixels the weather screen's pictures (radar pictures, forecast icons, callout icons)
  // hold at once: two of the largest picture the app decodes, far above what the screen shows
  // (a 567 x 267 radar and 50 x 50 icons), so only pictures sent to exhaust memory miss out.
  static constexpr std::int64_t ScreenPicturePixels = 2 * ::CGImage::kMaxPixels;
  // The budget the weather screen's pictures share; process-wide, as there is one such screen.
  static const std::shared_ptr<PixelBudget>& ScreenPictures();
  // The picture at the address (the radar, a forecast icon), of at most byteLimit bytes. Throws
  // fdn::HttpError when the download fails and sys::FormatException for a picture declaring more
  // pixels than the app shows, before decoding it. The picture draws on ScreenPictures(); the image
  // is nullptr when it does not fit there, as for bytes that are no picture, or when `cancel` ends
  // the decoding. Blocks for the download and the decoding.
  static Picture DownloadPicture(const std::string& address, std::size_t byteLimit,
                                 std::shared_ptr<const fdn::CancelToken> cancel);

  // The conditions feed for the ZIP code (Settings::ConditionsAddressFormat, {0} the ZIP code).
  WeatherConditions GetConditions(const std::string& zipCode,
                                  std::shared_ptr<const fdn::CancelToken> cancel = {}) const;
  // Downloads and reads the feed. Throws fdn::HttpError when the download fails,
  // sys::FormatException for a document that is not well-formed or lacks a node or attribute.
  // A temperature outside LowestTemperature..HighestTemperature, a humidity outside 0..100 or
  // one that is no number shows UnavailableText in place of the figure and its suffix.
  WeatherConditions LoadConditions(const std::string& address,
                                   std::shared_ptr<const fdn::CancelToken> cancel = {}) const;
  // Reads a downloaded feed; throws as LoadConditions for what is in the document.
  WeatherConditions ParseConditions(const fdn::XmlDocument& document) const;
  // "Wind: SSW at 12 mph" from the wind node; the bearing is read in the invariant form and
  // taken modulo 360; one that does not read as a finite number names UnavailableText.
  std::string FormatWind(const fdn::XmlDocument& document,
                         const fdn::XmlNamespaces& namespaces) const;
  // The bundle image file of the record's condition code.
  std::string GetConditionImage(const WeatherConditions& conditions) const;

  // Seven days (entries 0 to 6 of the day array), or none when the root has no forecast key.
  // Throws (sys::IndexOutOfRangeException, sys::InvalidCastException) for fewer than seven
  // days, a missing key or a weekday or icon that is no string. A high or low that is no number
  // in LowestTemperature..HighestTemperature is absent; the others are the shortest invariant
  // text of their single-precision value ("72.3").
  static std::vector<ForecastDayRecord> ParseForecastDays(const fdn::JsonValue& root);
  // The forecast document's text parsed and read as ParseForecastDays does; of its arrays only
  // the entries read are kept. Throws sys::FormatException for a text that is not JSON.
  static std::vector<ForecastDayRecord> ParseForecast(std::string_view text);
  // The observation, or an empty record when the root has no observation key. Throws like
  // ParseForecastDays for a missing key or a text that is no string; a temperature that is no
  // number in LowestTemperature..HighestTemperature is left absent.
  static WeatherObservation ParseObservation(const fdn::JsonValue& root);

  // Whether a figure is a temperature the feeds can mean (also false for NaN).
  static bool IsTemperature(double fahrenheit);

 private:
  // The compass point's index for a finite bearing in degrees, taken modulo 360.
  static std::size_t CompassIndex(double bearing);

  std::array<std::string, 16> compassPoints_;
};
