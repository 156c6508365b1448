#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "WeatherDouble.h"
#include "foundation/HttpClient.h"
#include "foundation/Json.h"
#include "foundation/Xml.h"
#include "system/Exceptions.h"
#include "weather/WeatherDataService.h"

namespace {

// Decoded radar picture: premultiplied ARGB pixels.
class Picture {
 public:
  // png_ and at_ are ready before the body runs, which matters because cairo calls Read during
  // this call. When decoding fails cairo returns a surface in an error state, not null, so Valid()
  // can ask for its status.
  explicit Picture(const std::string& png) : png_(png) {
    surface_ = cairo_image_surface_create_from_png_stream(&Picture::Read, this);
  }
  ~Picture() { cairo_surface_destroy(surface_); }
  bool Valid() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(surface_); }
  int Height() const { return cairo_image_surface_get_height(surface_); }
  // Rows lie stride bytes apart, which may be more than width x 4. Each pixel is a 32-bit word in
  // native byte order with alpha in its top byte. The coordinates are not checked, so they must
  // lie inside a valid picture.
  std::uint32_t At(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    std::uint32_t pixel;
    std::memcpy(&pixel, data + y * cairo_image_surface_get_stride(surface_) + x * 4, 4);
    return pixel;
  }

 private:
  static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* self = static_cast<Picture*>(closure);
    // Cairo needs exactly the length it asks for, so a short remainder is reported as an error and
    // nothing is copied. This is how a truncated or empty body ends up as an invalid picture.
    if (self->at_ + length > self->png_.size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, self->png_.data() + self->at_, length);
    self->at_ += length;
    return CAIRO_STATUS_SUCCESS;
  }
  std::string png_;
  std::size_t at_ = 0;
  cairo_surface_t* surface_ = nullptr;
};

class WeatherDoubleTest : public ::testing::Test {
 protected:
  std::string Get(const std::string& path) { return fdn::HttpClient::GetString(double_.Url(path)); }
  // Get returns error statuses as values, which lets tests compare 400, 404 and 500. A dropped
  // connection has no status and throws HttpError.
  long Status(const std::string& path) { return fdn::HttpClient::Get(double_.Url(path)).status; }

  std::string Radar(double south, double north, double west, double east, int w, int h) {
    return Get("/radar.png?south=" + std::to_string(south) + "&north=" + std::to_string(north) +
               "&west=" + std::to_string(west) + "&east=" + std::to_string(east) +
               "&width=" + std::to_string(w) + "&height=" + std::to_string(h));
  }

  WeatherDouble double_;
};

TEST_F(WeatherDoubleTest, RadarPicturesAgreeWhereTheirBoxesOverlap) {
  // One degree per pixel column in both: the second box is the first's east half.
  const Picture whole(Radar(36, 46, -100, -80, 400, 300));
  // 20 degrees over 400 columns and 10 degrees over 200 are both 0.05 degrees a column, so column
  // x here shows the same place as column 200 + x of the whole picture.
  const Picture east(Radar(36, 46, -90, -80, 200, 300));
  ASSERT_TRUE(whole.Valid());
  ASSERT_TRUE(east.Valid());
  EXPECT_EQ(whole.Width(), 400);
  int wet = 0, dry = 0, differing = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 200; ++x) {
      // The top byte is alpha: a pixel counts as wet when it is not fully transparent.
      const std::uint32_t a = whole.At(200 + x, y), b = east.At(x, y);
      (a >> 24 ? wet : dry)++;
      differing += a != b;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(wet, 100) << "the area's storms show";
  EXPECT_GT(dry, wet) << "most of the sky is clear and transparent";
  EXPECT_EQ(whole.At(0, 0), Picture(Radar(36, 46, -100, -80, 400, 300)).At(0, 0));
}

// The refused queries have south above north, a width of zero, a width of 5000, no height, and a
// decimal comma.
TEST_F(WeatherDoubleTest, RadarRejectsBadBoxesAndSizes) {
  for (const char* query : {"south=40&north=30&west=-100&east=-90&width=10&height=10",
                            "south=30&north=40&west=-100&east=-90&width=0&height=10",
                            "south=30&north=40&west=-100&east=-90&width=5000&height=10",
                            "south=30&north=40&west=-100&east=-90&width=10",
                            "south=30,5&north=40&west=-100&east=-90&width=10&height=10"})
    EXPECT_EQ(Status(std::string("/radar.png?") + query), 400) << query;
  // Fractional sizes round up.
  EXPECT_EQ(
      Picture(Get("/radar.png?south=21.6525380628&north=50.406626367301044&west=-127.62037552"
                  "387542&east=-66.5179378768&width=566.666666666667&height=266.666666666667"))
          .Width(),
      567);
}

