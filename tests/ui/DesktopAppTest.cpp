// The real app in the desktop window, used as a person would (under the suite's Xvfb).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AccountServiceDouble.h"
#include "AppFixture.h"
#include "DesktopAppFixture.h"
#include "DesktopTestSupport.h"
#include "PagesDouble.h"
#include "WeatherDouble.h"
#include "WeatherFeeds.h"
#include "accounts/AccountHomePageController.h"
#include "accounts/AccountLoginController.h"
#include "data/LocationRecord.h"
#include "foundation/MainLoop.h"
#include "graphics/TextRenderer.h"
#include "locations/LocationCallout.h"
#include "locations/MapController.h"
#include "map/MKMapView.h"
#include "pages/BidsController.h"
#include "pins/Callout.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationAnnotationView.h"
#include "settings/Settings.h"
#include "shell/ListSource.h"
#include "shell/SplitViewController.h"
#include "system/Guid.h"
#include "system/Task.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIFont.h"
#include "ui/UINavigationController.h"
#include "ui/UIPickerView.h"
#include "ui/UIScrollView.h"
#include "ui/UITableViewController.h"
#include "ui/UITextField.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"
#include "weather/ForecastController.h"
#include "weather/OverlayAnnotation.h"
#include "weather/WeatherAnnotationView.h"
#include "weather/WeatherMapController.h"

namespace {

// The account service double, for the whole run: the app reads its endpoints once per process.
class AccountDoubleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    double_ = std::make_unique<AccountServiceDouble>();
    for (const char* variable : Settings::kAccountServiceUrlVariables)
      ::setenv(variable, double_->Url().c_str(), 1);
  }
  void TearDown() override { double_.reset(); }

  static AccountServiceDouble& Double() { return *double_; }

 private:
  static inline std::unique_ptr<AccountServiceDouble> double_;
};

const auto* const kAccountDouble =
    ::testing::AddGlobalTestEnvironment(new AccountDoubleEnvironment);

// The double's sample user's password.
constexpr const char* kPassword = "harvest";

// The centre of a view in window points: where a person would click it.
CGPoint CenterInWindow(const UIView& view) {
  CGRect b = view.bounds();
  return view.convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr);
}

// The first view at or under `root` that shows `text`.
std::shared_ptr<UIView> ViewShowing(const std::shared_ptr<UIView>& root, const std::string& text) {
  if (root->displayedText() == text) return root;
  for (const auto& sub : root->subviews())
    if (auto found = ViewShowing(sub, text)) return found;
  return nullptr;
}

