#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "graphics/CGContext.h"
#include "map/BaseMap.h"
#include "map/BaseMapFile.h"

namespace {

constexpr double kWorld = map::kMapWorldSize;

double MapX(double lon) {
  return (lon + 180) / 360 * kWorld;
}
double MapY(double lat) {
  double s = std::sin(lat * std::numbers::pi / 180);
  return (0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)) * kWorld;
}

// A view of width x height points centred on (lat, lon), lonSpan degrees across, with square
// pixels as a map view shows it.
struct View {
  double lat, lon, lonSpan;
  int width = 320, height = 320;

  double MapWidth() const { return lonSpan / 360 * kWorld; }
  double MapHeight() const { return MapWidth() * height / width; }
  double Left() const { return MapX(lon) - MapWidth() / 2; }
  double Top() const { return MapY(lat) - MapHeight() / 2; }
  double XOf(double lonAt) const { return (MapX(lonAt) - Left()) / MapWidth() * width; }
  double YOf(double latAt) const { return (MapY(latAt) - Top()) / MapHeight() * height; }
};

std::vector<map::BaseMapLabel> Labels(const View& v, const std::vector<CGRect>& keepClear = {}) {
  return map::PlaceBaseMapLabels(v.Left(), v.Top(), v.MapWidth(), v.MapHeight(), v.width, v.height,
                                 keepClear);
}

// As a map view draws it with nothing over it: the base map, then the names.
void Draw(gfx::Bitmap& bitmap, const View& v) {
  bitmap.Fill({1, 1, 1, 1});
  map::DrawBaseMap(bitmap.Context().Cairo(), v.Left(), v.Top(), v.MapWidth(), v.MapHeight(),
                   v.width, v.height);
  map::DrawBaseMapLabels(bitmap.Context().Cairo(), Labels(v));
}

std::vector<std::string> Names(const std::vector<map::BaseMapLabel>& labels) {
  std::vector<std::string> names;
  for (const auto& label : labels) names.push_back(label.name);
  return names;
}

// Every label lies inside the view and meets no other.
void ExpectApartAndInside(const std::vector<map::BaseMapLabel>& labels, const View& v) {
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const CGRect& box = labels[i].box;
    EXPECT_FALSE(box.IsEmpty()) << labels[i].name;
    EXPECT_TRUE(box.X() >= 0 && box.Y() >= 0 && box.MaxX() <= v.width && box.MaxY() <= v.height)
        << labels[i].name;
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      EXPECT_FALSE(box.Intersects(labels[j].box)) << labels[i].name << " / " << labels[j].name;
    }
  }
}

double Darkness(const CGColor& c) {
  return 3 - (c.red + c.green + c.blue);
}
bool Near(const CGColor& c, double r, double g, double b) {
  return std::abs(c.red - r) < 0.03 && std::abs(c.green - g) < 0.03 && std::abs(c.blue - b) < 0.03;
}
bool IsLand(const CGColor& c) {
  return Near(c, 0.949, 0.937, 0.914);
}
bool IsWater(const CGColor& c) {
  return Near(c, 0.667, 0.827, 0.875);
}
// Darker than land and purple-grey as the state lines are, blended as antialiasing leaves them.
bool IsBorder(const CGColor& c) {
  return Darkness(c) > 0.6 && c.blue > c.green && !IsWater(c) && !IsLand(c);
}
// The darkest pixel of a short column through (x, y): a one-point line may fall on either row.
CGColor DarkestAround(gfx::Bitmap& bitmap, int x, int y) {
  CGColor best = bitmap.PixelAt(x, y);
  for (int dy = -1; dy <= 1; ++dy) {
    auto c = bitmap.PixelAt(x, y + dy);
    if (Darkness(c) > Darkness(best)) best = c;
  }
  return best;
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          (name + "-" + std::to_string(::getpid()) + ".bin"))
      .string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::int32_t> Points(std::initializer_list<std::pair<double, double>> lonLats) {
  std::vector<std::int32_t> xy;
  for (auto [lon, lat] : lonLats) {
    xy.push_back(static_cast<std::int32_t>(std::lround(MapX(lon))));
    xy.push_back(static_cast<std::int32_t>(std::lround(MapY(lat))));
  }
  return xy;
}

