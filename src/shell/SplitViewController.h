#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ui/UIKitTypes.h"
#include "ui/UIViewController.h"

class UIButton;
class UIStoryboard;
class UINavigationController;
class UITableViewController;
class LocationStore;
class LoadingOverlay;
class BidsController;
class AccountLoginController;
class MapController;
class MarketController;
class AccountHomePageController;
class AccountInvoicesController;
class AccountInvoiceDataController;
class AccountStatementViewController;
class WeatherMapController;
class AccountStatementsListController;
class GDDController;
class GDUMapController;

// The shell: the one controller on screen for the whole run. It owns the navigation controller
// that shows one screen at a time below the top area, one instance of every screen, the sidebar
// menu, the top bar, the location store and the current loading overlay. Screens get the shell
// once through their Initialize and switch, push and pop screens only through it; they also
// reach each other through its screen fields. Main thread only. A screen whose class is not
// built into this app (or is missing from the storyboard) stays null, and every operation that
// would use it does nothing for it.
class SplitViewController : public UIViewController {
 public:
  static constexpr const char* ClassName = "SplitViewController";

  SplitViewController();
  ~SplitViewController() override;

  // Storyboard names and identifiers.
  static constexpr const char* PhoneStoryboardName = "MainStoryboard_iPhone";
  static constexpr const char* PadStoryboardName = "MainStoryboard_iPad";
  static constexpr const char* ShellIdentifier = "SplitViewController";

  // Top bar: button titles and bundle image names, by role. The storyboard-screen button shows
  // the map pin image, the same image the location pins use.
  static constexpr const char* MenuButtonTitle = "Menu";
  static constexpr const char* LocationsButtonTitle = "Locations";
  static constexpr const char* BidsButtonTitle = "Bids";
  static constexpr const char* StoryboardScreenButtonTitle = "Contact";
  static constexpr const char* MenuImageName = "menu";
  static constexpr const char* LocationsImageName = "locations";
  static constexpr const char* BidsImageName = "bids";
  static constexpr const char* PinImageName = "pin";
  static constexpr const char* BarFontName = "HelveticaNeue";
  static constexpr const char* PanelAnimationId = "SlidePanel";

  void viewDidLoad() override;  // ViewDidLoad: builds the shell and creates the screens

  void SetScreen(const std::shared_ptr<UIViewController>& screen);
  void PushScreen(const std::shared_ptr<UIViewController>& screen, bool animated);
  void PopScreen(bool animated);
  void ShowLocationMap();

  // Sidebar menu and top bar.
  void BuildMenu();
  void ShowMenu();
  void HideMenu();
  void Animate(const std::shared_ptr<UIView>& view, CGPoint center);
  void BuildTopBar();
  void ConfigureBarButton(const std::shared_ptr<UIButton>& button, const std::string& title,
                          const std::string& imageName, long long index);
  void ToggleMenu();
  void OnMapButton();
  void OnBidsButton();
  void OnStoryboardScreenButton();

  // Whether a customer is logged in (the login screen exists and holds an account identifier).
  bool IsLoggedIn() const;

  // The screens in creation order (ScreenTable() in Screens.cpp has one row per index, checked
  // at compile time), and each screen as a plain view controller (null while the screen is
  // missing). The shell switches screens through these, so it needs no screen class.
  enum class ScreenIndex {
    Bids,
    Login,
    Map,
    StoryboardScreen,
    Market,
    WeatherMap,
    AccountHome,
    Invoices,
    InvoiceData,
    StatementsList,
    StatementView,
    Gdd,
    GduMap,
    Count
  };
  std::shared_ptr<UIViewController> ScreenController(ScreenIndex index) const;
  // Replaces the stack with the one screen, animated (as SetScreen); nothing for a missing one.
  void SwitchTo(ScreenIndex index);

  // Fields; the screen table stores each screen in its own.
  std::shared_ptr<UITableViewController> Sidebar;
  std::shared_ptr<BidsController> BidsScreen;
  std::shared_ptr<AccountLoginController> LoginScreen;
  std::shared_ptr<UIViewController> StoryboardScreen;
  std::shared_ptr<MapController> MapScreen;
  std::shared_ptr<MarketController> MarketScreen;
  std::shared_ptr<AccountHomePageController> AccountHomeScreen;
  std::shared_ptr<AccountInvoicesController> InvoicesScreen;
  std::shared_ptr<AccountInvoiceDataController> InvoiceDataScreen;
  std::shared_ptr<AccountStatementViewController> StatementViewScreen;
  std::shared_ptr<WeatherMapController> WeatherMapScreen;
  std::shared_ptr<AccountStatementsListController> StatementsListScreen;
  std::shared_ptr<GDDController> GddScreen;
  std::shared_ptr<GDUMapController> GduMapScreen;
  std::shared_ptr<UINavigationController> Navigation;
  std::shared_ptr<LoadingOverlay> CurrentOverlay;
  std::vector<std::string> MenuTitles;
  std::unique_ptr<LocationStore> Store;
  double StatusBarHeight = 20.0;
  double TopAreaHeight = 50.0;
  double ScreenWidth = 0;
  double ContentHeight = 0;
  double AnimationDuration = 0.25;
  double SidebarWidthFraction = static_cast<double>(0.6f);
  CGPoint SidebarShownCenter{};
  CGPoint SidebarHiddenCenter{};
  bool MenuOpen = false;

 private:
  void CreateScreens(UIStoryboard& storyboard);

  std::array<std::shared_ptr<UIViewController>, static_cast<size_t>(ScreenIndex::Count)> Screens_;
};