class DesktopAppTest : public DesktopAppFixture {
 protected:
  // The top bar's menu button, in window points: where a person would click it.
  CGPoint MenuButtonCenter() {
    for (const auto& bar : Shell().view()->subviews()) {
      if (bar->frame() != CGRectMake(0, 20, Shell().ScreenWidth, 40)) continue;
      for (const auto& sub : bar->subviews()) {
        auto button = std::dynamic_pointer_cast<UIButton>(sub);
        if (button &&
            button->titleForState(UIControlStateNormal) == SplitViewController::MenuButtonTitle) {
          return CenterInWindow(*button);
        }
      }
    }
    ADD_FAILURE() << "no menu button in the top bar";
    return {};
  }
  void Click(CGPoint p) {
    DesktopFixture<AppTest>::Click(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  using DesktopFixture<AppTest>::Click;
  // To the login screen as a person gets there: the menu, then its account row.
  AccountLoginController& OpenLogin() {
    Click(MenuButtonCenter());
    auto accountRow = ViewShowing(Shell().Sidebar->view(), ListSource::AccountTitle);
    EXPECT_TRUE(accountRow);
    if (accountRow) Click(CenterInWindow(*accountRow));
    return *Shell().Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login);
  }
};

TEST_F(DesktopAppTest, TheMenuButtonSlidesTheMenuIntoTheWindow) {
  // The strip the menu slides into, below the top bar.
  const int x = 0, y = 80, w = 180, h = 300;
  auto before = Shown(x, y, w, h);
  CGPoint button = MenuButtonCenter();
  Click(static_cast<int>(button.x), static_cast<int>(button.y));
  EXPECT_TRUE(Shell().MenuOpen);
  // The window shows the menu where the bids page was: the strip has changed (both are mostly
  // white, so not all of it) and shows the app's own drawing of the window, menu in front.
  EXPECT_GT(ChangedPixels(before, x, y, w, h), w * h / 20);
  EXPECT_EQ(ShownUnlikeDrawing(*Window(), x, y, w, h), 0);

  // Clicked again, it slides out: the strip shows the page as before.
  Click(static_cast<int>(button.x), static_cast<int>(button.y));
  EXPECT_FALSE(Shell().MenuOpen);
  EXPECT_LT(ChangedPixels(before, x, y, w, h), w * h / 100);
}

TEST_F(DesktopAppTest, HalfWayThroughItsSlideTheMenuIsPartlyInAtItsEndAllIn) {
  const int y = 80, h = 300;
  const int half = static_cast<int>(Shell().Sidebar->view()->frame().Width() / 2);
  auto pageBefore = Shown(0, y, 200, h);
  auto pageBeside = Shown(half + 2, y, 200 - half - 2, h);
  CGPoint button = MenuButtonCenter();
  Button(SDL_MOUSEBUTTONDOWN, static_cast<int>(button.x), static_cast<int>(button.y));
  Button(SDL_MOUSEBUTTONUP, static_cast<int>(button.x), static_cast<int>(button.y));
  host_->RunFor(Shell().AnimationDuration / 2);
  ASSERT_TRUE(Shell().MenuOpen);
  // Half way along its ease-in-out curve the menu has come in by half its width: the window
  // shows the right half of the menu as it will stand, and the page beside it as it stood.
  auto end = Window()->renderBitmap();
  std::vector<CGColor> menuRightHalf;
  for (int i = 0; i < (half - 2) * h; ++i)
    menuRightHalf.push_back(end->PixelAt(half + i % (half - 2), y + i / (half - 2)));
  EXPECT_EQ(UnlikeShown(menuRightHalf, 0, y, half - 2, h), 0);
  EXPECT_EQ(ChangedPixels(pageBeside, half + 2, y, 200 - half - 2, h), 0);
  EXPECT_GT(ChangedPixels(pageBefore, 0, y, half, h), half * h / 20) << "the menu has come in";

  host_->RunUntilIdle();
  EXPECT_EQ(ShownUnlikeDrawing(*Window(), 0, y, 200, h), 0) << "at its end: the model";
}

TEST_F(DesktopAppTest, ADragDownTheBidsPagePastTheThresholdFetchesItAgain) {
  Settle();
  pages_.ClearRequests();
  auto scroll =
      Shell().Screen<BidsController>(SplitViewController::ScreenIndex::Bids)->WebView->scrollView();
  // Up the page: it scrolls as far as the page goes, nothing is fetched.
  Button(SDL_MOUSEBUTTONDOWN, 160, 300);
  Move(160, 280);
  Move(160, 260);
  Button(SDL_MOUSEBUTTONUP, 160, 260);
  Settle();
  EXPECT_GE(scroll->contentOffset().y, scroll->minimumContentOffset().y);
  EXPECT_LE(scroll->contentOffset().y, scroll->maximumContentOffset().y);
  EXPECT_TRUE(pages_.Requests().empty());
  // Down 300 points, past the top by far more than the threshold even at the band's damped
  // rate: the page is fetched again, once.
  Button(SDL_MOUSEBUTTONDOWN, 160, 150);
  for (int y = 200; y <= 450; y += 50) Move(160, y);
  Button(SDL_MOUSEBUTTONUP, 160, 450);
  Settle();
  ASSERT_EQ(pages_.Requests().size(), 1u);
  EXPECT_EQ(pages_.Requests()[0].rfind("/bids", 0), 0u) << pages_.Requests()[0];
}

TEST_F(DesktopAppTest, ALongDragOnTheBidsPageSpringsBackWithThePageOnScreen) {
  Settle();
  auto web = Shell().Screen<BidsController>(SplitViewController::ScreenIndex::Bids)->WebView;
  auto scroll = web->scrollView();
  const CGRect area = web->convertRectToView(web->bounds(), nullptr);
  const int x = static_cast<int>(area.X()), y = static_cast<int>(area.Y()),
            w = static_cast<int>(area.Width()), h = static_cast<int>(area.Height());
  // Far up, well past the page's end: past the end the page gives less than half the drag.
  const int from = y + h - 10, to = y + 10;
  Button(SDL_MOUSEBUTTONDOWN, 160, from);
  for (int at = from - 40; at > to; at -= 40) Move(160, at);
  Move(160, to);
  host_->RunUntilIdle();
  const double past = scroll->contentOffset().y - scroll->maximumContentOffset().y;
  EXPECT_GT(past, 0);
  EXPECT_LT(past, (from - to) / 2.0);

  // Let go: the page is at its end at once for the app; the window shows it on its way there.
  Button(SDL_MOUSEBUTTONUP, 160, to);
  host_->RunFor(UIScrollView::SpringBackSeconds / 2);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, scroll->maximumContentOffset().y);
  EXPECT_GT(ShownUnlikeDrawing(*Window(), x, y, w, h), 50) << "still springing back";
  host_->RunUntilIdle();
  EXPECT_EQ(ShownUnlikeDrawing(*Window(), x, y, w, h), 0);
  // The page is there to read: its text shows in the page's area.
  int dark = 0;
  for (int py = y; py < y + h; py += 2)
    for (int px = x; px < x + w; px += 2) dark += host_->ShownPixelAt(px, py).red < 0.5;
  EXPECT_GT(dark, 100);
}

