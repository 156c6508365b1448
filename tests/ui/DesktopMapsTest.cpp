// The maps' callouts in the desktop window at 2x, on a desktop without a device position, as a
// person meets them straight after the bids page (under the suite's Xvfb).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "DesktopTestSupport.h"
#include "PagesDouble.h"
#include "WeatherDouble.h"
#include "data/LocationRecord.h"
#include "foundation/MainLoop.h"
#include "locations/LocationCallout.h"
#include "locations/MapController.h"
#include "map/MKMapView.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationAnnotationView.h"
#include "settings/Settings.h"
#include "shell/ListSource.h"
#include "shell/SplitViewController.h"
#include "system/Task.h"
#include "ui/NSString.h"
#include "ui/UIButton.h"
#include "ui/UIFont.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"
#include "weather/WeatherAnnotationView.h"
#include "weather/WeatherCallout.h"
#include "weather/WeatherMapController.h"

namespace {

// Pixels per point in the host window. Views, frames and text sizes are in points, while clicks
// and pixel reads on the host take pixels, so each coordinate is multiplied by this on its way to
// the window.
constexpr int kScale = 2;

class DesktopMapsTest : public DesktopFixture<AppTest> {
 protected:
  // The addresses and the missing position are put in place before Launch, so the app already
  // starts with them. The host needs the launched app's window, and Settle needs the host.
  void SetUp() override {
    AppTest::SetUp();
    for (const auto& [variable, value] : std::vector<std::pair<const char*, std::string>>{
             {Settings::kBidsPageAddressFormatVariable, pages_.BidsAddressFormat()},
             {Settings::kRadarAddressFormatVariable,
              weather_.Url("/radar.png?south={0}&north={1}&west={2}&east={3}&width={4}"
                           "&height={5}")},
             {Settings::kConditionsAddressFormatVariable, weather_.Url("/conditions/{0}.xml")}})
      ::setenv(variable, value.c_str(), 1);
    UseDeviceWithoutPosition();
    Launch();
    host_ = std::make_unique<ui::DesktopHost>(Window(), kScale);
    Settle();  // the bids page is on screen
  }
  // The base tears down first, while the variables still name the doubles. They are then unset
  // because the environment belongs to the whole process and would carry over to later tests.
  void TearDown() override {
    DesktopFixture<AppTest>::TearDown();
    for (const char* variable :
         {Settings::kBidsPageAddressFormatVariable, Settings::kRadarAddressFormatVariable,
          Settings::kConditionsAddressFormatVariable})
      ::unsetenv(variable);
  }

  // Waits for the pool first, since finished requests can change views, and then lets the host go
  // idle so that the window shows those changes. Gives up with a failure after 30 seconds.
  void Settle() {
    ASSERT_TRUE(fdn::MainLoop::Main().RunUntil(
        [] { return sys::ThreadPool::Instance().Pending() == 0; }, 30));
    host_->RunUntilIdle();
  }
  // A click at the centre of the view, as a person aims.
  void ClickOn(const UIView& view) {
    const CGPoint p = view.convertPointToView(view.bounds().Center(), nullptr);
    // A centre at point (160, 40) is clicked at pixel (320, 80).
    Click(static_cast<int>(p.x * kScale), static_cast<int>(p.y * kScale));
    Settle();
  }
  // The top bar's button with this title.
  std::shared_ptr<UIButton> TopBarButton(const std::string& title) {
    for (const auto& bar : Shell().view()->subviews()) {
      // The bar is recognised by its exact frame: full screen width, 40 points high, starting 20
      // points down. A button with the same title elsewhere in the shell is passed over.
      if (bar->frame() != CGRectMake(0, 20, Shell().ScreenWidth, 40)) continue;
      for (const auto& sub : bar->subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(sub);
            button && button->titleForState(UIControlStateNormal) == title)
          return button;
    }
    return nullptr;
  }

  // Each line of a callout's bubble, one under another from its top with `gap` between, shows
  // whole in the window: its strokes reach the end of the width it was measured at.
  void ExpectLinesShownWhole(const Callout& callout,
                             const std::vector<std::pair<std::string, CGSize>>& lines, double gap) {
    const CGRect bubble = callout.convertRectToView(callout.BubbleRect, nullptr);
    // Top of the current line in window points; it moves down by the line's height plus the gap,
    // so the lines must come in drawing order with the spacing the callout uses.
    double top = bubble.Y();
    for (const auto& [text, size] : lines) {
      // Stays -1 when a line has no ink at all, which then fails the check below for a bubble
      // inside the window.
      int rightmost = -1;
      for (int y = static_cast<int>(top) + 1; y < top + size.height - 1; ++y)
        for (int x = static_cast<int>(bubble.X()); x < bubble.X() + size.width + 2; ++x) {
          const CGColor c = host_->ShownPixelAt(x * kScale, y * kScale);
          // Dark enough in red or green counts as a stroke; blue alone does not.
          if (c.red < 0.6 || c.green < 0.6) rightmost = std::max(rightmost, x);
        }
      EXPECT_GE(rightmost, bubble.X() + size.width - 3) << "\"" << text << "\" is cut";
      top += size.height + gap;
    }
  }

