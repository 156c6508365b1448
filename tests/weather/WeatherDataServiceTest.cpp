/*
 * Checks how WeatherDataService turns conditions XML, forecast JSON and observation JSON into
 * records, and how it fails on input it cannot read. Conditions tests go through a real download
 * from a loopback server that the fixture starts, while forecast and observation tests hand their
 * text straight to the parser. A figure that does not read costs only its own field, whereas a
 * document without its expected structure throws. The feed's address variable and the current
 * culture belong to the whole process, so tests that change them must put them back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "WeatherDouble.h"
#include "foundation/HttpClient.h"
#include "foundation/Json.h"
#include "foundation/testsupport/HostileServer.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "graphics/testsupport/PngFixtures.h"
#include "settings/Settings.h"
#include "system/Culture.h"
#include "system/Exceptions.h"
#include "weather/WeatherDataService.h"

namespace {

// A conditions document written out by hand, with the wind node's bearing as given.
std::string ConditionsDocument(const std::string& bearing) {
  // The bearing goes in without XML escaping, so callers must not pass a quote, an ampersand or a
  // less-than sign. ReadsTheFourTexts relies on the fixed figures here: 72, 45 and 12 mph.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<wx:conditions xmlns:wx="urn:fieldapp:weather:conditions:1" zip="50010">
  <wx:current code="Partly Cloudy" temperature="72"/>
  <wx:atmosphere humidity="45"/>
  <wx:wind bearing=")" +
         bearing + R"(" speed="12 mph"/>
</wx:conditions>)";
}

// Serves /wind?bearing=B (a whole document around that bearing) and fixed documents by path.
class ConditionsFeedTest : public ::testing::Test {
 protected:
  // Handlers run while a test waits in LoadConditions. They look documents up at request time, so
  // a test can fill or replace them after the server has started.
  ConditionsFeedTest()
      : server_([this](httplib::Server& s) {
          s.Get("/wind", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(ConditionsDocument(req.get_param_value("bearing")), "text/xml");
          });
          // The map is read here without a lock. That holds because tests write to it only between
          // requests, and LoadConditions does not return before the reply has come.
          s.Get(R"(/doc/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const auto found = documents_.find(req.matches[1]);
            if (found == documents_.end()) {
              res.status = 404;
              return;
            }
            res.set_content(found->second, "text/xml");
          });
          s.Get(R"(/conditions/(\d+)\.xml)",
                [](const httplib::Request& req, httplib::Response& res) {
                  // Two different bearings show which ZIP code arrived: 50010 gives 180 and so S,
                  // another number gives 90 and so E.
                  res.set_content(ConditionsDocument(req.matches[1] == "50010" ? "180" : "90"),
                                  "text/xml");
                });
        }) {}

  // Runs after a failed assertion too, so a locale or feed address set by one test does not reach
  // the next.
  void TearDown() override {
    unsetenv(Settings::kConditionsAddressFormatVariable);
    sys::Culture::SetCurrent(locale_);
  }

  // The bearing is put into the query as it stands, with no percent-encoding, so a character with
  // a meaning in a query would change the request.
  WeatherConditions Wind(const std::string& bearing) {
    return service_.LoadConditions(server_.Url("/wind?bearing=" + bearing));
  }

  // Declared before server_, so it is destroyed after it: the handlers use this map for as long as
  // the server runs.
  std::map<std::string, std::string> documents_;
  fdn::LoopbackServer server_;
  WeatherDataService service_;
  // Read when the fixture is built, before a test body can change the culture, which makes it the
  // right value for TearDown to restore.
  std::string locale_ = sys::Culture::CurrentName();
};

// 202.5 is 9 x 22.5, and counting from N as 0 the ninth point is SSW.
TEST_F(ConditionsFeedTest, ReadsTheFourTexts) {
  WeatherConditions expected;
  expected.ConditionText = "Temperature: 72\u00B0F";
  expected.ConditionCode = "Partly Cloudy";
  expected.DetailText = "Humidity: 45%";
  expected.WindText = "Wind: SSW at 12 mph";
  EXPECT_EQ(Wind("202.5"), expected);
}

// Each of the 16 points covers 22.5 degrees centred on its own bearing, and the lower edge belongs
// to it. N therefore runs from 348.75 up to, but not including, 11.25. Negative bearings wrap
// first: -33.75 becomes 326.25, the lower edge of NNW, and -40 becomes 320, which is NW. 742
// leaves 22, so NNE.
TEST_F(ConditionsFeedTest, BearingsNameTheirCompassPoint) {
  // Bearings are taken modulo 360; one that is no finite number names no point.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "N"},         {"11.2", "N"},   {"-10", "N"},  {"11.25", "NNE"}, {"180", "S"},
      {"348.74", "NNW"},  {"348.75", "N"}, {"360", "N"},  {"-33.7", "NNW"}, {"-33.75", "NNW"},
      {"-40", "NW"},      {"-90", "W"},    {"-360", "N"}, {"742", "NNE"},   {"-1e300", nullptr},
      {"1e300", nullptr}, {"north", "--"}, {"", "--"},    {"NaN", "--"},    {"\u221E", "--"},
  };
  for (const auto& [bearing, point] : cases) {
    SCOPED_TRACE(bearing);
    const std::string wind = Wind(bearing).WindText.value_or("");
    // For a number as large as 1e300 the remainder depends on floating-point detail, so no point
    // is demanded, only a text of the usual shape.
    if (!point) {
      EXPECT_TRUE(wind.starts_with("Wind: ") && wind.ends_with(" at 12 mph")) << wind;
      continue;
    }
    EXPECT_EQ(wind, std::string("Wind: ") + point + " at 12 mph");
  }
  // The table is indexed by bearing / 22.5: 180 gives 8 and 337.5 gives 15.
  EXPECT_EQ(service_.CompassPoints()[8], "S");
  EXPECT_EQ(service_.CompassPoints()[15], "NNW");
}

// Temperatures and humidities must be finite numbers within a plausible range. 151 degrees, -1%
// and 100.5% are refused although they parse, while spaces around a number are allowed and dropped
// from the text. A refused figure shows as "--" and leaves the other texts as they were.
TEST_F(ConditionsFeedTest, FiguresThatDoNotReadShowAsUnavailableAloneAndTheRestStays) {
  auto document = [](const std::string& temperature, const std::string& humidity) {
    return R"(<wx:conditions xmlns:wx="urn:fieldapp:weather:conditions:1">
      <wx:current code="Rain" temperature=")" +
           temperature + R"("/><wx:atmosphere humidity=")" + humidity +
           R"("/><wx:wind bearing="90" speed="3 mph"/></wx:conditions>)";
  };
  struct Case {
    const char* temperature;
    const char* humidity;
    const char* condition;
    const char* detail;
  };
  const Case cases[] = {
      {"72", "45", "Temperature: 72\u00B0F", "Humidity: 45%"},
      {" -4.5 ", "100", "Temperature: -4.5\u00B0F", "Humidity: 100%"},
      {"NaN", "0", "Temperature: --", "Humidity: 0%"},
      {"inf", "-1", "Temperature: --", "Humidity: --"},
      {"\u221E", "100.5", "Temperature: --", "Humidity: --"},
      {"1.00000001504747E+30", "nan", "Temperature: --", "Humidity: --"},
      {"151", "", "Temperature: --", "Humidity: --"},
      {"", "45%", "Temperature: --", "Humidity: --"},
      {"warm", "45", "Temperature: --", "Humidity: 45%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temperature);
    // The same path is reused for each case, and the new text is served because the handler looks
    // it up on each request.
    documents_["figures"] = document(c.temperature, c.humidity);
    const WeatherConditions read = service_.LoadConditions(server_.Url("/doc/figures"));
    EXPECT_EQ(read.ConditionText, c.condition);
    EXPECT_EQ(read.DetailText, c.detail);
    // The code and wind are the same in each case, so they show that a bad figure does not spoil
    // its neighbours.
    EXPECT_EQ(read.ConditionCode, "Rain");
    EXPECT_EQ(read.WindText, "Wind: E at 3 mph");
  }
}

// These bearings would give another point if the dot were read as a German thousands separator:
// 11.25 would become 1125, which leaves 45 and names NE instead of NNE, and 202.5 would become
// 2025, which leaves 225 and names SW instead of SSW.
TEST_F(ConditionsFeedTest, TheBearingIsReadInTheInvariantFormUnderEveryLocale) {
  for (const char* locale : {"de_DE", "fr_FR"}) {
    sys::Culture::SetCurrent(locale);
    EXPECT_EQ(Wind("11.25").WindText, "Wind: NNE at 12 mph") << locale;
    EXPECT_EQ(Wind("202.5").WindText, "Wind: SSW at 12 mph") << locale;
    // A decimal comma is not the feed's form: the bearing does not read and names no point.
    EXPECT_EQ(Wind("202,5").WindText, "Wind: -- at 12 mph") << locale;
  }
}

// The service replaces {0} in the address format with the ZIP code. The variable is set inside the
// test because the server's port is known only once it runs.
TEST_F(ConditionsFeedTest, GetConditionsAsksTheFeedForTheZipCode) {
  setenv(Settings::kConditionsAddressFormatVariable, server_.Url("/conditions/{0}.xml").c_str(), 1);
  EXPECT_EQ(service_.GetConditions("50010").WindText, "Wind: S at 12 mph");
  EXPECT_EQ(service_.GetConditions("68467").WindText, "Wind: E at 12 mph");
}

// A ZIP code is put into the path as one step of it: it cannot reach another address of the
// service (the double's failure switch, say), whatever it holds.
TEST(WeatherDataServiceTest, AZipCodeStaysOneStepOfTheConditionsPath) {
  // Holds the characters that would end a path step or start a query if they were sent unescaped:
  // slash, question mark, ampersand and equals sign.
  const std::string hostile = "../../control?fail=500&feed=conditions&x=";
  WeatherDouble weather;
  // The mutex and the list are declared before the recorder, so they outlive the server whose
  // handler uses them.
  std::mutex mutex;
  std::vector<std::string> received;
  fdn::LoopbackServer recorder([&](httplib::Server& s) {
    s.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      // The target is the request line's text before decoding. The decoded path would hide whether
      // the slashes were sent as %2F.
      received.push_back(req.target);
      res.status = 404;
    });
  });
  WeatherDataService service;
  // This test has no fixture to tidy up after it, so a local destructor unsets the variable, also
  // when an exception leaves the test.
  struct Unset {
    ~Unset() { unsetenv(Settings::kConditionsAddressFormatVariable); }
  } unset;
  setenv(Settings::kConditionsAddressFormatVariable, recorder.Url("/conditions/{0}.xml").c_str(),
         1);
  EXPECT_THROW(service.GetConditions(hostile), fdn::HttpError);
  // Slashes become %2F, the question mark %3F, equals signs %3D and ampersands %26. Dots stay, but
  // without a real slash beside them they do not climb out of the step.
  EXPECT_EQ(received,
            std::vector<std::string>{
                "/conditions/..%2F..%2Fcontrol%3Ffail%3D500%26feed%3Dconditions%26x%3D.xml"});

  // The same ZIP code now goes to the double, whose /control path would switch failures on if the
  // request reached it.
  setenv(Settings::kConditionsAddressFormatVariable, weather.Url("/conditions/{0}.xml").c_str(), 1);
  try {
    service.GetConditions(hostile);
    ADD_FAILURE() << "the double served conditions for that ZIP code";
  } catch (const fdn::HttpError& e) {
    EXPECT_EQ(e.Status(), 404);
  }
  // The feed still answers: no failure was switched on.
  EXPECT_TRUE(service.GetConditions("50010").ConditionCode);
  for (const auto& request : weather.Requests())
    EXPECT_EQ(request.find("/control"), std::string::npos) << request;
}

// Tells two kinds of failure apart: a document that arrives but does not have the feed's form
// throws FormatException, and a download answered with 404 throws HttpError.
TEST_F(ConditionsFeedTest, DocumentsThatCannotBeReadFailCleanly) {
  documents_["malformed"] = "<wx:conditions xmlns:wx=\"urn:fieldapp:weather:conditions:1\"><wx:cur";
  documents_["nowind"] = R"(<wx:conditions xmlns:wx="urn:fieldapp:weather:conditions:1">
      <wx:current code="Rain" temperature="50"/><wx:atmosphere humidity="90"/></wx:conditions>)";
  // The temperature attribute is missing here, which fails the whole document. An attribute that
  // is present but empty only shows as "--", as the test of the figures above expects.
  documents_["noattribute"] = R"(<wx:conditions xmlns:wx="urn:fieldapp:weather:conditions:1">
      <wx:current code="Rain"/><wx:atmosphere humidity="90"/>
      <wx:wind bearing="10" speed="3 mph"/></wx:conditions>)";
  // The right local names in another namespace are not the feed's nodes.
  documents_["othernamespace"] = R"(<conditions>
      <current code="Rain" temperature="50"/><atmosphere humidity="90"/>
      <wind bearing="10" speed="3 mph"/></conditions>)";
  // The feed never declares entities; one that names an entity 3,000 times in an attribute made
  // a 300 MB callout text out of 109 KB.
  documents_["entity"] = R"(<!DOCTYPE wx:conditions [<!ENTITY w ")" + std::string(100000, 'W') +
                         R"(">]><wx:conditions xmlns:wx="urn:fieldapp:weather:conditions:1">
      <wx:current code="Rain" temperature="50"/><wx:atmosphere humidity="90"/>
      <wx:wind bearing="10" speed=")";
  // Each reference takes three bytes and stands for 100,000 characters, so 9,000 bytes here would
  // expand to 300 million characters. The document must be refused before that happens.
  for (int i = 0; i < 3000; ++i) documents_["entity"] += "&w;";
  documents_["entity"] += R"("/></wx:conditions>)";
  for (const char* name : {"malformed", "nowind", "noattribute", "othernamespace", "entity"})
    EXPECT_THROW(service_.LoadConditions(server_.Url(std::string("/doc/") + name)),
                 sys::FormatException)
        << name;
  EXPECT_THROW(service_.LoadConditions(server_.Url("/doc/missing")), fdn::HttpError);
}

TEST_F(ConditionsFeedTest, AFeedPastItsByteLimitFailsAsItArrives) {
  // A feed that reads, padded with spaces up to the limit and one byte past it.
  const std::string feed = ConditionsDocument("90");
  // The padding brings the document to exactly the limit. XML allows white space after the root
  // element, so it still reads. The feed must be shorter than the limit, or this unsigned
  // subtraction would wrap.
  documents_["full"] =
      feed + std::string(WeatherDataService::ConditionsByteLimit - feed.size(), ' ');
  documents_["over"] = documents_["full"] + ' ';
  EXPECT_EQ(service_.LoadConditions(server_.Url("/doc/full")).WindText, "Wind: E at 12 mph");
  // Caught by hand because the kind matters: HttpError is thrown for a 404 as well, and only
  // TooLarge shows that the byte limit stopped the download.
  try {
    service_.LoadConditions(server_.Url("/doc/over"));
    ADD_FAILURE() << "read past the limit";
  } catch (const fdn::HttpError& e) {
    EXPECT_EQ(e.GetKind(), fdn::HttpError::Kind::TooLarge);
  }
}

// Codes are matched exactly, including case, so "rain" does not find the rain picture. An unknown
// or absent code falls back to the clear picture.
TEST(WeatherDataServiceTest, ConditionCodesPickTheirImage) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"Clear", "images/weather-clear.png"},
      {"Partly Cloudy", "images/weather-partly-cloudy.png"},
      {"Cloudy", "images/weather-cloudy.png"},
      {"Overcast", "images/weather-cloudy.png"},
      {"Rain", "images/weather-rain.png"},
      {"Snow", "images/weather-snow.png"},
      {"rain", "images/weather-clear.png"},
      {"Hail", "images/weather-clear.png"},
      {std::nullopt, "images/weather-clear.png"},
  };
  const WeatherDataService service;
  for (const auto& [code, image] : cases) {
    WeatherConditions conditions;
    conditions.ConditionCode = code;
    EXPECT_EQ(service.GetConditionImage(conditions), image) << code.value_or("(absent)");
  }
}

// A forecast document of `count` days whose first high is `firstHigh` (JSON text).
std::string ForecastDocument(int count, const std::string& firstHigh) {
  // Day i has the high 70 + i as a JSON number and the low 50 + i as a JSON string, so both forms
  // are read. Only day 0 takes firstHigh, inserted as raw JSON, so a caller who wants a string
  // must include its quotes.
  static const char* weekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                   "Friday", "Saturday", "Sunday"};
  std::string days;
  for (int i = 0; i < count; ++i) {
    days += std::string(i ? "," : "") + R"({"date": {"weekday": ")" + weekdays[i % 7] +
            R"("}, "high": {"fahrenheit": )" + (i ? std::to_string(70 + i) : firstHigh) +
            R"(}, "low": {"fahrenheit": ")" + std::to_string(50 + i) +
            R"("}, "icon": "http://icons/)" + std::to_string(i) + R"(.png"})";
  }
  return R"({"forecast": {"daily": {"days": [)" + days + "]}}}";
}

// Parses the text into a JSON value first and so tests ParseForecastDays alone. The service's own
// ParseForecast takes the text itself and is tested separately below.
std::vector<ForecastDayRecord> ParseForecast(const std::string& text) {
  return WeatherDataService::ParseForecastDays(fdn::JsonValue::Parse(text));
}

// Entries past the seventh are ignored. The last one kept has index 6: Sunday, with a high of 70 +
// 6 = 76.
TEST(WeatherDataServiceTest, ForecastGivesSevenDaysFromTenEntries) {
  const auto days = ParseForecast(ForecastDocument(10, "72"));
  ASSERT_EQ(days.size(), 7u);
  ForecastDayRecord first;
  first.Weekday = "Monday";
  first.High = "72";
  first.Low = "50";
  first.IconUrl = "http://icons/0.png";
  EXPECT_EQ(days[0], first);
  EXPECT_EQ(days[6].Weekday, "Sunday");
  EXPECT_EQ(days[6].High, "76");
  EXPECT_EQ(days[6].IconUrl, "http://icons/6.png");
}

// 72.30000000001 comes out as 72.3 because neighbouring single-precision values near 72 are about
// 0.000008 apart, so both texts read as the same value. Negative zero loses its sign, and 150 and
// -150 are still inside the accepted range.
TEST(WeatherDataServiceTest, ForecastTemperaturesKeepTheNumberSent) {
  // The shortest invariant text that reads back as the same single-precision value.
  const std::pair<const char*, const char*> cases[] = {
      {"72", "72"},     {"\"72\"", "72"}, {"72.3", "72.3"},   {"28.6", "28.6"},
      {"-4.5", "-4.5"}, {"-0", "0"},      {"0.001", "0.001"}, {"72.30000000001", "72.3"},
      {"150", "150"},   {"-150", "-150"}, {"1e1", "10"},
  };
  for (const auto& [json, text] : cases)
    EXPECT_EQ(ParseForecast(ForecastDocument(7, json))[0].High, text) << json;
  // Saved and restored by hand, as there is no fixture here. EXPECT lets the test go on after a
  // mismatch, so the restoring line is still reached.
  const std::string locale = sys::Culture::CurrentName();
  sys::Culture::SetCurrent("de_DE");
  EXPECT_EQ(ParseForecast(ForecastDocument(7, "72.3"))[0].High, "72.3") << "not the locale's";
  sys::Culture::SetCurrent(locale);
}

// 1e60 is too large for single precision, 1e30 fits but is no plausible temperature, and 150.5 and
// -151 lie just past the ends of the range. Only the first day's high may go missing.
TEST(WeatherDataServiceTest, ForecastFiguresThatDoNotReadAreAbsentAlone) {
  for (const char* json :
       {"\"warm\"", "true", "null", "1e60", "1e30", "150.5", "-151", "\"NaN\""}) {
    SCOPED_TRACE(json);
    const auto days = ParseForecast(ForecastDocument(7, json));
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days[0].High, std::nullopt);
    EXPECT_EQ(days[0].Low, "50");
    EXPECT_EQ(days[0].Weekday, "Monday");
    EXPECT_EQ(days[1].High, "71");
  }
}

// A feed of 200,000 days must still give seven records, and a text that breaks off must throw
// instead of giving an empty list.
TEST(WeatherDataServiceTest, ForecastTextKeepsOnlyTheDaysRead) {
  const auto days = WeatherDataService::ParseForecast(ForecastDocument(200000, "72"));
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days[6].High, "76");
  EXPECT_THROW(WeatherDataService::ParseForecast("{\"forecast\": "), sys::FormatException);
}

// A missing "forecast" key means there is no forecast and gives an empty list. Once the key is
// there, its content has to be complete: six days or no day list throw IndexOutOfRangeException,
// and a weekday that is a number throws InvalidCastException.
TEST(WeatherDataServiceTest, ForecastWithoutItsKeyIsEmptyAndBrokenOnesThrow) {
  EXPECT_TRUE(ParseForecast(R"({"other": {}})").empty());
  EXPECT_TRUE(ParseForecast("[1, 2]").empty());
  EXPECT_THROW(ParseForecast(ForecastDocument(6, "72")), sys::IndexOutOfRangeException);
  EXPECT_THROW(ParseForecast(R"({"forecast": {"daily": {}}})"), sys::IndexOutOfRangeException);
  EXPECT_THROW(ParseForecast(R"({"forecast": {"daily": {"days": [{"date": {"weekday": 1}}]}}})"),
               sys::InvalidCastException);
}

WeatherObservation ParseObservation(const std::string& text) {
  return WeatherDataService::ParseObservation(fdn::JsonValue::Parse(text));
}

TEST(WeatherDataServiceTest, ObservationIsReadOrEmptyWithoutItsKey) {
  WeatherObservation expected;
  expected.Temperature = 68.4;
  expected.Detail1 = "45%";
  expected.Detail2 = "Ames, IA at 2:53 PM";
  expected.IconUrl = "http://icons/clear.png";
  expected.Description = "Partly Cloudy";
  const std::string document = R"({"observation": {"temperature": 68.4, "humidity": "45%",
      "station": "Ames, IA at 2:53 PM", "icon": "http://icons/clear.png",
      "description": "Partly Cloudy"}})";
  EXPECT_EQ(ParseObservation(document), expected);

  // JSON numbers are invariant text, so a comma locale reads the same temperature.
  const std::string locale = sys::Culture::CurrentName();
  sys::Culture::SetCurrent("de_DE");
  EXPECT_EQ(ParseObservation(document).Temperature, 68.4);
  sys::Culture::SetCurrent(locale);

  EXPECT_EQ(ParseObservation(R"({"forecast": {}})"), WeatherObservation{});
}

// Only the temperature may be absent. A missing text throws IndexOutOfRangeException, while a
// number in place of a text, or an array in place of the object, throws InvalidCastException.
TEST(WeatherDataServiceTest, ObservationWithMissingOrWrongTextsThrows) {
  EXPECT_THROW(ParseObservation(R"({"observation": {"temperature": 60}})"),
               sys::IndexOutOfRangeException);
  EXPECT_THROW(ParseObservation(R"({"observation": {"temperature": 60, "humidity": 1,
      "station": "s", "icon": "i", "description": "d"}})"),
               sys::InvalidCastException);
  EXPECT_THROW(ParseObservation(R"({"observation": []})"), sys::InvalidCastException);
}

// Each piece carries its own trailing comma, so the empty one leaves valid JSON with no
// temperature at all. A quoted "60" is refused here, although the forecast accepts a quoted high.
TEST(WeatherDataServiceTest, ObservationTemperatureThatDoesNotReadIsAbsentAlone) {
  for (const char* temperature :
       {R"("temperature": "60",)", R"("temperature": null,)", R"("temperature": true,)",
        R"("temperature": 1e30,)", R"("temperature": -1e300,)", R"("temperature": 150.1,)", ""}) {
    SCOPED_TRACE(temperature);
    const auto read = ParseObservation(std::string(R"({"observation": {)") + temperature +
                                       R"( "humidity": "45%",
        "station": "Ames", "icon": "i", "description": "Rain"}})");
    EXPECT_EQ(read.Temperature, std::nullopt);
    EXPECT_EQ(read.Detail1, "45%");
    EXPECT_EQ(read.Description, "Rain");
  }
}

}  // namespace

// The weather screen's pictures draw on one budget: pictures each under the limit of one picture
// are decoded only while the screen's pictures together fit, and give their pixels back as they go.
TEST(WeatherDataServiceTest, TheScreensPicturesShareOneBudget) {
  const auto& budget = WeatherDataService::ScreenPictures();
  // The budget is shared by the whole process, so the counts below hold only if nothing else has a
  // picture at this point.
  ASSERT_EQ(budget->Remaining(), WeatherDataService::ScreenPicturePixels);
  const auto png = gfx::testing::MakePng(2896, 2896);
  fdn::HostileServer server(fdn::HostileServer::Mode::Body, std::string(png.begin(), png.end()),
                            "image/png");
  std::vector<WeatherDataService::Picture> shown;
  // Each picture has 2896 x 2896 = 8,386,816 pixels. Two take 16,773,632 and a third would bring
  // the total to 25,160,448, which is past the budget. Keeping them in the vector keeps their
  // shares taken.
  for (int i = 0; i < 3; ++i)
    shown.push_back(WeatherDataService::DownloadPicture(
        server.Url("/icon.png"), WeatherDataService::RadarByteLimit, nullptr));
  EXPECT_TRUE(shown[0].Image);
  EXPECT_TRUE(shown[1].Image);
  EXPECT_FALSE(shown[2].Image) << "past the screen's budget";
  EXPECT_TRUE(shown[2].Data) << "the bytes came";
  // Destroying the pictures returns their pixels, so the budget must be back at its full size.
  shown.clear();
  EXPECT_EQ(budget->Remaining(), WeatherDataService::ScreenPicturePixels);
}
