// The maps as they open around the person: on a device without a position (every desktop) the
// weather map's selected pin, its callout and other pins in view on the phone and pad sizes, the
// pins in front of the zoomed radar picture, and the towns' names drawn as on the locations map;
// and both maps, from people near and far from the nearest location, that location's pin and its
// whole callout in view, read from the window's dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "WeatherDouble.h"
#include "WeatherFeeds.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "location/CLLocationManager.h"
#include "locations/MapController.h"
#include "map/BaseMap.h"
#include "map/MKMapView.h"
#include "pins/Callout.h"
#include "pins/LocationAnnotation.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "system/Task.h"
#include "ui/UIButton.h"
#include "ui/UIGraphics.h"
#include "ui/UIWindow.h"
#include "weather/OverlayAnnotation.h"
#include "weather/WeatherAnnotationView.h"
#include "weather/WeatherMapController.h"

namespace {

bool Inside(const CGRect& outer, const CGRect& inner) {
  constexpr double e = 1e-6;
  return inner.X() >= outer.X() - e && inner.Y() >= outer.Y() - e &&
         inner.MaxX() <= outer.MaxX() + e && inner.MaxY() <= outer.MaxY() + e;
}

// The smaller and the larger phone and the pad.
struct ScreenSize {
  double width;
  double height;
  UIUserInterfaceIdiom idiom;
};
constexpr ScreenSize kScreenSizes[] = {{320, 480, UIUserInterfaceIdiom::Phone},
                                       {320, 568, UIUserInterfaceIdiom::Phone},
                                       {768, 1024, UIUserInterfaceIdiom::Pad}};

// What the window's dump says of its map: the region, the selected annotation's point and the
// rectangle its callout shows in (the map's points).
struct MapDump {
  std::optional<MKCoordinateRegion> region;
  std::optional<CLLocationCoordinate2D> selected;
  std::optional<CGRect> callout;
};

MapDump ReadMapDump(const std::string& dump) {
  MapDump d;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;
    if (words[0] == "region" && words.size() == 6 && !d.region)
      d.region = MKCoordinateRegion{{std::stod(words[1]), std::stod(words[2])},
                                    {std::stod(words[4]), std::stod(words[5])}};
    // annotation CLASS "title" LAT LON selected
    if (words[0] == "annotation" && words.back() == "selected" && words.size() >= 5)
      d.selected = CLLocationCoordinate2D{std::stod(words[words.size() - 3]),
                                          std::stod(words[words.size() - 2])};
    double x, y, w, h;
    if (words[0] == "callout" &&
        std::sscanf(line.c_str() + line.find('('), "(%lf, %lf, %lf, %lf)", &x, &y, &w, &h) == 4)
      d.callout = CGRect{{x, y}, {w, h}};
  }
  return d;
}

// Whether the pin and its callout (`shown`) lie in the map's free part: inside its bounds, below
// what the screen's own buttons cover (`top`).
::testing::AssertionResult WholeInFreePart(const CGRect& shown, const CGRect& bounds, double top) {
  if (shown.X() >= 0 && shown.MaxX() <= bounds.Width() && shown.Y() >= top &&
      shown.MaxY() <= bounds.Height())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the pin and its callout at " << shown.X() << ", " << shown.Y() << ", " << shown.Width()
         << ", " << shown.Height() << " in " << bounds.Width() << " x " << bounds.Height()
         << " below " << top;
}

class WeatherMapInViewTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    PointWeatherFeedsAt(weather_);
    UseDeviceWithoutPosition();
  }
  void TearDown() override {
    AppTest::TearDown();
    UnsetWeatherFeeds();
    for (const char* v : {Settings::kLocationFilePathVariable, Settings::kFallbackLatitudeVariable,
                          Settings::kFallbackLongitudeVariable})
      ::unsetenv(v);
  }

  // Ends the app and its scratch folder, ready to launch another.
  void StartAfresh() {
    AppTest::TearDown();
    AppTest::SetUp();
    UseDeviceWithoutPosition();
  }
  // The menu's weather row: the screen shows and fits its region again.
  WeatherMapController& OpenWeatherMap(bool draw = true) {
    Shell().SwitchTo(SplitViewController::ScreenIndex::WeatherMap);
    Shell().ScreenChosen(SplitViewController::ScreenIndex::WeatherMap);
    Settle(draw);
    return *Shell().Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap);
  }
  // The downloads under way (radar pictures, conditions) end, and what they bring is shown;
  // without `draw`, only what the work posted did (no drawing: the map's pins are laid out when
  // a test asks).
  void Settle(bool draw = true) {
    ASSERT_TRUE(fdn::MainLoop::Main().RunUntil(
        [] { return sys::ThreadPool::Instance().Pending() == 0; }, 30));
    RunUntilIdle();
    if (!draw) return;
    Window()->renderBitmap();  // lays the pins out where the map shows them
    RunUntilIdle();
  }

  // The person at `at`: the device's position, else the fallback point (as the settings take it,
  // to six decimals).
  void PlacePerson(CLLocationCoordinate2D at, bool device) {
    loc::DevicePosition::Shared().setFix(device ? std::optional(at) : std::nullopt);
    if (device) {
      ::unsetenv(Settings::kFallbackLatitudeVariable);
      ::unsetenv(Settings::kFallbackLongitudeVariable);
    } else {
      ::setenv(Settings::kFallbackLatitudeVariable, std::to_string(at.latitude).c_str(), 1);
      ::setenv(Settings::kFallbackLongitudeVariable, std::to_string(at.longitude).c_str(), 1);
    }
  }
  // One map as the person opens it (the locations map from the top bar, the weather map from the
  // menu), its pins where drawing would lay them out, and what the window's dump says of it.
  struct OpenedMap {
    std::shared_ptr<MKMapView> map;
    double top = 0;  // what the screen's own buttons cover of the map
    MapDump dump;
  };
  OpenedMap OpenMap(bool weatherMap) {
    OpenedMap opened;
    if (weatherMap) {
      opened.map = OpenWeatherMap(false).MapView;
    } else {
      Shell().ShowLocationMap();
      Settle(false);
      auto& screen = *Shell().Screen<MapController>(SplitViewController::ScreenIndex::Map);
      opened.map = screen.MapView;
      for (const auto& button : {screen.FilterButton, screen.LocationButton})
        opened.top = std::max(opened.top,
                              button->convertRectToView(button->bounds(), opened.map.get()).MaxY());
    }
    opened.map->prepareForDisplay();
    opened.dump = ReadMapDump(Window()->dumpTree());
    return opened;
  }

  WeatherDouble weather_;
};

TEST_F(WeatherMapInViewTest, TheSelectedPinItsCalloutAndOtherPinsShowOnPhoneAndPad) {
  for (const ScreenSize& size : kScreenSizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    Launch(size.width, size.height, size.idiom);
    ASSERT_FALSE(CLLocationManager().location()) << "no device position";
    // Twice: the start-up's fit, and a visit's.
    for (int visit = 0; visit < 2; ++visit) {
      SCOPED_TRACE(visit);
      auto& screen = OpenWeatherMap();
      auto& map = *screen.MapView;
      ASSERT_TRUE(screen.SelectedAnnotation);
      EXPECT_EQ(map.centerCoordinate(), Settings::FallbackCoordinate());
      auto pin = std::dynamic_pointer_cast<WeatherAnnotationView>(
          map.viewForAnnotation(screen.SelectedAnnotation));
      ASSERT_TRUE(pin && pin->Callout && !pin->Callout->isHidden());
      const CGRect bounds = map.bounds();
      // The pin and the whole bubble of its callout.
      const CGRect content = pin->convertRectToView(pin->selectedContentRect(), &map);
      EXPECT_TRUE(Inside(bounds, content)) << content.X() << ", " << content.Y() << ", "
                                           << content.Width() << ", " << content.Height();
      EXPECT_GT(content.Height(), 80) << "the callout is part of it";
      int othersInView = 0;
      for (const auto& other : screen.Annotations) {
        auto view = map.viewForAnnotation(other);
        if (other == screen.SelectedAnnotation || !view) continue;
        othersInView += Inside(bounds, view->frame());
      }
      EXPECT_GE(othersInView, 2);
    }
    StartAfresh();
  }
}