  // Members, so both doubles exist before SetUp asks for their addresses and outlive TearDown.
  PagesDouble pages_;
  WeatherDouble weather_;
};

TEST_F(DesktopMapsTest, TheTopBarsLocationsButtonOpensTheCalloutWholeBelowTheButtons) {
  auto button = TopBarButton(SplitViewController::LocationsButtonTitle);
  ASSERT_TRUE(button);
  ClickOn(*button);
  auto& screen = *Shell().Screen<MapController>(SplitViewController::ScreenIndex::Map);
  ASSERT_EQ(Shell().Navigation->topViewController().get(), &screen);
  ASSERT_TRUE(screen.SelectedAnnotation);
  const auto& record = *screen.SelectedAnnotation->Location;
  auto pin = std::dynamic_pointer_cast<LocationAnnotationView>(
      screen.MapView->viewForAnnotation(screen.SelectedAnnotation));
  ASSERT_TRUE(pin && pin->Callout);
  auto callout = std::dynamic_pointer_cast<LocationCallout>(pin->Callout);
  ASSERT_TRUE(callout && !callout->isHidden());
  EXPECT_EQ(callout->PhoneText, "515-555-0100");
  ExpectLinesShownWhole(*callout,
                        {{record.Name.value_or(""), callout->NameSize},
                         {record.Address, callout->AddressSize},
                         {LocationCallout::CityLine(record), callout->CityLineSize},
                         {record.PhoneNumber, callout->PhoneSize}},
                        callout->Padding);

  // The bubble in the map, below the Filter and List buttons.
  const CGRect shown = pin->convertRectToView(callout->ShownRectInOwner(), nullptr);
  // Both rectangles are in window coordinates, so they compare directly although one starts from
  // the pin and the other from the map.
  const CGRect map = screen.MapView->convertRectToView(screen.MapView->bounds(), nullptr);
  EXPECT_GE(shown.X(), map.X());
  EXPECT_LE(shown.MaxX(), map.MaxX());
  EXPECT_LE(shown.MaxY(), map.MaxY());
  for (const auto& cover : {screen.FilterButton, screen.LocationButton})
    EXPECT_GE(shown.Y(), cover->convertRectToView(cover->bounds(), nullptr).MaxY());
}

TEST_F(DesktopMapsTest, TheWeatherCalloutOpenedStraightFromTheBidsShowsItsWholeFigures) {
  ASSERT_TRUE(TopBarButton(SplitViewController::MenuButtonTitle));
  ClickOn(*TopBarButton(SplitViewController::MenuButtonTitle));
  // Taken after the click has settled, so the views the menu brought up are among them.
  const auto shown = Window()->shownViews();
  auto row = std::find_if(shown.begin(), shown.end(), [](const auto& view) {
    return view->displayedText() == ListSource::WeatherTitle;
  });
  ASSERT_NE(row, shown.end());
  ClickOn(**row);
  auto& screen =
      *Shell().Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap);
  // No pin is clicked here: opening the screen must itself have selected an annotation.
  ASSERT_TRUE(screen.SelectedAnnotation);
  auto pin = std::dynamic_pointer_cast<WeatherAnnotationView>(
      screen.MapView->viewForAnnotation(screen.SelectedAnnotation));
  ASSERT_TRUE(pin && pin->Callout);
  auto callout = std::dynamic_pointer_cast<WeatherCallout>(pin->Callout);
  ASSERT_TRUE(callout);
  host_->RunUntilIdle();  // drawn with the conditions that came
  const auto lines = callout->CurrentLines();
  // Checked before measuring, so the widths below belong to the text with figures in it.
  ASSERT_NE(lines[2].find("Humidity: "), std::string::npos) << "the conditions came";
  std::vector<std::pair<std::string, CGSize>> measured;
  for (const auto& line : lines)
    measured.emplace_back(
        line, NSString(line).sizeWithFont(UIFont::systemFontOfSize(WeatherCallout::TextSize)));
  // Unlike the location callout, which hands over its own sizes, these are measured here in the
  // system font at the callout's text size.
  ExpectLinesShownWhole(*callout, measured, callout->Padding);
}

}  // namespace
