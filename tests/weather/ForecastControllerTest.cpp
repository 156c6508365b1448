// The forecast panel: its layout, the forecast days and the observation it shows, the no-data
// state and the second detail's line break.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "LabelText.h"
#include "PlatformTest.h"
#include "WeatherDouble.h"
#include "data/LocationStore.h"
#include "foundation/MainLoop.h"
#include "foundation/testsupport/HostileServer.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "graphics/TextRenderer.h"
#include "graphics/testsupport/PngFixtures.h"
#include "map/MKMapView.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "ui/NSBundle.h"
#include "ui/NSString.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "weather/ForecastController.h"
#include "weather/WeatherDataService.h"
#include "weather/WeatherMapController.h"

namespace {

// Fixture for the panel tests: it loads one real ForecastController against the test bundle, with
// WeatherDouble supplying the icon addresses. A test writes ForecastDays, Location and Observation
// straight into the panel, calls Update(), and then reads the labels and image views. Nothing in
// the panel changes on assignment alone, so each new set of values needs another Update() before
// its results are checked.
class ForecastControllerTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The bundle path is set before the panel is built and its view loaded, so whatever the panel
    // takes from the main bundle comes from the test bundle.
    NSBundle::setMainBundlePath(FIELDAPP_TEST_BUNDLE);
    panel = std::make_shared<ForecastController>();
    panel->view();  // loads: the layout is built for the screen's 320 x 568
  }
  void TearDown() override {
    // The order matters: the icon requests are cancelled first, then the loop is drained while the
    // panel still exists, and only then is the panel released. Work already queued for the panel
    // thus runs before it goes, and none is left for the next test.
    panel->CancelIcons();
    fdn::MainLoop::Main().RunUntilIdle();
    panel.reset();
    PlatformTest::TearDown();
  }

  // Seven days named as given, each with its own high and low and the double's clear icon.
  std::vector<ForecastDayRecord> Days(const std::vector<std::string>& names) {
    // Entry i gets high 70 + i and low 50 + i, so entry 1 reads 71 and 51. Since the numbers
    // differ between entries, a view that shows the wrong day is caught by its temperatures even
    // when the names repeat.
    std::vector<ForecastDayRecord> days;
    for (std::size_t i = 0; i < names.size(); ++i)
      days.push_back({names[i], std::to_string(70 + i), std::to_string(50 + i),
                      double_.Url("/icons/clear.png")});
    return days;
  }

  // Fills the panel and lets its icon downloads come in.
  void Update() {
    // UpdateForecast writes the texts at once but the icons arrive through the main loop, so image
    // checks are valid only after the loop has gone idle. Tests against a server that never
    // answers call UpdateForecast directly instead.
    panel->UpdateForecast();
    fdn::MainLoop::Main().RunUntilIdle();
  }

  std::shared_ptr<ForecastController> panel;
  WeatherDouble double_;
};

// Returns the weekday caption of a strip view. The index counts views, not forecast entries: view
// 0 shows entry 1. There is no range check, so the day must be below DayViews.size().
std::string Caption(const ForecastController& panel, std::size_t day) {
  return panel.DayViews[day]->DayLabel->text();
}

