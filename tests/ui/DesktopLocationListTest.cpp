// The location list in the desktop window: its rows' telephone numbers under a person's clicks
// (under the suite's Xvfb).
#include <gtest/gtest.h>

#include <string>

#include "AppFixture.h"
#include "DesktopTestSupport.h"
#include "data/LocationRecord.h"
#include "locations/LocationSidebarSource.h"
#include "locations/MapController.h"
#include "shell/SplitViewController.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITableViewController.h"
#include "ui/UIWindow.h"

namespace {

// The app in the window as it starts; the bids page it fetches plays no part here.
class DesktopLocationListTest : public DesktopFixture<AppTest> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Launch();
    host_ = std::make_unique<ui::DesktopHost>(Window(), 1);
    host_->RunUntilIdle();
  }

  void ClickAt(CGPoint p) { Click(static_cast<int>(p.x), static_cast<int>(p.y)); }

  MapController& Map() {
    return *Shell().Screen<MapController>(SplitViewController::ScreenIndex::Map);
  }
  std::shared_ptr<UITableView> List() {
    return std::dynamic_pointer_cast<UITableView>(Map().LocationPanel->view());
  }
  // Where a person clicks a row's number: on its text, a little in from its left end.
  CGPoint NumberOf(long row) {
    auto cell =
        std::dynamic_pointer_cast<LocationsListCell>(List()->cellForRowAtIndexPath({0, row}));
    if (!cell || !cell->PhoneLabel) {
      ADD_FAILURE() << "row " << row << " is not in view";
      return {};
    }
    const CGRect label = cell->PhoneLabel->bounds();
    return cell->PhoneLabel->convertPointToView({12, label.Height() / 2}, nullptr);
  }
  // Clicks the row's number; the one alert it brings must name the row's number. Dismissed.
  void ExpectClickOnNumberAlerts(long row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const auto source = std::dynamic_pointer_cast<LocationSidebarSource>(List()->dataSource());
    ASSERT_TRUE(source && source->Locations);
    const std::string number = (*source->Locations)[static_cast<size_t>(row)]->PhoneNumber;
    ASSERT_FALSE(number.empty());
    ClickAt(NumberOf(row));
    const auto& alerts = UIApplication::sharedApplication().visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0]->message().find(number), std::string::npos) << alerts[0]->message();
    Key(SDLK_ESCAPE);
    EXPECT_TRUE(alerts.empty());
  }
  // Wheels over the list until the row shows whole (down for a later row, up for an earlier).
  void WheelUntilShown(long row) {
    const CGRect panel = List()->convertRectToView(List()->bounds(), nullptr);
    const int x = static_cast<int>(panel.Center().x), y = static_cast<int>(panel.Center().y);
    for (int i = 0; i < 400; ++i) {
      const CGRect rect = List()->rectForRowAtIndexPath({0, row});
      const CGRect shown = List()->bounds();
      if (rect.Y() >= shown.Y() && rect.MaxY() <= shown.MaxY()) return;
      const double before = shown.Y();
      // Far off, the wheel spun as a person spins it, many notches at once; near, a notch at a
      // time so as not to run past the row.
      const double away = rect.Y() < shown.Y() ? shown.Y() - rect.Y() : rect.MaxY() - shown.MaxY();
      const int notches = away > shown.Height() ? 10 : 1;
      Wheel(x, y, (rect.Y() < shown.Y() ? 1 : -1) * notches, false);
      host_->RunFor(0.5);
      if (List()->bounds().Y() == before && i > 20) break;
    }
    ADD_FAILURE() << "the wheel did not bring row " << row << " into view";
  }
};

TEST_F(DesktopLocationListTest, EveryRowsNumberAnswersAClickBeforeAndAfterTheListScrolls) {
  Shell().ShowLocationMap();
  host_->RunUntilIdle();
  ClickAt(
      Map().LocationButton->convertPointToView(Map().LocationButton->bounds().Center(), nullptr));
  host_->RunUntilIdle();
  ASSERT_TRUE(Map().LocationPanelOpen);
  ASSERT_GT(List()->numberOfRowsInSection(0), 8);

  // Straight after opening: the second row's number, then the fifth's once wheeled into view.
  ExpectClickOnNumberAlerts(1);
  // On the row's name, above its number: the row is touched, no call is offered.
  auto cell = List()->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell);
  ClickAt(cell->convertPointToView({20, 5}, nullptr));
  EXPECT_TRUE(UIApplication::sharedApplication().visibleAlerts().empty());
  WheelUntilShown(4);
  ExpectClickOnNumberAlerts(4);
  // Scrolled to the end and back: the same rows answer again, and the first.
  WheelUntilShown(List()->numberOfRowsInSection(0) - 1);
  WheelUntilShown(0);
  ExpectClickOnNumberAlerts(1);
  ExpectClickOnNumberAlerts(0);
  WheelUntilShown(4);
  ExpectClickOnNumberAlerts(4);
}

}  // namespace
