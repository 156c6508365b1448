/*
 * Starts the app and drives its shell the way a user would, through menu rows, top bar buttons and
 * direct calls such as PushScreen, then checks the navigation stack, the panel's place and the
 * recorded animations. Launch must come before Shell(), and the helpers below find the menu table
 * and bar buttons by walking the live view tree. Expected stacks are given as class names, so
 * Stack() can be compared with Only(screen). Animations, the location device and the main bundle
 * path are process-wide state, so tests clear, restore or set them around the step they measure.
 * The last group runs against an edited copy of the bundle to see how start-up copes with scenes
 * that are not there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "AppFixture.h"
#include "LabelText.h"
#include "accounts/AccountLoginController.h"
#include "app/Application.h"
#include "data/LocationStore.h"
#include "foundation/MainLoop.h"
#include "foundation/testsupport/HostileServer.h"
#include "location/CLLocationManager.h"
#include "locations/MapController.h"
#include "map/MKMapView.h"
#include "settings/Settings.h"
#include "shell/ListSource.h"
#include "shell/SplitViewController.h"
#include "ui/NSBundle.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIStoryboard.h"
#include "ui/UITableView.h"
#include "ui/UITableViewController.h"
#include "ui/UIWindow.h"
#include "weather/WeatherMapController.h"

namespace {

using Screen = SplitViewController::ScreenIndex;
using ShellTest = AppTest;

size_t Index(Screen s) {
  return static_cast<size_t>(s);
}

// The stack a switch to the screen leaves: the screen alone.
std::vector<std::string> Only(Screen s) {
  return {ScreenClassName(Index(s))};
}

// The cast gives null when the sidebar's view is not a table. BuildMenu replaces that view, so
// fetch the table again after a rebuild; a pointer kept from before refers to the detached one.
std::shared_ptr<UITableView> MenuTable(SplitViewController& shell) {
  return std::dynamic_pointer_cast<UITableView>(shell.Sidebar->view());
}

// The bar is recognised only by its exact frame, so moving or resizing it in the shell makes this
// return an empty list until the figures here follow. Buttons come back in subview order, which
// the tests rely on: 0 menu, 1 locations, 2 bids, 3 the storyboard screen.
std::vector<std::shared_ptr<UIButton>> BarButtons(SplitViewController& shell) {
  std::vector<std::shared_ptr<UIButton>> buttons;
  for (const auto& bar : shell.view()->subviews()) {
    if (bar->frame() != CGRectMake(0, 20, shell.ScreenWidth, 40)) continue;
    for (const auto& sub : bar->subviews())
      if (auto b = std::dynamic_pointer_cast<UIButton>(sub)) buttons.push_back(b);
  }
  return buttons;
}

// The shell's own panel slides (screens slide their panels with the same identifier).
size_t PanelAnimations(const SplitViewController& shell) {
  // Counts what was recorded since the last clearRecordedAnimations, so a test that expects an
  // exact number clears the list right before the action it measures.
  size_t n = 0;
  for (const auto& a : UIView::recordedAnimations())
    if (a.identifier == SplitViewController::PanelAnimationId && a.delegate == &shell) ++n;
  return n;
}

// The tolerance takes up the rounding of a float factor: 0.6f * 320 is about 192.0000076, which an
// exact comparison with 192 would refuse.
void ExpectPoint(CGPoint actual, double x, double y) {
  EXPECT_NEAR(actual.x, x, 1e-4);
  EXPECT_NEAR(actual.y, y, 1e-4);
}

void ExpectRect(const CGRect& actual, double x, double y, double w, double h) {
  EXPECT_NEAR(actual.X(), x, 1e-4);
  EXPECT_NEAR(actual.Y(), y, 1e-4);
  EXPECT_NEAR(actual.Width(), w, 1e-4);
  EXPECT_NEAR(actual.Height(), h, 1e-4);
}

TEST_F(ShellTest, StartUpShowsTheBidsScreenAloneWithTheMenuClosed) {
  Launch();
  auto& shell = Shell();
  EXPECT_EQ(Stack(), Only(Screen::Bids));
  EXPECT_FALSE(shell.MenuOpen);
  ASSERT_NE(shell.Store, nullptr);
  EXPECT_TRUE(std::filesystem::exists(LocationStore::DatabasePath()));

  // Bottom to top: the sidebar panel, the top bar, the navigation view.
  const auto& subviews = shell.view()->subviews();
  // Guards the three index accesses that follow; an ASSERT leaves the test before they could read
  // past the end.
  ASSERT_GE(subviews.size(), 3u);
  EXPECT_EQ(subviews[0], shell.Sidebar->view());
  EXPECT_EQ(subviews[1]->frame(), CGRectMake(0, 20, 320, 40));
  EXPECT_EQ(subviews[2], shell.Navigation->view());
  EXPECT_TRUE(shell.Navigation->isNavigationBarHidden());

  // The storyboard-only screen is made and has its view, with nothing else done to it.
  ASSERT_NE(shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen), nullptr);
  EXPECT_TRUE(
      shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen)->isViewLoaded());
}

// The server takes the radar request but holds its answer until Release, so Main returning and the
// bids screen being up show that start-up does not wait for the download. The address has to be in
// the environment before Application::Main, because the request is made while the screens are
// being set up.
TEST_F(ShellTest, FirstScreenShowsWhileTheRadarServerHoldsItsReply) {
  // Every screen is set up at start, the weather map with its radar download among them.
  fdn::HostileServer radar(fdn::HostileServer::Mode::Silent);
  ::setenv(Settings::kRadarAddressFormatVariable,
           radar.Url("/radar.png?{0}{1}{2}{3}{4}{5}").c_str(), 1);
  // With the main loop switched off, Main returns 0 once start-up is done instead of staying in
  // the loop, and the test turns the loop by hand from there on.
  NSBundle::setMainBundlePath(BundlePath);
  UIApplication::sharedApplication().setRunsMainLoop(false);
  char name[] = "fieldapp";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(Application::Main(1, argv), 0);
  ASSERT_TRUE(radar.WaitForRequests(1));
  // The flag bounds the wait: the loop runs until this posted lambda has had its turn, and does
  // not depend on the radar reply, which is still outstanding.
  bool ran = false;
  fdn::MainLoop::Main().Post([&ran] { ran = true; });
  fdn::MainLoop::Main().RunPostedWorkUntil([&ran] { return ran; });
  EXPECT_EQ(Stack(), Only(Screen::Bids));
  const auto& weather =
      *Shell().Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap);
  // Asserted first because the next line reaches through RadarRequest to its task.
  ASSERT_TRUE(weather.RadarRequest);
  EXPECT_FALSE(weather.RadarRequest->Task()->IsCompleted()) << "the reply is still held";

  // Once let go, the request ends without a picture: the pending request is cleared and the image
  // stays null, so a failed download leaves no half-finished state behind.
  radar.Release();
  RunUntilIdle();
  EXPECT_FALSE(weather.RadarRequest);
  EXPECT_EQ(weather.RadarImage, nullptr);
  ::unsetenv(Settings::kRadarAddressFormatVariable);
}

// One row of the parameter table. The content rectangle starts at y 70 and reaches the bottom
// edge, so its height is the screen height less 70: 568 - 70 = 498 on the phone and 1024 - 70 =
// 954 on the pad.
struct ScreenSize {
  double width, height;
  UIUserInterfaceIdiom idiom;
  CGRect content;
  // Compared as the end of the path only, since the directory in front depends on where the bundle
  // lies.
  const char* screensFrom;
};

// Each TEST_P of this fixture runs once per ScreenSize in the instantiation below, so two tests
// and two sizes make four runs.
class ShellGeometryTest : public AppTest, public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(ShellGeometryTest, ContentAreaAndScreensOfTheIdiom) {
  const auto& p = GetParam();
  Launch(p.width, p.height, p.idiom);
  auto& shell = Shell();
  EXPECT_EQ(shell.Navigation->view()->frame(), p.content);
  EXPECT_EQ(shell.ScreenWidth, p.width);
  // ContentHeight takes off only the 20 points above the top bar, so it is larger than the
  // navigation view's height: 548 against 498 on the phone.
  EXPECT_EQ(shell.ContentHeight, p.height - 20);
  // The shell always comes from the phone storyboard; its screens from the idiom's.
  ASSERT_NE(shell.storyboard(), nullptr);
  EXPECT_TRUE(shell.storyboard()->path().ends_with("MainStoryboard_iPhone.storyboard"));
  ASSERT_NE(shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen), nullptr);
  ASSERT_NE(
      shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen)->storyboard(),
      nullptr);
  EXPECT_TRUE(shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen)
                  ->storyboard()
                  ->path()
                  .ends_with(p.screensFrom));
  EXPECT_EQ(shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen)
                ->view()
                ->frame()
                .Width(),
            p.width);
}

TEST_P(ShellGeometryTest, TheContactScreenShowsEveryLineWholeAndApart) {
  const auto& p = GetParam();
  Launch(p.width, p.height, p.idiom);
  auto& shell = Shell();
  shell.SwitchTo(SplitViewController::ScreenIndex::StoryboardScreen);
  fdn::MainLoop::Main().RunUntilIdle();
  std::vector<std::shared_ptr<UILabel>> labels;
  // Looks at direct subviews only; a label nested in another view would escape both checks below.
  for (const auto& view :
       shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen)
           ->view()
           ->subviews())
    if (auto label = std::dynamic_pointer_cast<UILabel>(view)) labels.push_back(label);
  // Without a lower bound the loops below would pass on a screen that lost its labels.
  ASSERT_GE(labels.size(), 10u);
  bool hours = false;
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(ShowsWholeText(*labels[i]));
    hours = hours || labels[i]->text() == "Monday to Friday: 7:00 a.m. to 5:00 p.m.";
    // Starting at i + 1 compares each pair once and never a label with itself; ten labels give 45
    // pairs.
    for (size_t j = i + 1; j < labels.size(); ++j)
      EXPECT_FALSE(labels[i]->frame().Intersects(labels[j]->frame()))
          << labels[i]->text() << " / " << labels[j]->text();
  }
  EXPECT_TRUE(hours);
}

INSTANTIATE_TEST_SUITE_P(
    PhoneAndPad, ShellGeometryTest,
    ::testing::Values(ScreenSize{320, 568, UIUserInterfaceIdiom::Phone, CGRectMake(0, 70, 320, 498),
                                 "MainStoryboard_iPhone.storyboard"},
                      ScreenSize{768, 1024, UIUserInterfaceIdiom::Pad, CGRectMake(0, 70, 768, 954),
                                 "MainStoryboard_iPad.storyboard"}));

// The panel is 0.6 of the screen width, 0.6 * 320 = 192, so its centre lies at x 96 when shown and
// -96 when hidden, just outside the left edge. Its top is at 70 and its height 548, which puts the
// centre at 70 + 274 = 344 in both states.
TEST_F(ShellTest, SidebarAndTopBarGeometryOnAPhone) {
  Launch(320, 568);
  auto& shell = Shell();
  // The sidebar's share is the single-precision 0.6, so the figures differ beyond 1e-5 only.
  ExpectPoint(shell.SidebarShownCenter, 96, 344);
  ExpectPoint(shell.SidebarHiddenCenter, -96, 344);
  ExpectRect(shell.Sidebar->view()->frame(), -192, 70, 192, 548);
  shell.ShowMenu();
  // Read straight after ShowMenu with no turn of the main loop: the frame already holds the end
  // position, although the move is animated.
  ExpectRect(shell.Sidebar->view()->frame(), 0, 70, 192, 548);

  auto buttons = BarButtons(shell);
  ASSERT_EQ(buttons.size(), 4u);
  // Listed in bar order, left to right, because the loop pairs each title with the button of the
  // same index.
  const char* titles[] = {
      SplitViewController::MenuButtonTitle, SplitViewController::LocationsButtonTitle,
      SplitViewController::BidsButtonTitle, SplitViewController::StoryboardScreenButtonTitle};
  for (size_t i = 0; i < 4; ++i) {
    // Four buttons share the 320 points evenly, 80 each, so the last one starts at 240. The frames
    // are relative to the bar, hence y 0.
    EXPECT_EQ(buttons[i]->frame(), CGRectMake(80.0 * static_cast<double>(i), 0, 80, 40)) << i;
    EXPECT_EQ(buttons[i]->currentTitle(), titles[i]);
    ASSERT_NE(buttons[i]->currentImage(), nullptr) << "bundle image of button " << i;
    // Title under the image: the title takes the whole width, the image sits above it.
    EXPECT_LT(buttons[i]->imageView()->frame().MaxY(), buttons[i]->titleLabel()->frame().MaxY());
  }
}

TEST_F(ShellTest, MenuButtonShowsThenHidesTheSidebar) {
  Launch();
  auto& shell = Shell();
  auto menuButton = BarButtons(shell)[0];
  // Drops whatever start-up recorded, so that the count of two below covers the two presses alone.
  UIView::clearRecordedAnimations();

  menuButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(shell.MenuOpen);
  // At start the panel is the bottom subview, under the navigation view, so sliding it in without
  // reordering would leave it covered.
  EXPECT_EQ(shell.view()->subviews().back(), shell.Sidebar->view()) << "brought to the front";
  ExpectPoint(shell.Sidebar->view()->center(), 96, 344);

  menuButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_FALSE(shell.MenuOpen);
  ExpectPoint(shell.Sidebar->view()->center(), -96, 344);

  // Each move is one 0.25 s ease-in-out slide with the shell as delegate.
  ASSERT_EQ(PanelAnimations(shell), 2u);
  for (const auto& a : UIView::recordedAnimations()) {
    // Screens may record slides under the same identifier; only those with the shell as delegate
    // are held to these figures.
    if (a.delegate != &shell) continue;
    EXPECT_EQ(a.identifier, SplitViewController::PanelAnimationId);
    EXPECT_DOUBLE_EQ(a.duration, 0.25);
    EXPECT_EQ(a.curve, UIViewAnimationCurve::EaseInOut);
    EXPECT_EQ(a.repeatCount, 0);
  }
}

TEST_F(ShellTest, MenuHasItsRowsBeforeLoginAndTheEmptyLastRowChangesNothing) {
  Launch();
  auto& shell = Shell();
  const std::vector<std::string> titles = {ListSource::StoryboardScreenTitle,
                                           ListSource::LocationsTitle,
                                           ListSource::BidsTitle,
                                           ListSource::MarketsTitle,
                                           ListSource::WeatherTitle,
                                           ListSource::GrowingDegreeDaysTitle,
                                           ListSource::AccountTitle,
                                           ""};
  EXPECT_EQ(shell.MenuTitles, titles);
  auto table = MenuTable(shell);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->numberOfRowsInSection(0), 8);
  EXPECT_EQ(table->rowHeight(), 50);

  // Opened first so that a menu which stays open can be told from one that was closed all along;
  // the other rows do close it.
  shell.ShowMenu();
  const auto before = Stack();
  // Row 7 is the one with the empty title. Selecting it must still clear the selection, or the row
  // would stay highlighted.
  table->userSelectRow(NSIndexPath::indexPathForRow(7, 0));
  EXPECT_TRUE(shell.MenuOpen);
  EXPECT_EQ(Stack(), before);
  EXPECT_FALSE(table->indexPathForSelectedRow().has_value()) << "deselected";
}

TEST_F(ShellTest, LoggedInTheMenuGainsInvoicesAndStatementsAndTheAccountRowLeadsHome) {
  Launch();
  auto& shell = Shell();
  ASSERT_NE(shell.Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login), nullptr);
  // A non-empty AccountId is what counts as logged in here. The test calls BuildMenu after each
  // change of it to bring the rows up to date.
  shell.Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)->AccountId =
      sys::Guid::NewGuid();
  // The two new rows go in after the account row and before the empty one, so 8 rows become 10 and
  // the account row keeps index 6.
  shell.BuildMenu();
  const std::vector<std::string> titles = {ListSource::StoryboardScreenTitle,
                                           ListSource::LocationsTitle,
                                           ListSource::BidsTitle,
                                           ListSource::MarketsTitle,
                                           ListSource::WeatherTitle,
                                           ListSource::GrowingDegreeDaysTitle,
                                           ListSource::AccountTitle,
                                           ListSource::InvoicesTitle,
                                           ListSource::StatementsTitle,
                                           ""};
  EXPECT_EQ(shell.MenuTitles, titles);
  EXPECT_EQ(MenuTable(shell)->numberOfRowsInSection(0), 10);

  shell.ShowMenu();
  // The same row 6 leads to AccountHome with an account and, further down, to Login without one.
  MenuTable(shell)->userSelectRow(NSIndexPath::indexPathForRow(6, 0));
  EXPECT_EQ(Stack(), Only(Screen::AccountHome));
  EXPECT_FALSE(shell.MenuOpen);

  // Logged out again: the two rows are gone and the menu is hidden.
  shell.Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)->AccountId =
      sys::Guid::Empty();
  // Shown before the rebuild so that the check for a closed menu proves BuildMenu hid it.
  shell.ShowMenu();
  shell.BuildMenu();
  EXPECT_EQ(MenuTable(shell)->numberOfRowsInSection(0), 8);
  EXPECT_FALSE(shell.MenuOpen);
  MenuTable(shell)->userSelectRow(NSIndexPath::indexPathForRow(6, 0));
  EXPECT_EQ(Stack(), Only(Screen::Login));
}

TEST_F(ShellTest, RebuildingTheMenuKeepsThePanelsPlaceAndHidesIt) {
  Launch();
  auto& shell = Shell();
  shell.ShowMenu();
  // Holding on to the old view keeps it alive past the rebuild, so its superview can still be
  // asked for and the new view cannot turn up at the same address.
  auto old = shell.Sidebar->view();
  shell.BuildMenu();
  auto fresh = shell.Sidebar->view();
  EXPECT_NE(fresh, old);
  EXPECT_EQ(old->superview(), nullptr);
  EXPECT_EQ(fresh->superview(), shell.view());
  // ShowMenu had put the old panel at the front, so the new one must be inserted at that same
  // position rather than at the bottom, where the panel stands at start.
  EXPECT_EQ(shell.view()->subviews().back(), fresh) << "where the shown panel stood";
  EXPECT_FALSE(shell.MenuOpen);
  ExpectRect(fresh->frame(), -192, 70, 192, 548);
  EXPECT_EQ(MenuTable(shell)->numberOfRowsInSection(0), 8);
}

TEST_F(ShellTest, RowsSwitchScreensAndHideTheMenu) {
  Launch();
  auto& shell = Shell();
  // One fetch is enough here, since nothing in the loop rebuilds the menu.
  auto table = MenuTable(shell);
  const std::vector<std::pair<const char*, Screen>> rows = {
      {ListSource::StoryboardScreenTitle, Screen::StoryboardScreen},
      {ListSource::LocationsTitle, Screen::Map},
      {ListSource::BidsTitle, Screen::Bids},
      {ListSource::MarketsTitle, Screen::Market},
      {ListSource::WeatherTitle, Screen::WeatherMap},
      {ListSource::GrowingDegreeDaysTitle, Screen::Gdd},
      {ListSource::AccountTitle, Screen::Login},  // nobody is logged in
  };
  for (const auto& [title, screen] : rows) {
    SCOPED_TRACE(title);
    // From the contact screen, or the bids screen for the contact row itself, so a switch shows.
    shell.SetScreen(
        screen == Screen::StoryboardScreen
            ? shell.ScreenController(Screen::Bids)
            : shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen));
    RunUntilIdle();
    shell.ShowMenu();
    // The row number is looked up by title, so reordering the menu does not break the test; the
    // bids title, for instance, sits at index 2. The ASSERT keeps a title that is not found from
    // becoming a row past the end.
    const auto row = std::find(shell.MenuTitles.begin(), shell.MenuTitles.end(), title);
    ASSERT_NE(row, shell.MenuTitles.end());
    table->userSelectRow(NSIndexPath::indexPathForRow(row - shell.MenuTitles.begin(), 0));
    // Lets the work queued by the switch finish before the panel and stack are read.
    RunUntilIdle();
    EXPECT_FALSE(shell.MenuOpen);
    ExpectPoint(shell.Sidebar->view()->center(), -96, 344);
    EXPECT_EQ(Stack(), Only(screen));
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
  }
}

TEST_F(ShellTest, EachMapScreenKeepsOneLocationManagerStoppedWhenItGoes) {
  // Saves the version on construction and puts it back in the destructor, which also runs when an
  // ASSERT leaves the test early. Otherwise the changed version would carry over into later tests
  // in the same process.
  struct RestoreVersion {
    std::string version = UIDevice::currentDevice().systemVersion();
    ~RestoreVersion() { UIDevice::currentDevice().setSystemVersion(version); }
  } restore;
  // Has to follow the saving above and precede Launch, so that the screens see this version while
  // they are set up. The when-in-use authorization used at the end belongs to iOS 8 and later.
  UIDevice::currentDevice().setSystemVersion("8.1");
  Launch();
  auto& shell = Shell();
  auto& device = loc::DevicePosition::Shared();
  // An ASSERT that fails in here returns from the lambda only; the test goes on with its next
  // line.
  auto visit = [&](const char* title) {
    shell.ShowMenu();
    const auto row = std::find(shell.MenuTitles.begin(), shell.MenuTitles.end(), title);
    ASSERT_NE(row, shell.MenuTitles.end());
    MenuTable(shell)->userSelectRow(
        NSIndexPath::indexPathForRow(row - shell.MenuTitles.begin(), 0));
    RunUntilIdle();
  };
  // The weather map sets itself up at start; its manager goes once the screen has been left.
  visit(ListSource::WeatherTitle);
  visit(ListSource::BidsTitle);
  EXPECT_EQ(device.updatingManagers(), 0);
  EXPECT_EQ(device.keptManagers(), 0u);

  // Going round three times brings out a manager left behind per visit, as the counts would climb
  // from 1 to 2 and 3 instead of returning to 0 at the end of each round.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    visit(ListSource::LocationsTitle);
    EXPECT_EQ(device.updatingManagers(), 1);
    EXPECT_EQ(device.keptManagers(), 1u);
    visit(ListSource::WeatherTitle);
    EXPECT_EQ(device.updatingManagers(), 1) << "the locations map's stopped";
    EXPECT_EQ(device.keptManagers(), 1u);
    visit(ListSource::GrowingDegreeDaysTitle);
    // The picker is pushed on top of the growing degree days screen rather than switched to, so
    // popping it goes back to that screen and must release its manager as well.
    shell.PushScreen(shell.ScreenController(Screen::GduMap), false);
    RunUntilIdle();
    EXPECT_EQ(device.updatingManagers(), 1) << "the picker's alone";
    shell.PopScreen(false);
    RunUntilIdle();
    EXPECT_EQ(device.updatingManagers(), 0);
    EXPECT_EQ(device.keptManagers(), 0u);
  }
  // A stopped screen's manager no longer hears the answers; the screen on view does.
  visit(ListSource::LocationsTitle);
  device.setAuthorizationStatus(kCLAuthorizationStatusDenied);
  EXPECT_FALSE(shell.Screen<MapController>(SplitViewController::ScreenIndex::Map)
                   ->MapView->showsUserLocation());
  // The map is left while its location display is off. Granting permission afterwards must not
  // turn it on again, which it could if the departed screen's manager still received status
  // changes.
  visit(ListSource::BidsTitle);
  device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
  EXPECT_FALSE(shell.Screen<MapController>(SplitViewController::ScreenIndex::Map)
                   ->MapView->showsUserLocation());
}

TEST_F(ShellTest, BarButtonsSwitchScreensAndHideAnOpenMenuFirst) {
  Launch();
  auto& shell = Shell();
  auto buttons = BarButtons(shell);
  // Button 0 is left out because it toggles the menu instead of choosing a screen.
  const std::vector<std::pair<size_t, Screen>> cases = {
      {3, Screen::StoryboardScreen}, {2, Screen::Bids}, {1, Screen::Map}};
  for (bool menuOpen : {false, true}) {
    for (const auto& [index, screen] : cases) {
      SCOPED_TRACE(std::to_string(index) + (menuOpen ? " with the menu open" : ""));
      // Starts from a screen other than the target, otherwise the stack check would pass without
      // any switch.
      shell.SetScreen(
          screen == Screen::StoryboardScreen
              ? shell.ScreenController(Screen::Bids)
              : shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen));
      RunUntilIdle();
      if (menuOpen) shell.ShowMenu();
      // Cleared after ShowMenu so that its slide is not counted; the single animation expected
      // with an open menu is the hiding one.
      UIView::clearRecordedAnimations();
      buttons[index]->sendActionsForControlEvents(UIControlEventTouchUpInside);
      RunUntilIdle();
      EXPECT_FALSE(shell.MenuOpen);
      // A closed menu does not move at all.
      EXPECT_EQ(PanelAnimations(shell), menuOpen ? 1u : 0u);
      EXPECT_EQ(Stack(), Only(screen));
    }
  }
}

TEST_F(ShellTest, SetPushAndPopKeepTheStackWhole) {
  Launch();
  auto& shell = Shell();
  // A bare controller is enough, as only its place on the stack matters; it is pushed twice in
  // this test.
  auto detail = std::make_shared<UIViewController>();

  shell.SetScreen(shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen));
  shell.PushScreen(detail, true);
  ASSERT_EQ(shell.Navigation->viewControllers().size(), 2u);
  // The stack is read right after animated calls without turning the loop, so push and pop must
  // change it at once rather than when the animation ends.
  shell.PopScreen(true);
  EXPECT_EQ(shell.Navigation->viewControllers(),
            std::vector<std::shared_ptr<UIViewController>>{
                shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen)});
  // The root is never popped.
  shell.PopScreen(true);
  EXPECT_EQ(shell.Navigation->viewControllers().size(), 1u);

  // Switching while a detail screen is pushed leaves only the new screen.
  shell.PushScreen(detail, true);
  shell.SetScreen(shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen));
  EXPECT_EQ(shell.Navigation->viewControllers(),
            std::vector<std::shared_ptr<UIViewController>>{
                shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen)});

  // A missing screen changes nothing.
  shell.SetScreen(nullptr);
  shell.PushScreen(nullptr, true);
  EXPECT_EQ(shell.Navigation->viewControllers().size(), 1u);
}

TEST_F(ShellTest, ShowLocationMapHidesOnlyAnOpenMenu) {
  Launch();
  auto& shell = Shell();
  // The first call runs with the menu closed and must record no panel slide; the second runs with
  // it open and must record exactly one. Clearing before each keeps the two counts apart.
  UIView::clearRecordedAnimations();
  shell.ShowLocationMap();
  EXPECT_EQ(PanelAnimations(shell), 0u);

  shell.ShowMenu();
  UIView::clearRecordedAnimations();
  shell.ShowLocationMap();
  EXPECT_EQ(PanelAnimations(shell), 1u);
  EXPECT_FALSE(shell.MenuOpen);
  EXPECT_EQ(Stack(), Only(Screen::Map));
}

// ---- bad storyboards ---------------------------------------------------------------------------

class BadBundleTest : public AppTest {
 protected:
  // A copy of the built bundle whose phone storyboard is edited by `edit`.
  void EditPhoneStoryboard(const std::function<std::string(std::string)>& edit) {
    // Editing a copy leaves the built bundle intact for the other tests. Since BundlePath is
    // pointed at the copy at the end, this must be called before the app is launched.
    const auto copy = Scratch / "bundle";
    std::filesystem::copy(BundlePath, copy, std::filesystem::copy_options::recursive);
    const auto file = copy / "MainStoryboard_iPhone.storyboard";
    std::stringstream text;
    // The whole file goes into memory and the temporary input stream closes at the end of this
    // statement, before the next one truncates the same file for writing. The output stream is a
    // temporary too, so the new text is flushed and closed before anyone loads it.
    text << std::ifstream(file).rdbuf();
    std::ofstream(file) << edit(text.str());
    BundlePath = copy.string();
  }

  // Removes the first scene with this identifier and returns the text unchanged when there is
  // none. The identifier goes into the pattern as it is, so characters with a meaning in a regex
  // would be read as such.
  static std::string WithoutScene(std::string text, const std::string& identifier) {
    // [\s\S] is used because a dot does not match line breaks here. The lazy *? stops at the first
    // closing tag; a greedy one would run to the last and take the scenes in between along.
    const std::regex scene("<scene identifier=\"" + identifier + "\"[\\s\\S]*?</scene>\\s*");
    return std::regex_replace(text, scene, "", std::regex_constants::format_first_only);
  }
};

TEST_F(BadBundleTest, AMissingScreenSceneStillStartsAndSaysSo) {
  EditPhoneStoryboard([](std::string t) { return WithoutScene(t, "StoryboardScreen"); });
  std::stringstream captured;
  // rdbuf returns the previous buffer, which must go back before `captured` is destroyed, or
  // std::cerr would write into a dead buffer.
  auto* old = std::cerr.rdbuf(captured.rdbuf());
  Launch();
  std::cerr.rdbuf(old);

  auto& shell = Shell();
  EXPECT_NE(captured.str().find("StoryboardScreen"), std::string::npos) << captured.str();
  EXPECT_EQ(shell.ScreenController(SplitViewController::ScreenIndex::StoryboardScreen), nullptr);
  EXPECT_EQ(Stack(), Only(Screen::Bids));
  // Its row and button do nothing for it but hide the menu.
  shell.ShowMenu();
  // Row 0 and bar button 3 both stand for the screen that could not be made. The row finds the
  // menu open and the button finds it already closed; the stack must stay as it was in either
  // case.
  MenuTable(shell)->userSelectRow(NSIndexPath::indexPathForRow(0, 0));
  BarButtons(shell)[3]->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_FALSE(shell.MenuOpen);
  EXPECT_EQ(Stack(), Only(Screen::Bids));
}

TEST_F(BadBundleTest, AMissingShellSceneFailsStartUpWithAClearMessage) {
  EditPhoneStoryboard(
      [](std::string t) { return WithoutScene(t, SplitViewController::ShellIdentifier); });
  NSBundle::setMainBundlePath(BundlePath);
  UIApplication::sharedApplication().setRunsMainLoop(false);
  std::stringstream captured;
  auto* old = std::cerr.rdbuf(captured.rdbuf());
  char name[] = "fieldapp";
  char* argv[] = {name, nullptr};
  // Main is called directly because its exit code is under test: 1 here, against 0 for a start
  // that works.
  const int code = Application::Main(1, argv);
  std::cerr.rdbuf(old);
  EXPECT_EQ(code, 1);
  EXPECT_NE(captured.str().find(SplitViewController::ShellIdentifier), std::string::npos)
      << captured.str();
}

}  // namespace