TEST_F(WeatherDoubleTest, ServesTheDocumentsTheDataServiceReads) {
  const WeatherDataService service;
  const auto conditions = service.LoadConditions(double_.Url("/conditions/50010.xml"));
  EXPECT_TRUE(conditions.WindText && conditions.WindText->starts_with("Wind: "));
  // -40 wraps to 320 degrees, which is NW.
  EXPECT_EQ(service.LoadConditions(double_.Url("/conditions/50036.xml")).WindText->substr(0, 9),
            "Wind: NW ")
      << "-40 degrees";
  EXPECT_THROW(service.LoadConditions(double_.Url("/conditions/50129.xml")), sys::FormatException);
  EXPECT_EQ(Status("/conditions/5001.xml"), 404);

  const auto days = WeatherDataService::ParseForecastDays(
      fdn::JsonValue::Parse(Get("/forecast/IA/Iowa%20Falls.json")));
  ASSERT_EQ(days.size(), 7u);
  EXPECT_TRUE(days[0].IconUrl->starts_with(double_.Url("/icons/")));
  // The icon's address is absolute, while Get adds the double's base itself, so the base is cut
  // off first.
  EXPECT_EQ(Picture(Get(days[0].IconUrl->substr(double_.Url("").size()))).Width(), 50);
  EXPECT_THROW(
      WeatherDataService::ParseForecastDays(fdn::JsonValue::Parse(Get("/forecast/IA/Eldora.json"))),
      sys::IndexOutOfRangeException);
  // This city answers with success and an empty body, which is a different case from a failing
  // feed.
  EXPECT_EQ(Get("/forecast/IA/Grundy%20Center.json"), "");
  EXPECT_EQ(WeatherDataService::ParseForecastDays(
                fdn::JsonValue::Parse(Get("/forecast/position.json?lat=42.03&lon=-93.63")))
                .size(),
            7u);
  EXPECT_EQ(Status("/forecast/position.json?lat=42,03&lon=-93.63"), 400);

  const auto observation = WeatherDataService::ParseObservation(
      fdn::JsonValue::Parse(Get("/observation/NE/Grand%20Island.json")));
  EXPECT_TRUE(observation.Detail2 && observation.Detail2->starts_with("Grand Island, NE"));
}

// The start day is included and the end day is not: 25 to 29 February and 1 and 2 March make seven
// days. 2024 is a leap year, so index 4 is 29 February. Asking twice must give the same text.
TEST_F(WeatherDoubleTest, HistoryGivesOneDayPerDateUpToTheEnd) {
  const std::string path = "/history.xml?lat=42.03&lon=-93.63&start=2/25/2024&end=3/3/2024";
  const std::string text = Get(path);
  EXPECT_EQ(text, Get(path));
  const auto document = fdn::XmlDocument::Parse(text);
  const auto days = document.SelectSingleNode("/history")
                        ->SelectSingleNode("station")
                        ->SelectSingleNode("observations")
                        ->SelectNodes("day");
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days[4].Attribute("date"), "2024-02-29");
  const auto temperature = days[0].SelectSingleNode("temperature");
  const double high = std::stod(temperature->SelectSingleNode("high")->Text());
  const double low = std::stod(temperature->SelectSingleNode("low")->Text());
  EXPECT_GT(high, low);

  // An empty range, and one that lies ahead (a planting date after today), hold no days.
  for (const char* empty : {"start=3/3/2024&end=3/3/2024", "start=3/3/2024&end=3/1/2024"})
    EXPECT_EQ(fdn::XmlDocument::Parse(Get(std::string("/history.xml?lat=1&lon=2&") + empty))
                  .SelectNodes("//day")
                  .size(),
              0u)
        << empty;
  // Refused are a day that does not exist, a date in year-month-day form, and a range of more than
  // four years.
  for (const char* bad : {"start=2/30/2024&end=3/3/2024", "start=2024-03-01&end=3/3/2024",
                          "start=1/1/2020&end=3/3/2024"})
    EXPECT_EQ(Status(std::string("/history.xml?lat=42&lon=-93&") + bad), 400) << bad;
}

TEST_F(WeatherDoubleTest, EachFeedCanBeToldToFail) {
  // Naming a feed confines the failure to it, so the conditions still answer 200 two lines below.
  EXPECT_EQ(Get("/control?fail=500&feed=history"), "ok\n");
  EXPECT_EQ(Status("/history.xml?lat=1&lon=2&start=3/3/2024&end=3/4/2024"), 500);
  EXPECT_EQ(Status("/conditions/50010.xml"), 200);

  // With no feed named the failure reaches the icons too. /control itself must keep answering, or
  // the failure could not be switched off again.
  Get("/control?fail=drop");
  EXPECT_THROW(fdn::HttpClient::Get(double_.Url("/icons/rain.png")), fdn::HttpError);
  Get("/control?fail=none");
  EXPECT_EQ(Status("/icons/rain.png"), 200);
  EXPECT_EQ(Status("/control?fail=sometimes"), 400);
  EXPECT_EQ(Status("/control?fail=500&feed=tides"), 400);
}

TEST_F(WeatherDoubleTest, HistoryDocumentsCanComeSpoiled) {
  const std::string path = "/history.xml?lat=42&lon=-93&start=3/3/2024&end=3/5/2024";
  // Fetches the history anew on each call, so it shows the failure mode set just before. at(0)
  // throws if no day came.
  auto firstDay = [&] { return fdn::XmlDocument::Parse(Get(path)).SelectNodes("//day").at(0); };
  // In this mode the day loses its low but keeps its high, while badvalue keeps the node and
  // replaces its text.
  EXPECT_EQ(Get("/control?fail=nonode&feed=history"), "ok\n");
  EXPECT_FALSE(firstDay().SelectSingleNode("temperature/low"));
  EXPECT_TRUE(firstDay().SelectSingleNode("temperature/high"));
  Get("/control?fail=badvalue&feed=history");
  EXPECT_EQ(firstDay().SelectSingleNode("temperature/high")->Text(), "n/a");
  Get("/control?fail=none&feed=history");
  EXPECT_NE(firstDay().SelectSingleNode("temperature/high")->Text(), "n/a");
  // Only the history has documents to spoil.
  EXPECT_EQ(Status("/control?fail=nonode"), 400);
  EXPECT_EQ(Status("/control?fail=badvalue&feed=forecast"), 400);
}

}  // namespace