TEST_F(DesktopAppTest, TypedNameAndPasswordLogInThroughTheLoginFields) {
  auto& login = OpenLogin();
  ASSERT_EQ(Shell().Navigation->topViewController(),
            Shell().Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login));
  const size_t requestsBefore = AccountDoubleEnvironment::Double().RequestCount();

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Click(CenterInWindow(*login.UserNameText));
  ASSERT_TRUE(login.UserNameText->isFirstResponder());
  Type("demö");
  Key(SDLK_BACKSPACE);  // one character, both of its bytes
  Type("o");
  Click(CenterInWindow(*login.UserPasswordText));
  ASSERT_TRUE(login.UserPasswordText->isFirstResponder());
  Type("harv✓");
  Key(SDLK_BACKSPACE);
  Type("est");
  EXPECT_EQ(login.UserNameText->text(), "demo");
  EXPECT_EQ(login.UserPasswordText->text(), kPassword);
  // The password is shown masked, one bullet per character, and the window shows just that.
  EXPECT_EQ(login.UserPasswordText->displayedText(), "•••••••");
  CGRect field =
      login.UserPasswordText->convertRectToView(login.UserPasswordText->bounds(), nullptr);
  EXPECT_EQ(ShownUnlikeDrawing(*Window(), static_cast<int>(field.origin.x),
                               static_cast<int>(field.origin.y), static_cast<int>(field.size.width),
                               static_cast<int>(field.size.height)),
            0);

  Key(SDLK_RETURN);  // the keyboard's return key submits the form
  Settle();
  Settle();  // the account summary the login leads to
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find(kPassword), std::string::npos) << out;
  EXPECT_EQ(err.find(kPassword), std::string::npos) << err;

  // The double took the typed values: only "demo" with "harvest" opens its demo account.
  EXPECT_GT(AccountDoubleEnvironment::Double().RequestCount(), requestsBefore);
  EXPECT_EQ(login.AccountId, sys::Guid::Parse(AccountServiceDouble::kDemoAccountId));
  EXPECT_EQ(
      Shell().Navigation->topViewController(),
      Shell().Screen<AccountHomePageController>(SplitViewController::ScreenIndex::AccountHome));
  EXPECT_TRUE(UIApplication::sharedApplication().visibleAlerts().empty());
}

