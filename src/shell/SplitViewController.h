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
struct ScreenEntry;

// What the shell asks of the screen at ScreenIndex::Login, which holds the customer's session.
class LoginStatus {
 public:
  virtual bool IsLoggedIn() const = 0;

 protected:
  ~LoginStatus() = default;
};

// The shell: the one controller on screen for the whole run. It owns the navigation controller
// that shows one screen at a time below the top area, one instance of every screen, the sidebar
// menu, the top bar, the location store and the current loading overlay. Screens get the shell
// once through their Initialize and switch, push and pop screens only through it; they also
// reach each other through it, by index (Screen<TheClass>). The shell knows no screen class:
// which screens it builds comes from the table handed to UseScreens. Main thread only. A screen
// whose class is not built into this app (or is missing from the storyboard) stays null, and
// every operation that would use it does nothing for it.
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

  // Whether a customer is logged in (the login screen exists and says so).
  bool IsLoggedIn() const;

  // The screens in creation order (the table handed to UseScreens has one row per index), and
  // each screen as a plain view controller (null while the screen is missing).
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
  // The screen at `index` as its own class; null while it is missing or of another class. A
  // screen reaching a sibling includes the sibling's header itself.
  template <class C>
  std::shared_ptr<C> Screen(ScreenIndex index) const {
    return std::dynamic_pointer_cast<C>(ScreenController(index));
  }
  // Puts a screen at `index` (or takes it away, with null); the table's screens get there when
  // the shell's view loads.
  void SetScreenController(ScreenIndex index, std::shared_ptr<UIViewController> controller);
  // Replaces the stack with the one screen, animated (as SetScreen); nothing for a missing one.
  void SwitchTo(ScreenIndex index);
  // Runs the step the screen's table row takes when a person chooses the screen from the menu
  // or the top bar (ScreenEntry::Chosen); nothing for a missing screen or a row without one.
  void ScreenChosen(ScreenIndex index);

  // The screens every shell builds from here on, one row per ScreenIndex at that index; the app
  // hands them over once at start-up, before a shell loads its view. Without them a shell has
  // none. The table must outlive every shell.
  static void UseScreens(
      const std::array<ScreenEntry, static_cast<size_t>(ScreenIndex::Count)>& table);

  // Fields.
  std::shared_ptr<UITableViewController> Sidebar;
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

inline constexpr size_t kScreenCount = static_cast<size_t>(SplitViewController::ScreenIndex::Count);

// One row of the screen table the app hands the shell: how to make, check and start one screen.
struct ScreenEntry {
  SplitViewController::ScreenIndex Index;
  // Storyboard identifier, the same in the phone and the pad storyboard.
  const char* Identifier;
  // The custom class the storyboards name for the scene.
  const char* ClassName;
  // Whether the storyboard's controller is of the screen's class (any controller, for a screen
  // with no class of its own).
  bool (*IsOfClass)(const UIViewController& controller);
  // The screen's Initialize with the shell; null for a screen with no class of its own.
  void (*Initialize)(UIViewController& screen, SplitViewController& shell);
  // Registers the class (and its outlets) with the storyboard registry; null when it needs none.
  void (*Register)();
  // What the screen does when a person chooses it from the menu or the top bar; null for nothing.
  void (*Chosen)(UIViewController& screen);
};