// Around Des Moines at two degrees, with the zoomed radar picture across the map: the picture
// stands behind every pin, and the towns' names are drawn clear of the pins only.
TEST_F(WeatherMapInViewTest, NamesAreDrawnAndPinsStandInFrontOfTheRadarPicture) {
  Launch();
  auto& screen = OpenWeatherMap();
  auto& map = *screen.MapView;
  ASSERT_EQ(screen.MinimumSpan, 2);
  ASSERT_EQ(map.region().span.longitudeDelta, 2);
  ASSERT_TRUE(screen.CenterAnnotation);
  auto radar = map.viewForAnnotation(screen.CenterAnnotation);
  ASSERT_TRUE(std::dynamic_pointer_cast<OverlayAnnotationView>(radar));
  ASSERT_GE(radar->frame().Width(), map.bounds().Width()) << "a picture across the map";
  ASSERT_GE(radar->frame().Height(), map.bounds().Height());

  // Behind every pin, the selected one and those further up the screen than its centre too.
  const auto& order = radar->superview()->subviews();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), radar);
  std::vector<CGRect> pins;
  for (const auto& view : order)
    if (view != radar && !view->isHidden()) pins.push_back(view->frame());
  ASSERT_GE(pins.size(), 3u);

  // The names the map places clear of the pins, and each drawn: dark strokes in its box of the
  // map's own drawing, over the radar overlay.
  const MKMapRect visible = map.visibleMapRect();
  const CGSize size = map.bounds().size;
  const auto labels =
      map::PlaceBaseMapLabels(visible.origin.x, visible.origin.y, visible.size.width,
                              visible.size.height, size.width, size.height, pins);
  std::vector<std::string> names;
  for (const auto& label : labels) names.push_back(label.name);
  ASSERT_GE(labels.size(), 5u);
  EXPECT_NE(std::find(names.begin(), names.end(), "Des Moines"), names.end());
  gfx::Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
  UIGraphicsPushContext(&bitmap.Context());
  map.drawRect(map.bounds());
  UIGraphicsPopContext();
  for (const auto& label : labels) {
    int strokes = 0;
    for (int x = static_cast<int>(label.box.X()); x < label.box.MaxX(); ++x)
      for (int y = static_cast<int>(label.box.Y()); y < label.box.MaxY(); ++y) {
        const CGColor c = bitmap.PixelAt(x, y);
        strokes += c.red < 0.35 && c.green < 0.35;  // darker than the land and every band
      }
    EXPECT_GT(strokes, 10) << label.name;
  }
}