// A small made-up map: one square of land from 95W to 85W, 38N to 46N, split by a state line
// along 42N, named "Middle" at its centre.
map::BaseMapData SmallMap() {
  map::BaseMapData data;
  for (auto layer : {map::BaseMapLayer::kLandCoarse, map::BaseMapLayer::kLandFine}) {
    data.Layer(layer).AddPath(Points({{-95, 46}, {-85, 46}, {-85, 38}, {-95, 38}}));
  }
  data.Layer(map::BaseMapLayer::kStateBorders).AddPath(Points({{-95, 42}, {-85, 42}}));
  data.places.push_back({map::BaseMapPlaceKind::kState, static_cast<std::int32_t>(MapX(-90)),
                         static_cast<std::int32_t>(MapY(40)), "Middle"});
  return data;
}

map::BaseMapPlace Town(const char* name, double lat, double lon, std::uint32_t population) {
  return {map::BaseMapPlaceKind::kTown, static_cast<std::int32_t>(std::lround(MapX(lon))),
          static_cast<std::int32_t>(std::lround(MapY(lat))), name, population};
}

// The small map with towns before its state, most populous first, as the file lists them:
// Smallville lies a fortieth of a degree north of Bigtown, so their names meet at any span that
// names both.
map::BaseMapData SmallMapWithTowns() {
  auto data = SmallMap();
  data.places.insert(data.places.begin(),
                     {Town("Bigtown", 42, -90, 120000), Town("Midtown", 43, -88, 8000),
                      Town("Hamlet", 42.3, -90.3, 1500), Town("Smallville", 42.025, -90, 1200)});
  return data;
}

class BaseMapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    map::SetBaseMapPath("");
    for (auto& p : files_) std::filesystem::remove(p);
  }
  std::string Use(const std::string& name, const std::string& bytes) {
    auto path = TempPath(name);
    WriteFile(path, bytes);
    files_.push_back(path);
    map::SetBaseMapPath(path);
    return path;
  }
  std::vector<std::string> files_;
};

// 100W to 80W: the graticule steps by 5 degrees, so 90W is a meridian, 87.5W lies between two.
const View kMidwest{42, -90, 20};

// Draws the Midwest twice, expects the graticule alone and returns what went to standard error.
std::string DrawTwiceExpectingGraticuleOnly() {
  gfx::Bitmap bitmap(kMidwest.width, kMidwest.height);
  testing::internal::CaptureStderr();
  Draw(bitmap, kMidwest);
  Draw(bitmap, kMidwest);
  auto err = testing::internal::GetCapturedStderr();
  int meridian = static_cast<int>(std::floor(kMidwest.XOf(-90)));
  int between = static_cast<int>(kMidwest.XOf(-87.5));
  EXPECT_GT(Darkness(bitmap.PixelAt(meridian, 10)), 0.05);
  EXPECT_TRUE(Near(bitmap.PixelAt(between, 10), 1, 1, 1));  // nothing but the view's own white
  return err;
}

TEST_F(BaseMapTest, DrawsLandBordersAndNamesWhereTheFileSaysTheyAre) {
  Use("small", map::EncodeBaseMap(SmallMap()));
  gfx::Bitmap bitmap(kMidwest.width, kMidwest.height);
  Draw(bitmap, kMidwest);
  EXPECT_TRUE(IsLand(bitmap.PixelAt(kMidwest.XOf(-92), kMidwest.YOf(44))));
  EXPECT_TRUE(IsWater(bitmap.PixelAt(kMidwest.XOf(-97), kMidwest.YOf(44))));
  EXPECT_TRUE(IsWater(bitmap.PixelAt(kMidwest.XOf(-92), kMidwest.YOf(47))));
  int line = static_cast<int>(std::lround(kMidwest.YOf(42)));
  int x = static_cast<int>(kMidwest.XOf(-92.3));
  EXPECT_TRUE(IsBorder(DarkestAround(bitmap, x, line)));
  EXPECT_FALSE(IsBorder(DarkestAround(bitmap, x, line - 6)));
  EXPECT_FALSE(IsBorder(DarkestAround(bitmap, x, line + 6)));
  // The name sits at its place: some dark text pixels around the centre of 40N, 90W.
  int cx = static_cast<int>(kMidwest.XOf(-90)), cy = static_cast<int>(kMidwest.YOf(40));
  int textPixels = 0;
  for (int dx = -15; dx <= 15; ++dx) {
    for (int dy = -5; dy <= 5; ++dy) textPixels += Darkness(bitmap.PixelAt(cx + dx, cy + dy)) > 1;
  }
  EXPECT_GT(textPixels, 5);
}

