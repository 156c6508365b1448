/*
 * Runs the app on a simulated device to test the locations map, its two sliding panels and its
 * callout, and the weather map where it depends on the same import. Most tests write a location
 * file, set the position and launch, so that the start-up import fills the store; then they show
 * the map, touch its controls and compare pins, selection, region and alerts. Results are read
 * after the main loop has run idle, which the helpers for showing and touching see to. The closing
 * tests call the nearest-location and region arithmetic without launching the app.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "LocationsTestSupport.h"
#include "data/LocationLoader.h"
#include "data/LocationRecord.h"
#include "data/LocationStore.h"
#include "foundation/MainLoop.h"
#include "location/CLLocationManager.h"
#include "locations/FilterSidebar.h"
#include "locations/LocationCallout.h"
#include "locations/LocationSidebarSource.h"
#include "locations/MapController.h"
#include "map/MKMapView.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationAnnotationView.h"
#include "pins/StoreReader.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UITableView.h"
#include "ui/UITableViewController.h"
#include "ui/UIWindow.h"
#include "weather/WeatherMapController.h"

namespace {

using locations_test::Record;

// One location line: name, position and the six category columns (Category1 .. Category6).
std::string Line(const std::string& name, double lat, double lon, const std::string& categories) {
  // Fills the eleven columns before Latitude. Address2, Fax and Hours are empty, but their tabs
  // must stay, or the position and the categories would move into the wrong columns.
  std::string line = "10\tGrain\t" + name + "\t1 Main St\t\tAmes\tIA\t50010\t515-555-0100\t\t\t";
  line += std::to_string(lat) + "\t" + std::to_string(lon);
  // One column for each character: "100001" sets Category1 and Category6. Six characters are
  // needed to reach the header's 19 columns.
  for (char c : categories) line += std::string("\t") + c;
  return line;
}

const std::string kHeader =
    "Branch\tDivision\tName\tAddress1\tAddress2\tCity\tState\tZip\tPhone\tFax\tHours\t"
    "Latitude\tLongitude\tAgronomy\tFeed\tEnergy\tRetail\tOffice\tGrain";

class MapScreenTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The simulated device is shared by the whole process, so a fix, a status or a request left by
    // another test is cleared here and again in TearDown.
    loc::DevicePosition::Shared().ResetForTesting();
    UIDevice::currentDevice().setSystemVersion("8.0");
  }
  void TearDown() override {
    ::unsetenv(Settings::kLocationFilePathVariable);
    loc::DevicePosition::Shared().ResetForTesting();
    UIDevice::currentDevice().setSystemVersion("7.0");
    AppTest::TearDown();
  }

  // Starts the app with these location lines (after a header) and the device at the position.
  void LaunchWith(const std::vector<std::string>& lines,
                  CLLocationCoordinate2D position = {42.5, -93.5}) {
    const auto file = Scratch / "locations.txt";
    std::ofstream out(file);
    out << kHeader << "\n";
    for (const auto& line : lines) out << line << "\n";
    // Closed before the launch, so that the start-up import finds all lines written out.
    out.close();
    ::setenv(Settings::kLocationFilePathVariable, file.c_str(), 1);
    auto& device = loc::DevicePosition::Shared();
    // Position and permission are in place before the app starts; tests that need another state
    // change it after this helper returns.
    device.setFix(position);
    device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    Launch();
  }

  MapController& Map() {
    return *Shell().Screen<MapController>(SplitViewController::ScreenIndex::Map);
  }
  MKMapView& MapView() { return *Map().MapView; }
  void ShowMap() {
    Shell().ShowLocationMap();
    RunUntilIdle();
  }
  WeatherMapController& Weather() {
    return *Shell().Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap);
  }
  // The menu's weather row.
  void ShowWeather() {
    Shell().ScreenChosen(SplitViewController::ScreenIndex::WeatherMap);
    Shell().SwitchTo(SplitViewController::ScreenIndex::WeatherMap);
    RunUntilIdle();
  }
  // Another screen, then the map again: a new visit.
  void Revisit() {
    Shell().SwitchTo(SplitViewController::ScreenIndex::Bids);
    RunUntilIdle();
    ShowMap();
  }
  std::shared_ptr<UITableView> Table(UITableViewController& panel) {
    return std::dynamic_pointer_cast<UITableView>(panel.view());
  }
  // The names of the pins on the map, in order.
  std::vector<std::string> Pins() {
    std::vector<std::string> names;
    // Annotations of another type are passed over by the cast. The name is dereferenced unchecked,
    // so the locations used here need one.
    for (const auto& a : MapView().annotations())
      if (auto pin = std::dynamic_pointer_cast<LocationAnnotation>(a))
        names.push_back(*pin->Location->Name);
    return names;
  }
  std::vector<std::string> Selected() {
    std::vector<std::string> names;
    for (const auto& a : MapView().selectedAnnotations())
      if (auto pin = std::dynamic_pointer_cast<LocationAnnotation>(a))
        names.push_back(*pin->Location->Name);
    return names;
  }
  // Sends the action straight to the button, without a hit test through the window, so it also
  // works while an open panel lies over the button. Running the loop afterwards lets the panel
  // finish its slide.
  void Touch(const std::shared_ptr<UIButton>& button) {
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    RunUntilIdle();
  }
};

using Names = std::vector<std::string>;

TEST_F(MapScreenTest, StartUpImportsAndLaysThePanelsOffScreen) {
  LaunchWith(
      {Line("Ames", 42.0308, -93.6319, "100001"), Line("Boone", 42.0597, -93.8802, "010000")});
  // Checked before the map is shown: the import belongs to the launch, not to the first visit.
  EXPECT_EQ(Shell().Store->GetAll().size(), 2u);
  auto& map = Map();
  EXPECT_FALSE(map.LocationPanelOpen);
  EXPECT_FALSE(map.FilterPanelOpen);
  EXPECT_FALSE(map.ZoomPending);
  // The centre of that frame is 0 + 320 / 2 = 160 and 30 + 468 / 2 = 264. Hidden, the panel lies
  // one full width to the left: 160 - 320 = -160.
  EXPECT_EQ(map.LocationPanelShownCenter, (CGPoint{160, 264})) << "(0, 30, 320, 468)";
  EXPECT_EQ(map.LocationPanelHiddenCenter, (CGPoint{-160, 264}));
  EXPECT_EQ(map.FilterPanelHiddenCenter, (CGPoint{-160, 264}));

  auto list = Table(*map.LocationPanel);
  auto filter = Table(*map.FilterPanel);
  ASSERT_TRUE(list);
  ASSERT_TRUE(filter);
  EXPECT_EQ(list->center(), map.LocationPanelHiddenCenter);
  EXPECT_EQ(filter->center(), map.FilterPanelHiddenCenter);
  EXPECT_EQ(list->superview(), map.view());
  // Subviews are kept from back to front, so the last one is drawn on top.
  const auto& siblings = map.view()->subviews();
  EXPECT_EQ(siblings.back(), filter) << "the filter panel above the list panel, both above the map";
  EXPECT_EQ(*(siblings.end() - 2), list);
  // One row more than there are locations: 2 + 1 = 3, and an empty store still leaves 1.
  EXPECT_EQ(list->numberOfRowsInSection(0), 3);
  EXPECT_EQ(list->rowHeight(), LocationSidebarSource().GetRowHeight());
  // The tests below use rows 0 to 5 as the category toggles and row 7 as the one that closes the
  // panel.
  EXPECT_EQ(filter->numberOfRowsInSection(0), 8);
  EXPECT_EQ(filter->rowHeight(), 50);
  EXPECT_FALSE(Shell().MenuOpen);
}

TEST_F(MapScreenTest, PadPanelsSpanTheScreenBelowTheButtons) {
  const auto file = Scratch / "empty.txt";  // an empty location file: nothing imported
  // Opening the temporary stream creates the file, and its end closes it at once, leaving it
  // without even a header line.
  std::ofstream{file};
  ::setenv(Settings::kLocationFilePathVariable, file.c_str(), 1);
  Launch(768, 1024, UIUserInterfaceIdiom::Pad);
  EXPECT_TRUE(Shell().Store->GetAll().empty());
  auto& map = Map();
  // Here 768 / 2 = 384 across and 40 + 914 / 2 = 497 down; hidden, 384 - 768 = -384.
  EXPECT_EQ(map.LocationPanelShownCenter, (CGPoint{384, 497})) << "(0, 40, 768, 914)";
  EXPECT_EQ(map.FilterPanelHiddenCenter, (CGPoint{-384, 497}));
  EXPECT_EQ(Table(*map.FilterPanel)->frame().size, (CGSize{768, 914}));
  ShowMap();
  EXPECT_EQ(Table(*map.LocationPanel)->numberOfRowsInSection(0), 1);
}

TEST_F(MapScreenTest, ShowingTheMapZoomsSelectsTheNearestAndCentresOnTheUser) {
  // Champaign comes first in the file, so choosing the first location would fail. Boone is nearer
  // to the user in latitude (0.44 degrees against 0.47), but its longitude puts it farther away
  // than Ames, so both axes must count.
  LaunchWith({Line("Champaign", 40.1164, -88.2434, "000001"),
              Line("Ames", 42.0308, -93.6319, "100000"),
              Line("Boone", 42.0597, -93.8802, "010000")});
  ShowMap();
  EXPECT_EQ(Stack(), (std::vector<std::string>{"MapController"}));
  EXPECT_EQ(Pins(), (Names{"Champaign", "Ames", "Boone"}));
  EXPECT_EQ(Selected(), Names{"Ames"});
  auto& map = Map();
  EXPECT_EQ(map.NearestLocation->coordinate(), (CLLocationCoordinate2D{42.0308, -93.6319}));
  EXPECT_EQ(*map.SelectedAnnotation->Location->Name, "Ames");
  EXPECT_FALSE(map.ZoomPending);

  // The callout stands on the selected pin.
  auto view = std::dynamic_pointer_cast<LocationAnnotationView>(
      MapView().viewForAnnotation(map.SelectedAnnotation));
  ASSERT_TRUE(view && view->Callout);
  EXPECT_FALSE(view->Callout->isHidden());
  EXPECT_EQ(view->Callout->superview(), view);

  // Spans 0.56 and 0.74 are raised to 1, fitted to the view; the region stays on the user.
  const auto region = MapView().region();
  EXPECT_EQ(region.center, (CLLocationCoordinate2D{42.5, -93.5}));
  EXPECT_EQ(region, map.ZoomRegion);
  EXPECT_GE(region.span.latitudeDelta, 1);
  EXPECT_GE(region.span.longitudeDelta, 1);
  // Fitting to the view's shape can widen one span but not shrink either, so at least one of them
  // stays exactly 1.
  EXPECT_TRUE(region.span.latitudeDelta == 1 || region.span.longitudeDelta == 1);
  EXPECT_TRUE(MapView().showsUserLocation());

  const auto requests = loc::DevicePosition::Shared().requests();
  const std::vector<std::string> asked{"requestWhenInUseAuthorization", "startUpdatingLocation",
                                       "startUpdatingHeading", "requestAlwaysAuthorization"};
  // The four requests must follow each other directly and in this order; others may come before or
  // after them.
  EXPECT_NE(std::search(requests.begin(), requests.end(), asked.begin(), asked.end()),
            requests.end());
}

TEST_F(MapScreenTest, TouchesOnTheCalloutOpenItsAddresses) {
  LaunchWith({Line("Ames", 42.0308, -93.6319, "100000")});
  ShowMap();
  auto view = std::dynamic_pointer_cast<LocationAnnotationView>(
      MapView().viewForAnnotation(Map().SelectedAnnotation));
  ASSERT_TRUE(view && view->Callout);
  const auto& callout = *view->Callout;
  MapView().prepareForDisplay();  // the pin views placed for the region now shown
  // The callout's areas are measured from its own corner, so the origin of its frame is added to
  // reach the pin view's coordinates. Converting to a null view then gives window coordinates.
  auto inWindow = [&](const CGRect& area) {
    const CGPoint q = area.Center();
    return view->convertPointToView({q.x + callout.FrameRect.X(), q.y + callout.FrameRect.Y()},
                                    nullptr);
  };
  // Unlike the Touch helper, this goes through the window, so the callout has to be found at that
  // point.
  Window()->sendTouch(inWindow(callout.PhoneArea));
  Window()->sendTouch(inWindow(callout.DirectionsArea));
  RunUntilIdle();
  // The addresses are in the order of the touches. Spaces become plus signs, and the start address
  // is the position LaunchWith gave the device.
  EXPECT_EQ(UIApplication::sharedApplication().openedURLs(),
            (std::vector<std::string>{
                "tel:515-555-0100",
                "http://maps.apple.com/?daddr=1+Main+St+Ames+IA+50010&saddr=42.5+-93.5"}));
  EXPECT_EQ(Selected(), Names{"Ames"}) << "a touch on the callout keeps the pin selected";
}

TEST_F(MapScreenTest, BeforeSystem8NoAuthorizationIsRequested) {
  // Replaces the 8.0 from SetUp, and does so before the launch so that the app sees the older
  // version from its start.
  UIDevice::currentDevice().setSystemVersion("7.1");
  LaunchWith({Line("Ames", 42.0308, -93.6319, "100000")});
  ShowMap();
  // Looking for the shared part of the names covers both the when-in-use and the always request.
  for (const auto& request : loc::DevicePosition::Shared().requests())
    EXPECT_EQ(request.find("Authorization"), std::string::npos) << request;
  EXPECT_TRUE(MapView().showsUserLocation());
  EXPECT_EQ(Selected(), Names{"Ames"});
}

TEST_F(MapScreenTest, AuthorizationAnswersShowOrHideTheUser) {
  LaunchWith({Line("Ames", 42.0308, -93.6319, "100000")});
  ShowMap();
  auto& device = loc::DevicePosition::Shared();
  // The loop is not run between the answer and the check, so the map has to react within the call
  // that sets the status.
  device.setAuthorizationStatus(kCLAuthorizationStatusDenied);
  EXPECT_FALSE(MapView().showsUserLocation());
  device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedAlways);
  EXPECT_TRUE(MapView().showsUserLocation());
}

TEST_F(MapScreenTest, WithoutLocationServicesTheFallbackStandsForTheUser) {
  LaunchWith({Line("Ames", 42.0308, -93.6319, "100000")});
  // Switched off after the launch, so the device still has its fix and permission; the map must
  // use the fallback all the same.
  loc::DevicePosition::Shared().setServicesEnabled(false);
  ShowMap();
  EXPECT_EQ(Map().UserLocation.coordinate(), Settings::FallbackCoordinate());
  // Centred there, then panned as far as the selected pin's callout asks: the fallback stays in
  // view.
  const CGPoint user =
      MapView().convertCoordinateToPointToView(Settings::FallbackCoordinate(), &MapView());
  EXPECT_TRUE(MapView().bounds().Contains(user)) << user.x << ", " << user.y;
}

// Arriving with the nearest pin selected by the map's top edge: the map pans until the callout's
// bubble shows whole inside it.
TEST_F(MapScreenTest, ArrivingWithASelectedPinShowsItsCalloutWhole) {
  LaunchWith({Line("Ames", 42.0308, -93.6319, "100000")});
  loc::DevicePosition::Shared().setServicesEnabled(false);
  ShowMap();
  fdn::MainLoop::Main().RunUntilIdle();
  auto view = std::dynamic_pointer_cast<LocationAnnotationView>(
      MapView().viewForAnnotation(Map().SelectedAnnotation));
  ASSERT_TRUE(view && view->Callout);
  MapView().window()->dumpTree();  // lays the pins out where the map now shows them
  const CGRect bubble = view->selectedContentRect();
  const CGRect shown = view->convertRectToView(bubble, &MapView());
  const CGRect area = MapView().bounds();
  // The small tolerance allows for rounding when the rectangle is converted between views.
  EXPECT_GE(shown.X(), area.X() - 1e-6);
  EXPECT_GE(shown.Y(), area.Y() - 1e-6);
  EXPECT_LE(shown.MaxX(), area.MaxX() + 1e-6);
  EXPECT_LE(shown.MaxY(), area.MaxY() + 1e-6);
  // Without this, a content rectangle that covered just the pin would pass the four checks above.
  EXPECT_GT(bubble.Height(), view->bounds().Height()) << "the bubble is in what must show";
}

TEST_F(MapScreenTest, FilterAppliesOnlyWhenThePanelCloses) {
  LaunchWith({Line("Ames", 42.0308, -93.6319, "100000"),
              Line("Store", 42.2, -93.6, "000100"),  // Category4 alone
              Line("Boone", 42.0597, -93.8802, "010000")});
  ShowMap();
  auto& map = Map();
  auto filter = Table(*map.FilterPanel);
  auto list = Table(*map.LocationPanel);
  const auto all = Names{"Ames", "Store", "Boone"};
  EXPECT_EQ(Pins(), all);

  Touch(map.FilterButton);
  EXPECT_TRUE(map.FilterPanelOpen);
  EXPECT_EQ(filter->center(), map.FilterPanelShownCenter);
  // Row 5 switches ShowCategory4: the rows do not follow the numbers of the categories.
  filter->userSelectRow(NSIndexPath::indexPathForRow(5, 0));
  EXPECT_FALSE(map.ShowCategory4);
  EXPECT_EQ(Pins(), all) << "nothing changes while the panel is open";

  filter->userSelectRow(NSIndexPath::indexPathForRow(7, 0));  // the close row
  RunUntilIdle();
  EXPECT_FALSE(map.FilterPanelOpen);
  EXPECT_EQ(filter->center(), map.FilterPanelHiddenCenter);
  // Store has Category4 alone, so it loses its pin; the other two still have a category that is
  // switched on.
  EXPECT_EQ(Pins(), (Names{"Ames", "Boone"}));
  EXPECT_EQ(list->numberOfRowsInSection(0), 4) << "the list keeps every location";

  Touch(map.FilterButton);
  // A second tap on the same row switches the category on again, but the pins stay filtered until
  // the panel closes.
  filter->userSelectRow(NSIndexPath::indexPathForRow(5, 0));
  EXPECT_EQ(Pins(), (Names{"Ames", "Boone"}));
  Touch(map.FilterButton);  // the button closes it too
  EXPECT_FALSE(map.FilterPanelOpen);
  EXPECT_EQ(Pins(), all);
  EXPECT_EQ(list->numberOfRowsInSection(0), 4);
}

TEST_F(MapScreenTest, AllTogglesOffLeaveNoPinsAndNoSelection) {
  // Ames has all six categories, so its pin goes away when the last toggle is off; Boone has none
  // and gets no pin even with all of them on.
  LaunchWith(
      {Line("Ames", 42.0308, -93.6319, "111111"), Line("Boone", 42.0597, -93.8802, "000000")});
  ShowMap();
  EXPECT_EQ(Pins(), Names{"Ames"}) << "a location without categories is never shown";
  auto& map = Map();
  Touch(map.FilterButton);
  auto filter = Table(*map.FilterPanel);
  // Each toggle starts switched on, so one tap on each of the six rows switches them all off.
  for (long row = 0; row < 6; ++row) filter->userSelectRow(NSIndexPath::indexPathForRow(row, 0));
  Touch(map.FilterButton);
  EXPECT_EQ(Pins(), Names{});
  EXPECT_EQ(Selected(), Names{});
}

TEST_F(MapScreenTest, NearestLocationFilteredOutIsNotSelected) {
  LaunchWith(
      {Line("Ames", 42.0308, -93.6319, "100000"), Line("Boone", 42.0597, -93.8802, "010000")});
  // Set before the map is first shown, so the pins of the first visit are already made without
  // Category1.
  Map().ShowCategory1 = false;
  ShowMap();
  EXPECT_EQ(Pins(), Names{"Boone"});
  // Boone is on the map but is not selected in place of Ames, the nearest of all stored locations.
  EXPECT_EQ(Selected(), Names{});
  EXPECT_EQ(Map().SelectedAnnotation, nullptr);
  EXPECT_EQ(Map().NearestLocation->coordinate(), (CLLocationCoordinate2D{42.0308, -93.6319}))
      << "the zoom is still sized by it";
}

TEST_F(MapScreenTest, ListPanelSlidesInAndOut) {
  LaunchWith({Line("Ames", 42.0308, -93.6319, "100000")});
  ShowMap();
  auto& map = Map();
  auto list = Table(*map.LocationPanel);
  Touch(map.LocationButton);
  EXPECT_TRUE(map.LocationPanelOpen);
  EXPECT_EQ(list->center(), map.LocationPanelShownCenter);
  Touch(map.FilterButton);
  EXPECT_TRUE(map.FilterPanelOpen) << "both panels can be open";
  // The filter panel is still open here, so the list panel has to close on its own button whatever
  // the other one does.
  Touch(map.LocationButton);
  EXPECT_FALSE(map.LocationPanelOpen);
  EXPECT_EQ(list->center(), map.LocationPanelHiddenCenter);
}

TEST_F(MapScreenTest, AnEmptyStoreZoomsFromZeroZeroWithinTheMapsRange) {
  LaunchWith({}, {42.5, -93.5});
  ShowMap();
  EXPECT_EQ(Pins(), Names{});
  // With no location to choose, (0, 0) stands for the nearest. The longitude distance of 93.5
  // degrees times 5.6 would ask for a span of 523.6, more than the 360 a valid region can have, so
  // the region must be limited before the map gets it.
  EXPECT_EQ(Map().NearestLocation->coordinate(), (CLLocationCoordinate2D{0, 0}));
  const auto region = MapView().region();
  EXPECT_TRUE(MKCoordinateRegionIsValid(region));
  EXPECT_EQ(region.center, (CLLocationCoordinate2D{42.5, -93.5}));
  EXPECT_LE(region.span.longitudeDelta, 30);
}

// The alerts on screen, by message.
std::vector<std::string> AlertMessages() {
  std::vector<std::string> messages;
  for (const auto& alert : UIApplication::sharedApplication().visibleAlerts())
    messages.push_back(alert->message());
  return messages;
}

void DismissAlerts() {
  // The list is fetched anew for each round because a click takes an alert off it; the loop ends
  // once none is left.
  while (!UIApplication::sharedApplication().visibleAlerts().empty())
    UIApplication::sharedApplication().visibleAlerts().back()->clickButtonAtIndex(0);
}

TEST_F(MapScreenTest, ABusyOrBrokenDatabaseKeepsBothMapsRunningWithAnAlertAndTheLastPins) {
  LaunchWith(
      {Line("Ames", 42.0308, -93.6319, "100001"), Line("Boone", 42.0597, -93.8802, "010001")});
  ShowMap();
  ASSERT_EQ(Pins(), (Names{"Ames", "Boone"}));
  const Names alert{StoreReader::AlertText};

  // Another program holds the file in an exclusive transaction.
  auto other =
      std::make_unique<SQLite::Database>(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
  // The transaction stays open until the COMMIT below, so the reads made in between meet the lock.
  other->exec("BEGIN EXCLUSIVE");
  ::testing::internal::CaptureStderr();
  Revisit();
  EXPECT_EQ(AlertMessages(), alert) << "one alert for the visit's reads";
  EXPECT_EQ(Pins(), (Names{"Ames", "Boone"})) << "the pins last read";
  // Cleared after each step, so that the next comparison sees the alerts of one step alone.
  DismissAlerts();
  Touch(Map().FilterButton);
  // The first touch opens the panel and the second closes it, which is when the pins are made
  // again.
  Touch(Map().FilterButton);  // closing the filter reads the store again
  EXPECT_EQ(AlertMessages(), alert);
  EXPECT_EQ(Pins(), (Names{"Ames", "Boone"}));
  DismissAlerts();
  ShowWeather();
  EXPECT_EQ(AlertMessages(), alert);
  // The weather map is first shown in this test while the file is locked, so its two pins must
  // come from data read before the lock.
  EXPECT_EQ(Weather().Annotations.size(), 2u) << "the weather map's pins last read";
  DismissAlerts();
  // Fetching the text also ends the capture, which has to happen before the next one can start.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("database is locked"), std::string::npos)
      << "the cause goes to standard error";

  // The lock gone, the next visits read the store again: no alert.
  other->exec("COMMIT");
  // Closes the second connection before the file is overwritten below.
  other.reset();
  Revisit();
  ShowWeather();
  // One check after both visits is enough: an alert from either map would still be on screen.
  EXPECT_EQ(AlertMessages(), Names{});
  EXPECT_EQ(Pins(), (Names{"Ames", "Boone"}));

  // A file that is no database any more: the same, and the app goes on.
  std::ofstream(LocationStore::DatabasePath(), std::ios::binary | std::ios::trunc)
      << std::string(4096, 'x');
  ::testing::internal::CaptureStderr();
  Revisit();
  EXPECT_EQ(AlertMessages(), alert);
  EXPECT_EQ(Pins(), (Names{"Ames", "Boone"}));
  DismissAlerts();
  ShowWeather();
  EXPECT_EQ(AlertMessages(), alert);
  // The 4096 bytes of x do not begin with SQLite's file header, so the library refuses the file
  // with this message instead of the one about a lock.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("not a database"), std::string::npos);
  DismissAlerts();
}

TEST_F(MapScreenTest, ADatabaseThatCannotBeMadeAtStartUpIsMadeAndFilledAtTheNextVisit) {
  // The database's path is taken by a folder: the start-up import cannot write it.
  std::filesystem::create_directories(LocationStore::DatabasePath());
  // With a file inside, the folder cannot be taken away by a plain remove, so the path stays
  // blocked until the test clears it.
  std::ofstream(std::filesystem::path(LocationStore::DatabasePath()) / "inside") << "x";
  ::testing::internal::CaptureStderr();
  LaunchWith({Line("Ames", 42.0308, -93.6319, "100001")});
  EXPECT_EQ(AlertMessages(), Names{}) << "nothing to say before the person asks for the map";
  Revisit();
  EXPECT_EQ(AlertMessages(), Names{StoreReader::AlertText});
  // Unlike the locked database above, nothing was ever read here, so there are no earlier pins to
  // keep.
  EXPECT_EQ(Pins(), Names{});
  EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
  DismissAlerts();

  // The path is free from here on, and the app is not launched again: the pins below can appear
  // only if the visit itself repeats the import.
  std::filesystem::remove_all(LocationStore::DatabasePath());
  Revisit();
  EXPECT_EQ(AlertMessages(), Names{});
  EXPECT_EQ(Pins(), Names{"Ames"});
  EXPECT_EQ(Table(*Map().LocationPanel)->numberOfRowsInSection(0), 2) << "the list filled too";
}

// The weather map visited first: it does the failed start-up import again as the locations map
// does, and shows its pins once the database can be made.
TEST_F(MapScreenTest, TheWeatherMapDoesAFailedStartUpImportAgain) {
  std::filesystem::create_directories(LocationStore::DatabasePath());
  std::ofstream(std::filesystem::path(LocationStore::DatabasePath()) / "inside") << "x";
  ::testing::internal::CaptureStderr();
  LaunchWith({Line("Ames", 42.0308, -93.6319, "100001")});
  ShowWeather();
  EXPECT_EQ(AlertMessages(), Names{StoreReader::AlertText});
  EXPECT_TRUE(Weather().Annotations.empty());
  // The text on standard error names the import as the step that failed, which shows that the
  // weather map tried it.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("importing the location file"),
            std::string::npos);
  DismissAlerts();

  std::filesystem::remove_all(LocationStore::DatabasePath());
  ShowWeather();
  EXPECT_EQ(AlertMessages(), Names{});
  // Asserted because the first annotation is read next.
  ASSERT_EQ(Weather().Annotations.size(), 1u);
  EXPECT_EQ(*Weather().Annotations[0]->Location->Name, "Ames");
  EXPECT_EQ(*Weather().SelectedAnnotation->Location->Name, "Ames");
  // The locations map is first shown here, after the weather map's visit has filled the store.
  ShowMap();
  EXPECT_EQ(Pins(), Names{"Ames"}) << "the locations map reads the same import";
}

// As many locations as the file may hold beside its header line.
TEST_F(MapScreenTest, TheMostLocationsTheFileTakesStartAndShowOnBothMaps) {
  // The header takes up one of the lines the file may have.
  constexpr int kCount = static_cast<int>(LocationLoader::MaximumLines) - 1;
  std::vector<std::string> lines;
  for (int i = 0; i < kCount; ++i) {
    // Named step by step: GCC 12 at -O3 misreads "L" + a number as an overlapping copy.
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'L');
    // Lays the locations out in a grid so that no two share a point: 100 latitudes 0.08 apart,
    // then a step of 0.12 in longitude. For i = 205 this gives 38 + 5 * 0.08 = 38.4 and -100 + 2 *
    // 0.12 = -99.76; i / 100 is a whole-number division.
    lines.push_back(Line(name, 38 + (i % 100) * 0.08, -100 + (i / 100) * 0.12, "100001"));
  }
  LaunchWith(lines);
  ShowMap();
  EXPECT_EQ(Pins().size(), static_cast<size_t>(kCount));
  EXPECT_EQ(Table(*Map().LocationPanel)->numberOfRowsInSection(0), kCount + 1);
  // Lower on screen in front: the pins' views (but the selected one, in front of all) stand in
  // the order of their points.
  MapView().prepareForDisplay();
  // Lower than any real point, so the first pin view passes.
  double lastY = -1e300;
  size_t pinViews = 0;
  // The pin views are children of the map's first subview, and their order there is the order in
  // which they are drawn.
  for (const auto& view : MapView().subviews().front()->subviews()) {
    auto pin = std::dynamic_pointer_cast<LocationAnnotationView>(view);
    if (!pin || pin->isSelected()) continue;
    ++pinViews;
    EXPECT_GE(pin->center().y, lastY) << "pin view " << pinViews << " stands behind one above it";
    lastY = pin->center().y;
  }
  // Without this count the loop would also pass if it met no pin views at all. The one missing is
  // the selected pin, skipped above.
  EXPECT_EQ(pinViews, static_cast<size_t>(kCount - 1));
  ShowWeather();
  EXPECT_EQ(Weather().Annotations.size(), static_cast<size_t>(kCount));
}

}  // namespace

namespace {

using locations_test::LocationsTest;
using MapGeometryTest = LocationsTest;

TEST_F(MapGeometryTest, NearestIsTheFirstOfEquallyNearLocations) {
  const CLLocation user(41, -93);
  auto east = std::make_shared<LocationRecord>(Record("East", 41, -92));
  auto west = std::make_shared<LocationRecord>(Record("West", 41, -94));
  // The test means something only if the two distances are exactly equal, so that is made sure of
  // first. Both points are one degree of longitude from the user on the same latitude.
  ASSERT_EQ(user.distanceFromLocation(CLLocation(41, -92)),
            user.distanceFromLocation(CLLocation(41, -94)));
  // The same two locations in both orders: the winner changes with the order, so the tie goes to
  // the first and not to a side.
  EXPECT_EQ(MapController::NearestTo(user, {east, west}).coordinate(), east->Coordinate);
  EXPECT_EQ(MapController::NearestTo(user, {west, east}).coordinate(), west->Coordinate);
  EXPECT_EQ(MapController::NearestTo(user, {}).coordinate(), (CLLocationCoordinate2D{0, 0}));
}

TEST_F(MapGeometryTest, ZoomSpansHaveAMinimumOfOneDegree) {
  MapController map;
  struct Case {
    CLLocationCoordinate2D nearest;
    MKCoordinateSpan span;
  };
  const CLLocationCoordinate2D user{41, -93};
  // Each span is the distance to the nearest location times its factor, 1.2 for latitude and 5.6
  // for longitude. The second case gives 2 * 1.2 = 2.4 and 0.5 * 5.6 = 2.8, which stand; in the
  // third the distance is zero and the minimum alone gives the span.
  for (const auto& c : std::vector<Case>{{{41.5, -92.9}, {1, 1}},  // 0.6 and 0.56 raised
                                         {{43, -92.5}, {2.4, 2.8}},
                                         {{41, -93}, {1, 1}}}) {
    const auto region = map.RegionAround(user, c.nearest, 1.2, 5.6);
    EXPECT_DOUBLE_EQ(region.span.latitudeDelta, c.span.latitudeDelta);
    EXPECT_DOUBLE_EQ(region.span.longitudeDelta, c.span.longitudeDelta);
    // The centre is halfway between the user and the location, whereas the map on screen is
    // centred on the user.
    EXPECT_DOUBLE_EQ(region.center.latitude, (user.latitude + c.nearest.latitude) / 2);
  }
}

TEST_F(MapGeometryTest, RegionsBeyondTheMapsRangeAreClamped) {
  // Values beyond the range are cut off, not wrapped: longitude -200 becomes -180, not 160. The
  // span 520.8 is what 93 degrees of distance give with the factor 5.6.
  const auto clamped = MapController::ClampedRegion({{95, -200}, {250, 520.8}});
  EXPECT_EQ(clamped, (MKCoordinateRegion{{90, -180}, {180, 360}}));
  const MKCoordinateRegion fine{{42, -93}, {2, 3}};
  EXPECT_EQ(MapController::ClampedRegion(fine), fine);
  EXPECT_NEAR(MapController::MilesToLatitudeDegrees(69.1), 1.0, 0.001);
  // A degree of longitude shrinks with the cosine of the latitude. At 60 degrees the cosine is
  // 0.5, so the miles of one degree of latitude cover two of longitude.
  EXPECT_NEAR(MapController::MilesToLongitudeDegrees(69.1, 60), 2.0, 0.002);
}

}  // namespace
