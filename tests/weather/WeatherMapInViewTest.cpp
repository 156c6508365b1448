// The weather map as it opens on a device without a position (every desktop): the selected
// pin, its callout and other pins in view on the phone and pad sizes, the pins in front of the
// zoomed radar picture, and the towns' names drawn as on the locations map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "WeatherDouble.h"
#include "WeatherFeeds.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "location/CLLocationManager.h"
#include "map/BaseMap.h"
#include "map/MKMapView.h"
#include "pins/Callout.h"
#include "pins/LocationAnnotation.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "system/Task.h"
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
  }

  // The menu's weather row: the screen shows and fits its region again.
  WeatherMapController& OpenWeatherMap() {
    Shell().SwitchTo(SplitViewController::ScreenIndex::WeatherMap);
    Shell().ScreenChosen(SplitViewController::ScreenIndex::WeatherMap);
    Settle();
    return *Shell().Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap);
  }
  // The downloads under way (radar pictures, conditions) end, and what they bring is shown.
  void Settle() {
    ASSERT_TRUE(fdn::MainLoop::Main().RunUntil(
        [] { return sys::ThreadPool::Instance().Pending() == 0; }, 30));
    RunUntilIdle();
    Window()->renderBitmap();  // lays the pins out where the map shows them
    RunUntilIdle();
  }

  WeatherDouble weather_;
};

TEST_F(WeatherMapInViewTest, TheSelectedPinItsCalloutAndOtherPinsShowOnPhoneAndPad) {
  struct Size {
    double width;
    double height;
    UIUserInterfaceIdiom idiom;
  };
  for (const Size& size :
       {Size{320, 480, UIUserInterfaceIdiom::Phone}, Size{320, 568, UIUserInterfaceIdiom::Phone},
        Size{768, 1024, UIUserInterfaceIdiom::Pad}}) {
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
    AppTest::TearDown();
    AppTest::SetUp();
    UseDeviceWithoutPosition();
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

}  // namespace