TEST_F(DesktopAppTest, NoFieldKeepsTheKeyboardAfterLogInOrLogOut) {
  auto& login = OpenLogin();
  auto& home =
      *Shell().Screen<AccountHomePageController>(SplitViewController::ScreenIndex::AccountHome);
  Click(CenterInWindow(*login.UserNameText));
  Type("demo");
  Click(CenterInWindow(*login.UserPasswordText));
  Type(kPassword);
  ASSERT_TRUE(login.UserPasswordText->isFirstResponder());

  // The Log In button, not the return key: the password field was focused when it was pressed.
  Click(CenterInWindow(*login.LoginButton));
  Settle();
  Settle();
  ASSERT_EQ(Shell().Navigation->topViewController().get(), &home);
  EXPECT_EQ(UITextField::firstResponder(), nullptr) << "a field of the login kept the keyboard";
  Type("x");
  EXPECT_EQ(login.UserPasswordText->text(), kPassword) << "keys reached the login off screen";

  // Log Out shows the login again: what a person types goes nowhere masked.
  Click(CenterInWindow(*home.LogoutButton));
  Settle();
  ASSERT_EQ(Shell().Navigation->topViewController().get(), &login);
  EXPECT_FALSE(login.UserPasswordText->isFirstResponder());
  Type("ada");
  EXPECT_EQ(login.UserPasswordText->text(), "");
  // Either the name field has it, or nothing took it.
  EXPECT_TRUE(login.UserNameText->text() == "ada" || login.UserNameText->text().empty())
      << login.UserNameText->text();
  Click(CenterInWindow(*login.UserNameText));
  Type("!");
  EXPECT_EQ(login.UserNameText->text().back(), '!');
  EXPECT_EQ(login.UserPasswordText->text(), "");
}

TEST_F(DesktopAppTest, TabMovesFromTheLoginsFirstFieldToTheSecondWhereACaretShows) {
  auto& login = OpenLogin();
  Click(CenterInWindow(*login.UserNameText));
  Type("demo");
  Key(SDLK_TAB);
  ASSERT_TRUE(login.UserPasswordText->isFirstResponder());
  Type("harvest");
  EXPECT_EQ(login.UserNameText->text(), "demo");
  EXPECT_EQ(login.UserPasswordText->text(), kPassword);

  // The caret stands after the seven bullets: the window shows a column of the tint there, and
  // none a few points further on.
  CGRect field =
      login.UserPasswordText->convertRectToView(login.UserPasswordText->bounds(), nullptr);
  auto font = login.UserPasswordText->font();
  ASSERT_TRUE(font);
  const double bullets = gfx::MeasureText("•••••••", font->Spec()).width;
  const int caret = static_cast<int>(std::round(field.origin.x + 4 + bullets)) + 1;
  auto tintedRows = [&](int x) {
    int rows = 0;
    for (int y = static_cast<int>(field.origin.y) + 4; y < field.MaxY() - 4; ++y) {
      CGColor c = host_->ShownPixelAt(x, y);
      rows += c.blue > 0.8 && c.red < 0.3;
    }
    return rows;
  };
  EXPECT_GT(tintedRows(caret), static_cast<int>(field.size.height) / 3);
  EXPECT_EQ(tintedRows(caret + 8), 0);
  Key(SDLK_TAB, KMOD_LSHIFT);
  EXPECT_TRUE(login.UserNameText->isFirstResponder()) << "Shift+Tab goes back";
}

