// The callout that opens by itself on the locations map, on a device without a position, as the
// window shows it: whether the map is the first screen reached after the bids page or comes
// after Contact, every line is drawn whole and the bubble lies below the Filter and List
// buttons, inside the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "AppFixture.h"
#include "PagesDouble.h"
#include "data/LocationRecord.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "locations/LocationCallout.h"
#include "locations/MapController.h"
#include "map/MKMapView.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationAnnotationView.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "system/Task.h"
#include "ui/UIButton.h"
#include "ui/UIWindow.h"

namespace {

class FirstCalloutTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ::setenv(Settings::kBidsPageAddressFormatVariable, pages_.BidsAddressFormat().c_str(), 1);
    UseDeviceWithoutPosition();
    Launch();
    Show();  // the bids page, as the window shows it at start
  }
  void TearDown() override {
    ::unsetenv(Settings::kBidsPageAddressFormatVariable);
    AppTest::TearDown();
  }

  // What the window shows once the work under way (page fetches) is done.
  std::unique_ptr<gfx::Bitmap> Show() {
    EXPECT_TRUE(fdn::MainLoop::Main().RunUntil(
        [] { return sys::ThreadPool::Instance().Pending() == 0; }, 30));
    RunUntilIdle();
    // Drawn once as the window would, then again once what that set off (the map revealing
    // the selected pin's callout) is done.
    Window()->renderBitmap();
    RunUntilIdle();
    return Window()->renderBitmap();
  }

  // The map's own callout: its lines are the nearest location's fields, each drawn whole (its
  // strokes reach the end of its measured width), and its bubble below the buttons in the map.
  void ExpectTheCalloutWholeAndClearOfTheButtons() {
    Shell().ShowLocationMap();
    auto shown = Show();
    auto& map = *Shell().Screen<MapController>(SplitViewController::ScreenIndex::Map);
    ASSERT_TRUE(map.SelectedAnnotation);
    const auto& record = *map.SelectedAnnotation->Location;
    EXPECT_EQ(record.Address, "100 Elevator Rd, PO Box 100");
    auto pin = std::dynamic_pointer_cast<LocationAnnotationView>(
        map.MapView->viewForAnnotation(map.SelectedAnnotation));
    ASSERT_TRUE(pin && pin->Callout && !pin->Callout->isHidden());
    auto callout = std::dynamic_pointer_cast<LocationCallout>(pin->Callout);
    ASSERT_TRUE(callout);

    struct Line {
      std::string text;
      CGSize size;
    };
    const Line lines[] = {{record.Name.value_or(""), callout->NameSize},
                          {record.Address, callout->AddressSize},
                          {LocationCallout::CityLine(record), callout->CityLineSize},
                          {record.PhoneNumber, callout->PhoneSize}};
    EXPECT_EQ(callout->AddressText, lines[1].text);
    EXPECT_EQ(callout->CityLineText, "Ames, IA, 50010");
    EXPECT_EQ(callout->PhoneText, "515-555-0100");
    // Line by line down the bubble, as it is drawn.
    const CGRect bubble = callout->convertRectToView(callout->BubbleRect, nullptr);
    double y = bubble.Y();
    for (const auto& line : lines) {
      SCOPED_TRACE(line.text);
      int rightmost = -1;
      for (int py = static_cast<int>(y) + 1; py < y + line.size.height - 1; ++py)
        for (int px = static_cast<int>(bubble.X()); px < bubble.X() + line.size.width + 2; ++px) {
          const CGColor c = shown->PixelAt(px, py);
          if (c.red < 0.6 || c.green < 0.6) rightmost = std::max(rightmost, px);
        }
      EXPECT_GE(rightmost, bubble.X() + line.size.width - 3) << "its end is cut";
      y += line.size.height + callout->Padding;
    }

    // The bubble, outline and arrow, in the map and below both buttons.
    const CGRect inMap = pin->convertRectToView(callout->ShownRectInOwner(), map.MapView.get());
    const CGRect mapBounds = map.MapView->bounds();
    EXPECT_GE(inMap.X(), 0);
    EXPECT_LE(inMap.MaxX(), mapBounds.Width());
    EXPECT_LE(inMap.MaxY(), mapBounds.Height());
    for (const auto& button : {map.FilterButton, map.LocationButton}) {
      const CGRect covered = button->convertRectToView(button->bounds(), map.MapView.get());
      EXPECT_GE(inMap.Y(), covered.MaxY())
          << button->titleForState(UIControlStateNormal).value_or("");
    }
  }

  PagesDouble pages_;
};

TEST_F(FirstCalloutTest, LocationsFirst) {
  ExpectTheCalloutWholeAndClearOfTheButtons();
}

TEST_F(FirstCalloutTest, LocationsAfterContact) {
  Shell().SwitchTo(SplitViewController::ScreenIndex::StoryboardScreen);
  Show();
  ExpectTheCalloutWholeAndClearOfTheButtons();
}

}  // namespace