// Both maps from people at a distance from the one location (Ames): each map centred on the
// person with the pin and its whole callout in view (below the Filter and List buttons on the
// locations map), spans at least twice the distance each way; from a person too far for that
// within the 30-degree limit, the map moves toward the pin as little as shows it (from these
// places that still shows the person).
TEST_F(WeatherMapInViewTest, BothMapsShowTheNearestPinAndItsCalloutAroundThePerson) {
  constexpr CLLocationCoordinate2D kAmes{42.0308, -93.6319};
  // The bundle's Ames line alone, in the scratch folder of the launch to come.
  const auto useAmesAlone = [this] {
    std::ifstream bundled(std::string(FIELDAPP_TEST_BUNDLE) + "/locations.txt");
    std::ofstream out(Scratch / "ames.txt");
    for (std::string line; std::getline(bundled, line);)
      if (line.starts_with("Branch") || line.find("\tAmes Elevator\t") != std::string::npos)
        out << line << "\n";
    ::setenv(Settings::kLocationFilePathVariable, (Scratch / "ames.txt").c_str(), 1);
  };
  struct Case {
    const char* name;
    CLLocationCoordinate2D person;
    bool device;  // the device's position, else the fallback point
    bool far;     // may be beyond what the 30-degree limit holds around the person
  };
  const Case cases[] = {
      {"0.3 degrees south", {kAmes.latitude - 0.3, kAmes.longitude}, false, false},
      {"1.5 degrees south", {kAmes.latitude - 1.5, kAmes.longitude}, false, false},
      {"1.5 degrees south, the device's", {kAmes.latitude - 1.5, kAmes.longitude}, true, false},
      {"1.5 degrees north", {kAmes.latitude + 1.5, kAmes.longitude}, false, false},
      {"1.5 degrees west", {kAmes.latitude, kAmes.longitude - 1.5}, false, false},
      {"3 degrees east", {kAmes.latitude, kAmes.longitude + 3}, false, false},
      {"10 degrees south", {kAmes.latitude - 10, kAmes.longitude}, false, true},
      {"Austin, Texas", {30.2672, -97.7431}, false, true},
  };
  for (const ScreenSize& size : kScreenSizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    useAmesAlone();
    Launch(size.width, size.height, size.idiom);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      PlacePerson(c.person, c.device);
      const CLLocationCoordinate2D person{std::stod(std::to_string(c.person.latitude)),
                                          std::stod(std::to_string(c.person.longitude))};
      for (bool weatherMap : {false, true}) {
        SCOPED_TRACE(weatherMap ? "weather map" : "locations map");
        const auto [map, top, dump] = OpenMap(weatherMap);
        ASSERT_TRUE(dump.region && dump.selected && dump.callout);
        EXPECT_NEAR(dump.selected->latitude, kAmes.latitude, 1e-9);
        EXPECT_NEAR(dump.selected->longitude, kAmes.longitude, 1e-9);
        const CGRect bounds = map->bounds();
        EXPECT_TRUE(WholeInFreePart(*dump.callout, bounds, top));
        const MKCoordinateRegion& region = *dump.region;
        EXPECT_LE(region.span.latitudeDelta, 30);
        EXPECT_LE(region.span.longitudeDelta, 30);
        const bool centred = std::abs(region.center.latitude - person.latitude) < 1e-6 &&
                             std::abs(region.center.longitude - person.longitude) < 1e-6;
        if (!c.far) {
          EXPECT_TRUE(centred) << region.center.latitude << " " << region.center.longitude;
        }
        if (centred) {
          EXPECT_GE(region.span.latitudeDelta, 2 * std::abs(kAmes.latitude - person.latitude));
          EXPECT_GE(region.span.longitudeDelta, 2 * std::abs(kAmes.longitude - person.longitude));
        } else {
          EXPECT_EQ(region.span, (MKCoordinateSpan{30, 30})) << "moved only at the limit";
          const CGPoint at = map->convertCoordinateToPointToView(person, map.get());
          EXPECT_TRUE(at.x >= 0 && at.x <= bounds.Width() && at.y >= top && at.y <= bounds.Height())
              << "the person in view at " << at.x << ", " << at.y;
        }
      }
    }
    StartAfresh();
  }
}

// The bundle's locations, in file order.
std::vector<CLLocationCoordinate2D> BundledLocations() {
  std::ifstream file(std::string(FIELDAPP_TEST_BUNDLE) + "/locations.txt");
  std::vector<CLLocationCoordinate2D> positions;
  for (std::string line; std::getline(file, line);) {
    std::vector<std::string> columns;
    std::istringstream in(line);
    for (std::string column; std::getline(in, column, '\t');) columns.push_back(column);
    if (columns.size() < 13 || columns[0] == "Branch") continue;
    positions.push_back({std::stod(columns[11]), std::stod(columns[12])});
  }
  return positions;
}