TEST_F(DesktopAppTest, ClicksOnTheCalloutShowTheNumberAndHandDirectionsToTheOpener) {
  // A recording stand-in for the desktop's opener, first on PATH.
  const std::filesystem::path dir = Scratch / "bin";
  std::filesystem::create_directories(dir);
  const std::filesystem::path recorded = Scratch / "argv";
  std::ofstream(dir / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '"
                                  << recorded.string() << ".part'\n/bin/mv '" << recorded.string()
                                  << ".part' '" << recorded.string() << "'\n";
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", dir.c_str(), 1);
  struct RestorePath {
    std::string path;
    ~RestorePath() { ::setenv("PATH", path.c_str(), 1); }
  } restore{oldPath};

  Shell().ShowLocationMap();
  Settle();
  auto& map = *Shell().Screen<MapController>(SplitViewController::ScreenIndex::Map);
  ASSERT_TRUE(map.SelectedAnnotation);
  auto view = std::dynamic_pointer_cast<LocationAnnotationView>(
      map.MapView->viewForAnnotation(map.SelectedAnnotation));
  ASSERT_TRUE(view && view->Callout);
  const auto& callout = *view->Callout;
  auto inWindow = [&](const CGRect& area) {
    const CGPoint q = area.Center();
    return view->convertPointToView({q.x + callout.FrameRect.X(), q.y + callout.FrameRect.Y()},
                                    nullptr);
  };
  const std::string number = map.SelectedAnnotation->Location->PhoneNumber;
  Click(inWindow(callout.PhoneArea));
  auto& alerts = UIApplication::sharedApplication().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0]->message().find(number), std::string::npos) << alerts[0]->message();
  Key(SDLK_ESCAPE);

  Click(inWindow(callout.DirectionsArea));
  for (int i = 0; i < 1000 && !std::filesystem::exists(recorded); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(recorded);
  std::string count, address, more;
  std::getline(in, count);
  std::getline(in, address);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(address.rfind("http://", 0), 0u) << address;
  EXPECT_FALSE(std::getline(in, more));
}

TEST_F(DesktopAppTest, ADragSpinsTheBidsLocationPickerAndDoneFetchesThatLocation) {
  Settle();
  auto& bids = *Shell().Screen<BidsController>(SplitViewController::ScreenIndex::Bids);
  Click(CenterInWindow(*bids.LocationButton));  // the picker panel slides up
  auto panel = bids.PickerPanel->view();
  std::shared_ptr<UIPickerView> picker;
  for (const auto& inner : panel->subviews())
    for (const auto& sub : inner->subviews())
      if (auto p = std::dynamic_pointer_cast<UIPickerView>(sub)) picker = p;
  ASSERT_TRUE(picker);
  const long start = picker->selectedRowInComponent(0);
  pages_.ClearRequests();

  // Up two of the picker's 40-point rows, then Done.
  CGPoint at = CenterInWindow(*picker);
  const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  Button(SDL_MOUSEBUTTONDOWN, x, y);
  Move(x, y - 40);
  Move(x, y - 80);
  Button(SDL_MOUSEBUTTONUP, x, y - 80);
  host_->RunUntilIdle();
  ASSERT_EQ(picker->selectedRowInComponent(0), start + 2);
  const std::string chosen =
      BidsController::BuiltInLocationNames.at(static_cast<size_t>(start + 2));
  EXPECT_EQ(bids.SelectedLocation(), chosen);
  auto done = ViewShowing(panel, BidsController::DoneCaption);
  ASSERT_TRUE(done);
  Click(CenterInWindow(*done));
  Settle();
  ASSERT_EQ(pages_.Requests().size(), 1u);
  EXPECT_NE(pages_.Requests()[0].find("location=" + chosen), std::string::npos)
      << pages_.Requests()[0];
}

// The weather map against the weather double, whose radar pictures lie over the pins.
class DesktopWeatherTest : public DesktopAppTest {
 protected:
  void SetUp() override {
    // Before the launch: the screens are set up at start.
    PointWeatherFeedsAt(weather_);
    DesktopAppTest::SetUp();
  }
  void TearDown() override {
    DesktopAppTest::TearDown();
    UnsetWeatherFeeds();
  }

  WeatherDouble weather_;
};