TEST_F(BaseMapTest, DrawsTheWorldCopyPastTheAntimeridian) {
  Use("small", map::EncodeBaseMap(SmallMap()));
  // A view whose left edge lies west of 180W: the land at 90W shows in the next world copy.
  View v{42, -90, 20};
  gfx::Bitmap bitmap(v.width, v.height);
  bitmap.Fill({1, 1, 1, 1});
  map::DrawBaseMap(bitmap.Context().Cairo(), v.Left() - kWorld, v.Top(), v.MapWidth(),
                   v.MapHeight(), v.width, v.height);
  EXPECT_TRUE(IsLand(bitmap.PixelAt(v.XOf(-92), v.YOf(44))));
}

TEST_F(BaseMapTest, WithoutDataDrawsTheGraticuleAloneAndSaysSoOnce) {
  map::SetBaseMapPath(TempPath("absent"));
  auto err = DrawTwiceExpectingGraticuleOnly();
  EXPECT_NE(err.find("graticule alone"), std::string::npos) << err;
  EXPECT_EQ(err.find("graticule alone"), err.rfind("graticule alone")) << err;
}

TEST_F(BaseMapTest, CorruptFileDrawsTheGraticuleAndOneMessage) {
  auto good = map::EncodeBaseMap(SmallMap());
  auto offWorld = good;
  // The first land point's x (after magic, layer count, path and point counts, one path header).
  std::int32_t negative = -5;
  std::memcpy(offWorld.data() + 8 + 4 + 8 + 20, &negative, 4);
  auto hugeCount = good;
  std::uint32_t huge = 0x7fffffff;
  std::memcpy(hugeCount.data() + 8 + 4, &huge, 4);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a base map", "GIF89a and then some bytes that are no map at all"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"trailing bytes", good + "x"},
      {"point off the world", offWorld},
      {"count past the end", hugeCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(map::DecodeBaseMap(c.bytes), std::runtime_error);
    Use("corrupt", c.bytes);
    auto err = DrawTwiceExpectingGraticuleOnly();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(BaseMapFileTest, RoundTripKeepsPathsAndPlaces) {
  auto data = SmallMapWithTowns();
  auto back = map::DecodeBaseMap(map::EncodeBaseMap(data));
  for (std::size_t i = 0; i < map::kBaseMapLayerCount; ++i) {
    EXPECT_EQ(back.layers[i].points, data.layers[i].points);
    ASSERT_EQ(back.layers[i].paths.size(), data.layers[i].paths.size());
  }
  const auto& land = back.Layer(map::BaseMapLayer::kLandFine).paths.at(0);
  EXPECT_EQ(land.count, 4u);
  EXPECT_EQ(land.minX, static_cast<std::int32_t>(std::lround(MapX(-95))));
  EXPECT_EQ(land.maxY, static_cast<std::int32_t>(std::lround(MapY(38))));
  ASSERT_EQ(back.places.size(), 5u);
  EXPECT_EQ(back.places[0].name, "Bigtown");
  EXPECT_EQ(back.places[0].kind, map::BaseMapPlaceKind::kTown);
  EXPECT_EQ(back.places[0].population, 120000u);
  EXPECT_EQ(back.places[0].x, data.places[0].x);
  EXPECT_EQ(back.places[4].name, "Middle");
  EXPECT_EQ(back.places[4].kind, map::BaseMapPlaceKind::kState);
  // A kind the reader does not know is a broken file, not a place.
  auto bytes = map::EncodeBaseMap(data);
  auto unknownKind = bytes;
  unknownKind[bytes.rfind("Smallville") - 2 - 4 - 8 - 1] = 7;
  EXPECT_THROW(map::DecodeBaseMap(unknownKind), std::runtime_error);
}

TEST_F(BaseMapTest, NamesMoreTownsAsTheMapZoomsInAndNeverTwoInOnePlace) {
  Use("towns", map::EncodeBaseMap(SmallMapWithTowns()));
  struct Case {
    const char* name;
    View view;
    std::vector<std::string> named;
  } cases[] = {
      // Wide: the state and the city only; Midtown is too small for this span.
      {"region", {42, -90, 20}, {"Bigtown", "Middle"}},
      {"a few counties", {42.5, -89, 5}, {"Bigtown", "Midtown"}},
      // Close: the smallest towns too, but Smallville's name would lie on Bigtown's.
      {"close", {42.1, -90.1, 1.2}, {"Bigtown", "Hamlet"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto labels = Labels(c.view);
    EXPECT_EQ(Names(labels), c.named);
    ExpectApartAndInside(labels, c.view);
  }
  // A pin just under Bigtown: its name gives way, and Smallville's, above it, finds room.
  View close{42.1, -90.1, 1.2};
  CGRect pin{{close.XOf(-90) - 10, close.YOf(42) - 2}, {20, 20}};
  auto labels = Labels(close, {pin});
  EXPECT_EQ(Names(labels), (std::vector<std::string>{"Hamlet", "Smallville"}));
  for (const auto& label : labels) EXPECT_FALSE(label.box.Intersects(pin)) << label.name;
}

}  // namespace

#ifdef FIELDAPP_BASEMAP_FILE
// The real atlases put the straight Iowa–Minnesota line at 43.5N: a border-coloured pixel there
// along the line, and land, not border, a few points north and south of it.
TEST_F(BaseMapTest, AtlasPutsTheIowaMinnesotaLineAt43Point5North) {
  map::SetBaseMapPath(FIELDAPP_BASEMAP_FILE);
  View v{43.5, -94.5, 8, 320, 498};
  gfx::Bitmap bitmap(v.width, v.height);
  testing::internal::CaptureStderr();
  Draw(bitmap, v);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  int line = static_cast<int>(std::lround(v.YOf(43.5)));
  for (double lon : {-95.8, -94.9, -93.6, -92.4}) {
    SCOPED_TRACE(lon);
    int x = static_cast<int>(v.XOf(lon));
    EXPECT_TRUE(IsBorder(DarkestAround(bitmap, x, line)));
    EXPECT_TRUE(IsLand(bitmap.PixelAt(x, line - 8)));
    EXPECT_TRUE(IsLand(bitmap.PixelAt(x, line + 8)));
  }
}

// Lake Michigan in the sea's colour, not the land's, from a view of the lakes to a view of a
// few towns on its shore; and Lake Superior at the continent's scale.
TEST_F(BaseMapTest, AtlasDrawsTheGreatLakesAsWater) {
  map::SetBaseMapPath(FIELDAPP_BASEMAP_FILE);
  struct Case {
    View view;
    double lat, lon;
  } cases[] = {
      {{43.5, -87, 8, 320, 498}, 43, -87},         {{43.5, -87, 8, 320, 498}, 44.5, -86.9},
      {{42.6, -87.3, 1, 320, 498}, 42.37, -87.13}, {{43, -88, 3}, 41.93, -87.13},
      {{40, -95, 60, 320, 498}, 47.5, -88},  // Lake Superior, coarse outlines
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon << " at " << c.view.lonSpan);
    gfx::Bitmap bitmap(c.view.width, c.view.height);
    Draw(bitmap, c.view);
    auto pixel = bitmap.PixelAt(c.view.XOf(c.lon), c.view.YOf(c.lat));
    EXPECT_TRUE(IsWater(pixel)) << pixel.red << " " << pixel.green << " " << pixel.blue;
  }
}

// Around Ames at a 1-degree span, as a person picking a field sees it: several towns named,
// Ames among them, no two names overlapping. At a 20-degree span only cities are named.
TEST_F(BaseMapTest, AtlasNamesSeveralTownsAroundAmesApart) {
  map::SetBaseMapPath(FIELDAPP_BASEMAP_FILE);
  View ames{42.03, -93.63, 1, 320, 498};
  auto labels = Labels(ames);
  auto names = Names(labels);
  EXPECT_GE(labels.size(), 6u) << testing::PrintToString(names);
  for (const char* town : {"Ames", "Boone", "Nevada", "Story City"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), town), names.end()) << town;
  }
  ExpectApartAndInside(labels, ames);
  View midwest{42, -92, 20, 320, 498};
  auto wide = Labels(midwest);
  auto wideNames = Names(wide);
  SCOPED_TRACE(testing::PrintToString(wideNames));
  ExpectApartAndInside(wide, midwest);
  for (const char* city : {"Chicago", "Minneapolis", "St. Louis", "Omaha"}) {
    EXPECT_NE(std::find(wideNames.begin(), wideNames.end(), city), wideNames.end()) << city;
  }
  EXPECT_EQ(std::find(wideNames.begin(), wideNames.end(), "Ames"), wideNames.end());
}
#endif