TEST_F(ForecastControllerTest, LayoutStripsSixDaysGreyFirstAcrossTheWidth) {
  const CGRect panelFrame = panel->view()->frame();
  // The expected positions below are worked out from this size, so the test stops here if the view
  // was loaded at another one.
  ASSERT_EQ(panelFrame.size, (CGSize{320, 568}));
  const UIColor grey = UIColor::colorWithRed(0.95, 0.95, 0.95, 1);
  // An assertion rather than an expectation, because the loop indexes six views.
  ASSERT_EQ(panel->DayViews.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& day = *panel->DayViews[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(day.superview(), panel->view());
    // The multiplication comes before the division, as in 5 * 320 / 6 = 266.67 for the last view.
    // Each column is 53.33 wide and the sixth ends at 320.
    EXPECT_DOUBLE_EQ(day.frame().origin.x, static_cast<double>(i) * 320 / 6);
    // The factor is the float 0.55f widened to double, which is slightly more than 0.55.
    // EXPECT_DOUBLE_EQ allows only four units in the last place, so writing the double 0.55 here
    // would fail.
    EXPECT_DOUBLE_EQ(day.frame().origin.y, 568 * static_cast<double>(0.55f));
    EXPECT_DOUBLE_EQ(day.frame().size.width, 320.0 / 6);
    // Views 0, 2 and 4 are grey and 1, 3 and 5 white.
    EXPECT_EQ(day.backgroundColor(), i % 2 == 0 ? grey : UIColor::whiteColor());
    EXPECT_EQ(day.HighLabel->text(), "--");
    EXPECT_EQ(day.LowLabel->text(), "--");
    // No forecast has been set yet, so the picture and the "--" temperatures are what the layout
    // itself puts in.
    ASSERT_TRUE(day.IconView->image()) << "the placeholder picture";
    EXPECT_TRUE(day.IconView->image()->CGImage());
    // The icon is a square as wide as its column, 53.33, starting 20 below the top of the day
    // view.
    EXPECT_EQ(day.IconView->frame(), CGRectMake(0, 20, 320.0 / 6, 320.0 / 6));
  }
  // The header rows stack from y = 50; the close button lies across the top, in front.
  EXPECT_EQ(panel->LocationLabel->frame(), CGRectMake(10, 70, 300, 30));
  EXPECT_EQ(panel->DescriptionLabel->frame(), CGRectMake(160, 100, 160, 20));
  EXPECT_EQ(panel->TemperatureLabel->frame(), CGRectMake(5, 120, 320, 568.0 / 7));
  // Zero means no line limit in a UILabel.
  EXPECT_EQ(panel->Detail2Label->numberOfLines(), 0);
  EXPECT_EQ(panel->Detail2Label->lineBreakMode(), NSLineBreakMode::CharWrapping);
  // The last subview is drawn on top and is hit first by touches, so the button must stay last for
  // nothing to cover it.
  EXPECT_EQ(panel->view()->subviews().back(), panel->CloseButton);
  EXPECT_EQ(panel->CloseButton->frame(), CGRectMake(0, 0, 320, 50));
  EXPECT_EQ(panel->CloseButton->currentTitle(), "Close");
}

TEST_F(ForecastControllerTest, ShowsDaysOneToSixWithTheirOwnCaptions) {
  // Seven entries fill six views, because the strip leaves out entry 0.
  panel->ForecastDays =
      Days({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  auto place = std::make_shared<LocationRecord>();
  place->Address = "100 Elevator Rd";
  place->State = "IA";  // no city: the separator stands twice all the same
  panel->Location = place;
  panel->Observation.Temperature = 68.4;
  panel->Observation.Detail1 = "45%";
  panel->Observation.Detail2 = "Ames";
  panel->Observation.Description = "Partly Cloudy";
  panel->Observation.IconUrl = double_.Url("/icons/rain.png");
  Update();

  // The line is address, city and state joined by ", ", and an empty city is not skipped, which
  // gives the two separators in a row.
  EXPECT_EQ(panel->LocationLabel->text(), "100 Elevator Rd, , IA");
  EXPECT_EQ(panel->TemperatureLabel->text(), "68.4\u00B0F");
  EXPECT_EQ(panel->Detail1Label->text(), "45%");
  EXPECT_EQ(panel->Detail2Label->text(), "Ames");
  EXPECT_EQ(panel->DescriptionLabel->text(), "Partly Cloudy");
  ASSERT_TRUE(panel->ConditionImage->image());
  // The width is read from the decoded picture, so this holds only if the download arrived and was
  // decoded.
  EXPECT_EQ(panel->ConditionImage->image()->CGImage()->Width(), 50);

  const std::vector<std::string> captions = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Caption(*panel, i), captions[i]) << "entry 0 (Sunday) is not shown";
    // View i shows entry i + 1, whose high is 70 + (i + 1): view 0 reads 71 and view 5 reads 76.
    EXPECT_EQ(panel->DayViews[i]->HighLabel->text(), std::to_string(71 + i));
    EXPECT_EQ(panel->DayViews[i]->LowLabel->text(), std::to_string(51 + i));
    ASSERT_TRUE(panel->DayViews[i]->IconView->image());
    EXPECT_TRUE(panel->DayViews[i]->IconView->image()->CGImage());
  }

  // A name not in the table, also one differing only in case, gets no caption; an icon address
  // that gives no picture leaves the view empty.
  auto days = Days({"Sunday", "Sunday", "monday", "Funday", "Monday", "", "Saturday"});
  // Entries 2 and 3 land in views 1 and 2. The first address is well formed but yields no picture;
  // the second is not an address at all. Both must end the same way, with a null image rather than
  // the picture left from the previous update.
  days[2].IconUrl = double_.Url("/icons/hail.png");
  days[3].IconUrl = "not an address";
  panel->ForecastDays = days;
  Update();
  EXPECT_EQ(Caption(*panel, 0), "Sun");
  EXPECT_EQ(Caption(*panel, 1), "");
  EXPECT_EQ(Caption(*panel, 2), "");
  // Entry 4 is a valid "Monday" after two unknown names, which shows that a bad name blanks its
  // own caption and does not disturb the views after it.
  EXPECT_EQ(Caption(*panel, 3), "Mon");
  EXPECT_EQ(Caption(*panel, 4), "");
  EXPECT_EQ(panel->DayViews[1]->IconView->image(), nullptr);
  EXPECT_EQ(panel->DayViews[2]->IconView->image(), nullptr);
}

TEST_F(ForecastControllerTest, IconsFromASilentServerLeaveThePanelResponsive) {
  // The server takes the requests and holds back the replies, so the icon tasks stay open for as
  // long as the test needs them.
  fdn::HostileServer hostile(fdn::HostileServer::Mode::Silent);
  auto days = Days({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  for (auto& day : days) day.IconUrl = hostile.Url("/icons/clear.png");
  panel->ForecastDays = days;
  panel->Observation.IconUrl = hostile.Url("/icons/rain.png");
  // Called directly instead of through Update(), since the point is what shows while the icons are
  // still outstanding.
  panel->UpdateForecast();
  EXPECT_EQ(panel->DayViews[0]->HighLabel->text(), "71") << "the texts show at once";
  // All seven are asked for at once, not one after another.
  ASSERT_TRUE(hostile.WaitForRequests(7));
  // A marker is posted and the loop is run until the marker has been executed. This proves the
  // main loop still turns while all seven replies are held, without waiting for the icons
  // themselves.
  bool ran = false;
  fdn::MainLoop::Main().Post([&ran] { ran = true; });
  fdn::MainLoop::Main().RunPostedWorkUntil([&ran] { return ran; });
  ASSERT_EQ(panel->IconRequests.size(), 7u);
  for (const auto& request : panel->IconRequests)
    EXPECT_FALSE(request->Task()->IsCompleted()) << "the server holds the replies";

  // A new forecast drops the icons still to come.
  panel->ForecastDays =
      Days({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  // With no address the condition view must be emptied, which is checked at the end of the test.
  panel->Observation.IconUrl.reset();
  Update();
  // The count stays at seven, so the second update sent nothing more to the silent server. Its
  // icons come from the double, and the six views have their pictures even though the earlier
  // replies never came.
  EXPECT_EQ(hostile.Requests(), 7);
  for (const auto& day : panel->DayViews) EXPECT_TRUE(day->IconView->image());
  EXPECT_EQ(panel->ConditionImage->image(), nullptr);
}

// An icon past its byte limit is not held, however well it would decode: it shows as an icon that
// cannot be had.
TEST_F(ForecastControllerTest, AnIconPastItsByteLimitIsNotShown) {
  const auto icon = gfx::testing::MakePng(50, 50);
  const std::string bytes(icon.begin(), icon.end());
  // Both servers send the same valid PNG, but the second appends IconByteLimit zero bytes, so its
  // body exceeds the limit by the length of the PNG. The size alone separates the two cases.
  fdn::HostileServer fits(fdn::HostileServer::Mode::Body, bytes, "image/png");
  fdn::HostileServer heavy(fdn::HostileServer::Mode::Body,
                           bytes + std::string(WeatherDataService::IconByteLimit, '\0'),
                           "image/png");
  auto days = Days({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  for (std::size_t i = 0; i < days.size(); ++i)
    days[i].IconUrl = (i % 2 ? heavy : fits).Url("/icons/clear.png");
  panel->ForecastDays = days;
  Update();
  // The views show entries 1 to 6.
  for (std::size_t i = 0; i < panel->DayViews.size(); ++i) {
    SCOPED_TRACE(i);
    // Even entries come from the server within the limit and odd ones from the heavy one. View 0
    // shows entry 1 and stays empty, view 1 shows entry 2 and has its icon, and so on in turn.
    EXPECT_EQ(panel->DayViews[i]->IconView->image() != nullptr, (i + 1) % 2 == 0);
  }
}

TEST_F(ForecastControllerTest, NoDataStateShowsOnlyTheObservationThatCameWithIt) {
  auto nevada = std::make_shared<LocationRecord>();
  nevada->Address = "374 Railroad St";
  nevada->City = "Nevada";
  nevada->State = "IA";
  panel->Location = nevada;
  panel->ForecastDays =
      Days({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  // The values are positional: temperature, first detail, second detail, icon address,
  // description.
  panel->Observation = {72, "45%", "Nevada, IA municipal airport, observed at 4:33 PM",
                        double_.Url("/icons/rain.png"), "Rain"};
  Update();
  // The panel is first filled completely and checked, so that the empty labels later on prove a
  // clearing and not just an untouched panel.
  ASSERT_EQ(panel->TemperatureLabel->text(), "72°F");
  ASSERT_TRUE(panel->ConditionImage->image());

  // Another place's forecast failed and no observation came: nothing of Nevada's stays.
  panel->Location = std::make_shared<LocationRecord>();
  // The empty list is what puts the panel in the no-data state. The location is still a valid
  // record, though a blank one, and the message replaces its address line.
  panel->ForecastDays.clear();
  panel->Observation = {};
  Update();
  EXPECT_EQ(panel->LocationLabel->text(), "No forecast available");
  const std::vector<std::string> captions = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // The captions are Monday to Saturday here although there are no entries to take them from.
    EXPECT_EQ(Caption(*panel, i), captions[i]);
    EXPECT_EQ(panel->DayViews[i]->HighLabel->text(), "");
    EXPECT_EQ(panel->DayViews[i]->LowLabel->text(), "");
    ASSERT_TRUE(panel->DayViews[i]->IconView->image()) << "an empty picture, not none";
    // In this state the view holds an image object without a bitmap. That differs from an icon
    // that could not be fetched, where the view's image itself is null.
    EXPECT_EQ(panel->DayViews[i]->IconView->image()->CGImage(), nullptr);
  }
  for (const auto& label :
       {panel->TemperatureLabel, panel->Detail1Label, panel->Detail2Label, panel->DescriptionLabel})
    EXPECT_EQ(label->text(), "") << "not even a placeholder temperature";
  EXPECT_EQ(panel->ConditionImage->image(), nullptr);

  // An observation that came without a forecast is shown, as this place's.
  panel->Observation = {-3, "80%", "Ames, IA municipal airport, observed at 8:49 PM",
                        double_.Url("/icons/snow.png"), "Snow"};
  Update();
  // The observation does not end the no-data state: the message and the fixed captions stay, while
  // the observation's labels and icon are filled.
  EXPECT_EQ(panel->LocationLabel->text(), "No forecast available");
  EXPECT_EQ(panel->TemperatureLabel->text(), "-3°F");
  EXPECT_EQ(panel->Detail1Label->text(), "80%");
  // The line break takes the place of the space before "observed at".
  EXPECT_EQ(panel->Detail2Label->text(), "Ames, IA municipal airport,\nobserved at 8:49 PM");
  EXPECT_EQ(panel->DescriptionLabel->text(), "Snow");
  ASSERT_TRUE(panel->ConditionImage->image());
  EXPECT_TRUE(panel->ConditionImage->image()->CGImage());
  EXPECT_EQ(Caption(*panel, 0), "Mon");
}

TEST_F(ForecastControllerTest, ObservationWithoutTextsShowsEmptyLabels) {
  panel->ForecastDays =
      Days({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  // Stale text is planted so that the empty result below can only come from the update writing the
  // label.
  panel->Detail2Label->setText("old");
  Update();
  EXPECT_EQ(panel->Detail1Label->text(), "");
  EXPECT_EQ(panel->Detail2Label->text(), "");
  EXPECT_EQ(panel->DescriptionLabel->text(), "");
  // With forecast days present a missing temperature shows "--", whereas in the no-data state the
  // same label is empty.
  EXPECT_EQ(panel->TemperatureLabel->text(), "--") << "not a temperature of 0";
  EXPECT_EQ(panel->ConditionImage->image(), nullptr);
}

TEST_F(ForecastControllerTest, WideSecondDetailBreaksAroundTheFirstMatch) {
  panel->ForecastDays =
      Days({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  const std::string wide = "Grundy Center, IA municipal airport, observed at 2:53 PM, observed at";
  // Guards the premise: at 20 points the text must be wider than the 320 wide panel, or the test
  // would not cover a wide line.
  ASSERT_GT(NSString(wide).sizeWithFont(UIFont::systemFontOfSize(20)).width, 320);
  panel->Observation.Detail2 = wide;
  Update();
  // The phrase occurs twice, and only the first occurrence gets a break. The one at the end of the
  // text stays on its line.
  EXPECT_EQ(panel->Detail2Label->text(),
            "Grundy Center, IA municipal airport,\nobserved at 2:53 PM, observed at");

  // Wide without a match: the text as it came, which the label wraps; never the line of the
  // place shown before.
  const std::string unbroken = "Grundy Center, IA municipal airport, 2:53 PM, Grundy County";
  panel->Observation.Detail2 = unbroken;
  Update();
  EXPECT_EQ(panel->Detail2Label->text(), unbroken);
  EXPECT_TRUE(ShowsWholeText(*panel->Detail2Label));
}

// Runs the layout tests once for each panel size. SetUp still loads the view at 320 x 568, so a
// test must set the frame from GetParam() and call LayOut() before it measures anything.
class ForecastPanelSizeTest : public ForecastControllerTest,
                              public ::testing::WithParamInterface<CGSize> {};

TEST_P(ForecastPanelSizeTest, PlaceAndStationLinesAreShownWholeInsideThePanelAboveTheStrip) {
  // The panel as the weather map gives it its frame: the map's, below the top bar.
  panel->view()->setFrame({{0, 0}, GetParam()});
  // LayOut() follows the new frame so that the rows and the strip are placed for this size and not
  // for the one the view was loaded at.
  panel->LayOut();
  panel->ForecastDays =
      Days({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  auto place = std::make_shared<LocationRecord>();
  place->Address = "100 Elevator Rd, PO Box 100";
  place->City = "Ames";
  place->State = "IA";
  panel->Location = place;
  const double panelWidth = panel->view()->frame().size.width;
  const char* stations[] = {
      "Ames, IA",
      "Ames, IA municipal airport, observed at 8:49 PM",
      "Grundy Center, IA municipal airport, observed at 2:53 PM",
      // Wider than the label, narrower than the panel: left unbroken it would run past the edge.
      "Boone, IA municipal air, observed at 8:49",
      "Sioux Center, IA municipal airport, observed at 11:05 PM",
  };
  for (const char* station : stations) {
    SCOPED_TRACE(station);
    panel->Observation.Detail2 = station;
    Update();
    for (const auto& label : {panel->LocationLabel, panel->Detail2Label}) {
      EXPECT_TRUE(ShowsWholeText(*label))
          << label->font()->pointSize() << " points, " << label->numberOfLines() << " lines";
      EXPECT_LE(label->frame().X() + label->frame().Width(), panelWidth);
      // Nothing of it lies under the strip, which is drawn in front.
      EXPECT_LE(label->frame().Y() + label->frame().Height(), panel->DayViews.front()->frame().Y());
      // The text may shrink to fit, but not below this size.
      EXPECT_GE(label->font()->pointSize(), ForecastController::MinimumDetailFontSize);
    }
    EXPECT_EQ(panel->LocationLabel->text(), "100 Elevator Rd, PO Box 100, Ames, IA");
    // The observation time, which the break keeps whole, is in the text shown.
    const std::string text = station;
    // Without "observed" find returns npos and the smaller value, size - 4, is used: "Ames, IA"
    // gives the tail ", IA". Otherwise the tail runs from "observed" to the end, which stays in
    // one piece because the break is placed before it.
    const std::string tail = text.substr(std::min(text.find("observed"), text.size() - 4));
    EXPECT_TRUE(panel->Detail2Label->text().ends_with(tail)) << panel->Detail2Label->text();
  }
  // The temperature row, which gives up height on a short panel, still holds its text.
  panel->Observation.Temperature = -104.4;
  Update();
  const auto& temperature = *panel->TemperatureLabel;
  const CGSize shown = NSString(temperature.text()).sizeWithFont(temperature.font());
  EXPECT_LE(shown.height, temperature.frame().Height()) << temperature.font()->pointSize();
  EXPECT_LE(shown.width, temperature.frame().Width());
  EXPECT_GE(temperature.font()->pointSize(), ForecastController::MinimumDetailFontSize);

  // Too long for the label at any readable size: as many lines as it holds, the last one cut
  // with an ellipsis, none below its bottom.
  panel->Observation.Detail2 = std::string(300, 'w') + " observed at 8:49 PM";
  Update();
  const auto& label = *panel->Detail2Label;
  EXPECT_EQ(label.font()->pointSize(), ForecastController::MinimumDetailFontSize);
  // A positive count means that a line limit is in force, unlike the unlimited 0 of the normal
  // case.
  ASSERT_GT(label.numberOfLines(), 0);
  const double line =
      NSString("X").sizeWithFont(UIFont::systemFontOfSize(label.font()->pointSize())).height;
  // The permitted lines at the current font must fit in the label's height, or the last one would
  // be drawn below its bottom.
  EXPECT_LE(static_cast<double>(label.numberOfLines()) * line, label.frame().Height());

  // A short text afterwards has every line again, at the full size.
  panel->Observation.Detail2 = "Ames, IA";
  Update();
  // The limit and the small font are kept on the label itself, so an update has to undo both, or a
  // short text would inherit them from the long one.
  EXPECT_EQ(label.numberOfLines(), 0);
  EXPECT_EQ(label.font()->pointSize(), ForecastController::DetailFontSize);
}

// What the label draws is its whole text: the same pixels as the text wrapped at the label's
// width with no line limit and no ellipsis, placed as the label places it, and inside its frame.
::testing::AssertionResult DrawsWholeText(UILabel& label) {
  const CGSize room = label.bounds().size;
  const auto font = label.font()->Spec();
  gfx::TextOptions wrapped;
  wrapped.wrap = gfx::TextWrap::Word;
  wrapped.width = room.width;
  const CGSize whole = gfx::MeasureText(label.text(), font, wrapped);
  // The text is measured without a line limit first. If it cannot fit, the comparison is
  // pointless, and returning here also leaves before any graphics context has been pushed.
  if (whole.height > room.height || whole.width > room.width)
    return ::testing::AssertionFailure()
           << "\"" << label.text() << "\" takes " << whole.width << " x " << whole.height << " in "
           << room.width << " x " << room.height;
  const int width = static_cast<int>(std::ceil(room.width));
  const int height = static_cast<int>(std::ceil(room.height));
  // Both bitmaps start white and have the same size, rounded up to whole pixels, so they can
  // differ only in the text drawn into them.
  gfx::Bitmap drawn(width, height);
  gfx::Bitmap expected(width, height);
  drawn.Fill(UIColor::whiteColor().CGColor());
  expected.Fill(UIColor::whiteColor().CGColor());
  // drawRect draws into the current UIKit context, so the bitmap's context is pushed for this one
  // call and popped straight afterwards, which keeps the stack balanced.
  UIGraphicsPushContext(&drawn.Context());
  label.drawRect(label.bounds());
  UIGraphicsPopContext();
  expected.Context().SetFillColor(label.textColor().CGColor());
  // The reference text is centred vertically as the label does it: in a room 60 high, text 48 high
  // starts at y = 6. The max keeps the start from going negative.
  gfx::DrawText(expected.Context(), label.text(), font,
                {{0, std::max(0.0, (room.height - whole.height) / 2)}, whole}, wrapped);
  // The count is exact, with no tolerance, since both bitmaps are drawn with the same font, colour
  // and width. An ellipsis or a missing line shows up as differing pixels.
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (!(drawn.PixelAt(x, y) == expected.PixelAt(x, y))) ++differing;
  if (differing > 0)
    return ::testing::AssertionFailure() << "\"" << label.text() << "\" is drawn otherwise in "
                                         << differing << " pixels (cut or ellipsized)";
  return ::testing::AssertionSuccess();
}

TEST_P(ForecastPanelSizeTest, LongAddressWrapsToASecondLineBeforeItShrinksAndTheRowsBelowFit) {
  panel->view()->setFrame({{0, 0}, GetParam()});
  panel->LayOut();
  panel->ForecastDays =
      Days({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
  // The other rows are filled with long values, so the address has to compete with them for the
  // height above the strip.
  panel->Observation = {-104.4, "45%", "Sioux Center, IA municipal airport, observed at 11:05 PM",
                        std::nullopt, "Partly Cloudy"};
  // Line heights at 20 and 12 points, used below as measures of how much room a row gives its
  // text.
  const double lineAt20 = NSString("X").sizeWithFont(UIFont::systemFontOfSize(20)).height;
  const double lineAt12 = NSString("X").sizeWithFont(UIFont::systemFontOfSize(12)).height;
  struct Address {
    const char* address;
    const char* city;
    const char* state;
  };
  // The short address stands between two long ones, so its row has to return to the height of one
  // line after having grown.
  for (const Address& a : {Address{"1077 County Rd E41, PO Box 247", "Bloomington", "IL"},
                           Address{"100 Elevator Rd", "Ames", "IA"},
                           Address{"24511 Highway 30 West, PO Box 1247", "Grand Junction", "IA"}}) {
    auto place = std::make_shared<LocationRecord>();
    place->Address = a.address;
    place->City = a.city;
    place->State = a.state;
    panel->Location = place;
    Update();
    auto& location = *panel->LocationLabel;
    SCOPED_TRACE(location.text());
    // The state comes last in the line, so it is the first thing lost when the text is cut.
    ASSERT_TRUE(location.text().ends_with(std::string(", ") + a.state));
    EXPECT_TRUE(DrawsWholeText(location)) << location.font()->pointSize() << " points";
    EXPECT_GE(location.font()->pointSize(), ForecastController::MinimumDetailFontSize);
    // Smaller than the detail size only in two lines that the panel has no room to give at it.
    const bool oneLineAt20 =
        NSString(location.text()).sizeWithFont(UIFont::systemFontOfSize(20)).width <=
        location.frame().Width();
    // Three outcomes are possible: one line at full size, a smaller font in a row too low for two
    // full lines, or two lines at full size. The last needs no branch, as the general checks
    // around this one cover it.
    if (oneLineAt20) {
      EXPECT_EQ(location.font()->pointSize(), ForecastController::DetailFontSize);
      EXPECT_EQ(location.frame().Height(), ForecastController::LocationRowHeight)
          << "a short address keeps the row of one line";
    } else if (location.font()->pointSize() < ForecastController::DetailFontSize) {
      EXPECT_LT(location.frame().Height(), 2 * lineAt20);
      // The address may shrink only once the temperature is already at its smallest size and has
      // no more height to give.
      EXPECT_EQ(panel->TemperatureLabel->font()->pointSize(),
                ForecastController::MinimumDetailFontSize)
          << "the temperature row gives up its height first";
      gfx::TextOptions wrapped;
      wrapped.wrap = gfx::TextWrap::Word;
      wrapped.width = location.frame().Width();
      // One line measures about 1 line height and two measure about 2, so 1.5 separates wrapped
      // text from text that was merely made smaller.
      EXPECT_GT(gfx::MeasureText(location.text(), location.font()->Spec(), wrapped).height,
                1.5 * NSString("X").sizeWithFont(location.font()).height)
          << "wrapped, not only shrunk";
    }
    EXPECT_LE(location.frame().X() + location.frame().Width(), GetParam().width);

    // The rows below move down with it and still hold their texts above the strip.
    const double stripTop = panel->DayViews.front()->frame().Y();
    const auto& temperature = *panel->TemperatureLabel;
    // The description and the temperature are both checked against the bottom of the address row,
    // because a fixed position would overlap an address that takes two lines.
    EXPECT_GE(panel->DescriptionLabel->frame().Y(),
              location.frame().Y() + location.frame().Height());
    EXPECT_GE(temperature.frame().Y(), location.frame().Y() + location.frame().Height());
    const CGSize shown = NSString(temperature.text()).sizeWithFont(temperature.font());
    EXPECT_LE(shown.height, temperature.frame().Height()) << temperature.font()->pointSize();
    EXPECT_GE(temperature.font()->pointSize(), ForecastController::MinimumDetailFontSize);
    EXPECT_LE(temperature.frame().Y() + temperature.frame().Height(),
              panel->Detail1Label->frame().Y());
    const auto& station = *panel->Detail2Label;
    EXPECT_TRUE(ShowsWholeText(station)) << station.font()->pointSize() << " points";
    // The station text has a forced break, so its label needs at least two lines even at the
    // smallest size.
    EXPECT_GE(station.frame().Height(), 2 * lineAt12) << "two lines at the smallest size";
    EXPECT_LE(station.frame().Y() + station.frame().Height(), stripTop);
    EXPECT_GE(station.frame().Y(),
              panel->Detail1Label->frame().Y() + panel->Detail1Label->frame().Height());
  }
}

// The phones' map areas (320 x 568 and 320 x 480 less the bars) and the pad's.
INSTANTIATE_TEST_SUITE_P(PhoneAndPad, ForecastPanelSizeTest,
                         ::testing::Values(CGSize{320, 498}, CGSize{320, 410}, CGSize{768, 954}));

TEST_F(ForecastControllerTest, BreakLineCases) {
  // The break replaces the single character before the match, here the space, and the comma ahead
  // of it stays.
  EXPECT_EQ(ForecastController::BreakLine("Ames, IA, observed at 2:53 PM"),
            "Ames, IA,\nobserved at 2:53 PM");
  EXPECT_EQ(ForecastController::BreakLine("observed at 2:53 PM"), "\nobserved at 2:53 PM")
      << "a match at the first character gets the line-break text before it";
  EXPECT_EQ(ForecastController::BreakLine("Ames\u00E9observed at 1"), "Ames\nobserved at 1")
      << "the character dropped is a whole one, however many bytes it takes";
  EXPECT_EQ(ForecastController::BreakLine("\U0001F327observed at 1"), "\nobserved at 1")
      << "positions count 16-bit units: a surrogate pair before the match";
  // No match gives nullopt rather than the unchanged text, so the caller has to choose what to
  // show then.
  EXPECT_EQ(ForecastController::BreakLine("no match here"), std::nullopt);
}

TEST_F(ForecastControllerTest, TemperatureInTheCurrentLocale) {
  // At most one decimal is shown, and a whole number gets none: -3 stays "-3", not "-3.0".
  EXPECT_EQ(ForecastController::FormatTemperature(68.44), "68.4\u00B0F");
  EXPECT_EQ(ForecastController::FormatTemperature(-3), "-3\u00B0F");
  // A missing value, a NaN and an infinity all show the placeholder, so a test for presence alone
  // would not be enough.
  for (auto none : {std::optional<double>(), std::optional<double>(std::nan("")),
                    std::optional<double>(HUGE_VAL)})
    EXPECT_EQ(ForecastController::FormatTemperature(none), "--");
  // German writes the decimal separator as a comma, and the formatter follows the current culture
  // on each call.
  sys::Culture::SetCurrent("de_DE");
  EXPECT_EQ(ForecastController::FormatTemperature(68.4), "68,4\u00B0F");
}

TEST_F(ForecastControllerTest, StripShowsWholeDegreesRoundedHalfAwayFromZero) {
  // Halves move away from zero on both sides: 28.5 gives 29 and -12.5 gives -13. A value that
  // rounds to zero loses its sign, so -0.4 shows "0". The whole string has to be a finite number;
  // the trailing space in "72.3 " is enough to give the placeholder.
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"28.6", "29"}, {"28.5", "29"},   {"28.4", "28"}, {"-0.5", "-1"},       {"-0.4", "0"},
      {"72", "72"},   {"-12.5", "-13"}, {"150", "150"}, {std::nullopt, "--"}, {"warm", "--"},
      {"", "--"},     {"72.3 ", "--"},  {"nan", "--"},
  };
  for (const auto& [sent, shown] : cases)
    EXPECT_EQ(ForecastController::StripTemperature(sent), shown) << sent.value_or("(absent)");
  sys::Culture::SetCurrent("de_DE");
  // The period must still be read as a decimal point under a culture that uses the comma: -3.5
  // becomes -4.
  EXPECT_EQ(ForecastController::StripTemperature("-3.5"), "-4") << "the record's text is invariant";
}

}  // namespace

// The panel as the app lays it out over its weather map, on the phone and pad sizes.
class ForecastStripTest : public AppTest {};

TEST_F(ForecastStripTest, EveryRowAndValueFitsOnPhoneAndPadSizes) {
  struct Size {
    double width;
    double height;
    UIUserInterfaceIdiom idiom;
  };
  // A value of each width the strip may have to show, placeholders included.
  const std::vector<std::string> values = {"-150", "150", "-99.5", "104.4", "28.6", "-0.4", "7"};
  for (const Size& size :
       {Size{320, 480, UIUserInterfaceIdiom::Phone}, Size{320, 568, UIUserInterfaceIdiom::Phone},
        Size{768, 1024, UIUserInterfaceIdiom::Pad}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    Launch(size.width, size.height, size.idiom);
    // The references belong to the app just launched and are fetched again for each size, because
    // the teardown at the end of the loop ends that app.
    auto& map = *Shell()
                     .Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap)
                     ->MapView;
    auto& panel = *Shell()
                       .Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap)
                       ->ForecastPanel;
    ASSERT_EQ(panel.view()->frame().size, map.frame().size) << "laid out in the map's frame";

    std::vector<ForecastDayRecord> days(7);
    for (std::size_t i = 0; i < days.size(); ++i) {
      days[i].Weekday = "Monday";
      days[i].High = values[i % values.size()];
      days[i].Low = values[(i + 3) % values.size()];
    }
    // Entry 3 appears in view 2, where the missing low is checked for its placeholder.
    days[3].Low.reset();
    panel.ForecastDays = days;
    panel.UpdateForecast();

    const CGSize room = panel.view()->frame().size;
    for (std::size_t i = 0; i < panel.DayViews.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& day = *panel.DayViews[i];
      const CGRect f = day.frame();
      // The small tolerance absorbs rounding: the columns are sixths of the width, and the last
      // one's left edge plus its width may come out a hair over it.
      EXPECT_LE(f.origin.x + f.size.width, room.width + 1e-9);
      EXPECT_LE(f.origin.y + f.size.height, room.height + 1e-9);
      for (const auto& label : {day.DayLabel, day.HighLabel, day.LowLabel}) {
        const CGRect r = label->frame();
        SCOPED_TRACE(label->text());
        EXPECT_LE(r.origin.y + r.size.height, f.size.height + 1e-9) << "the row shows";
        const CGSize text = NSString(label->text()).sizeWithFont(label->font());
        EXPECT_LE(text.width, r.size.width) << "fits its column";
      }
      // The first check rules out the placeholder, so the second, that no decimal point is left,
      // is made on an actual number.
      EXPECT_NE(day.HighLabel->text().find_first_of("0123456789"), std::string::npos);
      EXPECT_EQ(day.HighLabel->text().find('.'), std::string::npos) << "whole degrees";
    }
    EXPECT_EQ(panel.DayViews[2]->LowLabel->text(), "--");

    // The bundle's longest address keeps its state in view, drawn whole.
    for (const LocationRecord& record : Shell().Store->GetAll())
      if (record.Name == "Bloomington Elevator")
        panel.Location = std::make_shared<LocationRecord>(record);
    ASSERT_TRUE(panel.Location);
    // The days stay as they were and only the location has changed, so the long address is laid
    // out with the strip still filled.
    panel.UpdateForecast();
    EXPECT_EQ(panel.LocationLabel->text(), "1077 County Rd E41, PO Box 247, Bloomington, IL");
    EXPECT_TRUE(DrawsWholeText(*panel.LocationLabel))
        << panel.LocationLabel->font()->pointSize() << " points";
    // Each size needs a fresh app, so the current one is torn down and the fixture set up again
    // for the next Launch. Ending on SetUp keeps the calls paired, because the framework runs its
    // own TearDown after the test body.
    AppTest::TearDown();
    AppTest::SetUp();
  }
}