TEST_F(DesktopWeatherTest, AClickOnAPinUnderTheRadarPictureSelectsIt) {
  Click(MenuButtonCenter());
  auto weatherRow = ViewShowing(Shell().Sidebar->view(), ListSource::WeatherTitle);
  ASSERT_TRUE(weatherRow);
  Click(CenterInWindow(*weatherRow));
  Settle();
  auto& screen =
      *Shell().Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap);
  ASSERT_EQ(Shell().Navigation->topViewController(),
            Shell().Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap));
  auto& map = *screen.MapView;
  // Over to a pin other than the selected one (as a drag would pan there); the region change
  // brings a new zoomed picture.
  std::shared_ptr<LocationAnnotation> other;
  for (const auto& pin : screen.Annotations)
    if (pin != screen.SelectedAnnotation) other = pin;
  ASSERT_TRUE(other);
  map.setRegion({other->coordinate(), map.region().span}, false);
  Settle();
  auto radar = map.viewForAnnotation(screen.CenterAnnotation);
  ASSERT_TRUE(std::dynamic_pointer_cast<OverlayAnnotationView>(radar));
  const CGRect over = radar->convertRectToView(radar->bounds(), nullptr);
  const CGRect mapInWindow = map.convertRectToView(map.bounds(), nullptr);
  ASSERT_GT(over.size.width, mapInWindow.size.width) << "a zoomed picture across the map";

  // A pin on screen under the picture that is not the selected one.
  std::shared_ptr<LocationAnnotation> target;
  CGPoint at{};
  for (const auto& pin : screen.Annotations) {
    auto view = map.viewForAnnotation(pin);
    if (!view || pin == screen.SelectedAnnotation) continue;
    at = CenterInWindow(*view);
    if (mapInWindow.Contains(at) && over.Contains(at) && at.y > mapInWindow.origin.y + 30) {
      target = pin;
      break;
    }
  }
  ASSERT_TRUE(target) << "a second pin under the picture";
  Click(at);
  Settle();
  EXPECT_EQ(screen.SelectedAnnotation, target);
  const auto selected = map.selectedAnnotations();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], target);
}

TEST_F(DesktopWeatherTest, OneClickOnTheForecastLineTogglesTheForecastOnce) {
  Shell().SwitchTo(SplitViewController::ScreenIndex::WeatherMap);
  Settle();
  auto& screen =
      *Shell().Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap);
  ASSERT_TRUE(screen.SelectedAnnotation);
  // The map opens around the reference point; the selected pin is brought into view.
  MKCoordinateRegion region = screen.MapView->region();
  region.center = screen.SelectedAnnotation->coordinate();
  screen.MapView->setRegion(region, false);
  Settle();
  auto pin = std::dynamic_pointer_cast<WeatherAnnotationView>(
      screen.MapView->viewForAnnotation(screen.SelectedAnnotation));
  ASSERT_TRUE(pin && pin->Callout);
  const CGRect line = pin->Callout->ForecastArea;
  const CGPoint onLine = pin->convertPointToView(
      {line.MidX() + pin->Callout->FrameRect.X(), line.MidY() + pin->Callout->FrameRect.Y()},
      nullptr);
  auto forecasts = [&] {
    int n = 0;
    for (const auto& r : weather_.Requests()) n += r.starts_with("/forecast/");
    return n;
  };
  ASSERT_TRUE(screen.ForecastHidden);

  // In: one download, the panel shown.
  Click(onLine);
  ASSERT_TRUE(fdn::MainLoop::Main().RunUntil([&] { return !screen.ForecastHidden; }, 30));
  Settle();
  EXPECT_EQ(forecasts(), 1);
  EXPECT_FALSE(screen.ForecastHidden);

  // The panel now covers the map; its close button slides it out without a download.
  Click(CenterInWindow(*screen.ForecastPanel->CloseButton));
  Settle();
  EXPECT_TRUE(screen.ForecastHidden);
  EXPECT_EQ(forecasts(), 1);

  // A press on the line dragged off before its release does nothing.
  Button(SDL_MOUSEBUTTONDOWN, static_cast<int>(onLine.x), static_cast<int>(onLine.y));
  Move(static_cast<int>(onLine.x), static_cast<int>(onLine.y) + 20);
  Button(SDL_MOUSEBUTTONUP, static_cast<int>(onLine.x), static_cast<int>(onLine.y) + 20);
  Settle();
  EXPECT_TRUE(screen.ForecastHidden);
  EXPECT_EQ(forecasts(), 1);
}

}  // namespace