CLLocationCoordinate2D NearestOf(const std::vector<CLLocationCoordinate2D>& positions,
                                 CLLocationCoordinate2D person) {
  const CLLocation from(person);
  CLLocationCoordinate2D nearest = positions.front();
  for (const auto& p : positions)
    if (from.distanceFromLocation(CLLocation(p)) < from.distanceFromLocation(CLLocation(nearest)))
      nearest = p;
  return nearest;
}

// From far places in every direction (as fallback points) and from the device's position, near
// the fallback point and far from it, with every bundled location: both maps select the location
// nearest the person, and its pin and whole callout lie in the map's free part (below the Filter
// and List buttons on the locations map), within the 30-degree limit. Where the limit holds both
// around the person the map is centred there; else it keeps the limit and stands between the
// person and the pin.
TEST_F(WeatherMapInViewTest, FromAnywhereBothMapsShowTheNearestPinAndItsWholeCallout) {
  const std::vector<CLLocationCoordinate2D> locations = BundledLocations();
  ASSERT_GE(locations.size(), 30u);
  struct Case {
    const char* name;
    CLLocationCoordinate2D person;
    bool device;   // the device's position, else the fallback point
    bool centred;  // near enough to be shown around
  };
  const Case cases[] = {
      {"Seattle", {47.6, -122.3}, false, false},
      {"Los Angeles", {34.05, -118.24}, false, false},
      {"New York", {40.71, -74.0}, false, false},
      {"Montreal", {45.50, -73.57}, false, false},
      {"Albuquerque", {35.08, -106.65}, false, false},
      {"Miami", {25.76, -80.19}, false, false},
      {"Winnipeg", {49.90, -97.14}, false, false},
      {"the device near the fallback point", {44.5, -93.0}, true, true},
      {"the device in Seattle", {47.6, -122.3}, true, false},
  };
  for (const ScreenSize& size : kScreenSizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    Launch(size.width, size.height, size.idiom);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      PlacePerson(c.person, c.device);
      // With the device's position, its nearest location is not the fallback point's: a map that
      // chose by the fallback point is seen.
      if (c.device) {
        ASSERT_NE(NearestOf(locations, c.person),
                  NearestOf(locations, Settings::FallbackCoordinate()));
      }
      const CLLocationCoordinate2D nearest = NearestOf(locations, c.person);
      for (bool weatherMap : {false, true}) {
        SCOPED_TRACE(weatherMap ? "weather map" : "locations map");
        const auto [map, top, dump] = OpenMap(weatherMap);
        ASSERT_TRUE(dump.region && dump.selected && dump.callout);
        EXPECT_NEAR(dump.selected->latitude, nearest.latitude, 1e-9);
        EXPECT_NEAR(dump.selected->longitude, nearest.longitude, 1e-9);
        EXPECT_TRUE(WholeInFreePart(*dump.callout, map->bounds(), top));
        EXPECT_GT(dump.callout->Height(), 40) << "the callout is part of it";
        const MKCoordinateRegion& region = *dump.region;
        EXPECT_LE(region.span.latitudeDelta, 30);
        EXPECT_LE(region.span.longitudeDelta, 30);
        const bool centred = std::abs(region.center.latitude - c.person.latitude) < 1e-4 &&
                             std::abs(region.center.longitude - c.person.longitude) < 1e-4;
        if (c.centred) {
          EXPECT_TRUE(centred) << region.center.latitude << " " << region.center.longitude;
        }
        if (!centred) {
          EXPECT_EQ(region.span, (MKCoordinateSpan{30, 30})) << "moved only at the limit";
          const CLLocation pin(nearest);
          EXPECT_LT(pin.distanceFromLocation(CLLocation(region.center)),
                    pin.distanceFromLocation(CLLocation(c.person)))
              << "moved toward the pin";
        }
      }
    }
    StartAfresh();
  }
}

}  // namespace
