#include "shell/Screens.h"

#include <utility>

#include "accounts/AccountHomePageController.h"
#include "accounts/AccountInvoiceDataController.h"
#include "accounts/AccountInvoicesController.h"
#include "accounts/AccountLoginController.h"
#include "accounts/AccountStatementViewController.h"
#include "accounts/AccountStatementsListController.h"
#include "accounts/AccountSubAccountListController.h"
#include "pages/BidsController.h"
#include "pages/MarketController.h"
#include "shell/AppDelegate.h"
#include "shell/RootController.h"
#include "shell/SplitViewController.h"
#include "shell/StoryboardControllers.h"
#include "ui/UIViewController.h"

// ---------------------------------------------------------------------------------------------
// Screen classes. Wiring a screen whose class has landed takes two edits, both in this file:
//   1. include its header below;
//   2. in ScreenTable(), replace its Pending("Identifier", "TheClass") line by
//        Built<TheClass, &SplitViewController::TheField>("Identifier", "TheClass"),
//      and delete its entry in PendingScreens(). Built calls TheClass::Register() (the class and
//      its outlets into the storyboard registry), stores the instance in the shell's field and
//      calls TheClass::Initialize(SplitViewController*) after loadView.
// The map and weather screens also fill in the hook bodies at the end of this file.
// ---------------------------------------------------------------------------------------------

namespace {

// An outlet of a screen whose class is not built yet: the storyboard may connect it, nothing
// receives it.
ui::OutletBinding PendingOutlet(std::string name, std::string viewClass) {
  return ui::OutletBinding{std::move(name), std::move(viewClass),
                           [](const std::shared_ptr<UIView>&) { return true; },
                           [](UIViewController&, const std::shared_ptr<UIView>&) {}};
}

struct PendingScreen {
  const char* ClassName;
  std::vector<std::pair<const char*, const char*>> Outlets;  // name, view class
};

// The outlets each pending screen's storyboard scene carries, so the storyboards stay complete
// while the classes are written.
const std::vector<PendingScreen>& PendingScreens() {
  static const std::vector<PendingScreen> screens = {
      {"MapController",
       {{"FilterButton", "UIButton"}, {"LocationButton", "UIButton"}, {"MapView", "UIView"}}},
      {"WeatherMapController", {{"MapView", "UIView"}}},
      {"GDDController",
       {{"CalculateButton", "UIButton"},
        {"ChangeDateBtn", "UIButton"},
        {"ForecastValue", "UILabel"},
        {"GDDValue", "UILabel"},
        {"Latitude", "UITextField"},
        {"Longitude", "UITextField"},
        {"MapBtn", "UIButton"},
        {"PlantingDate", "UITextField"}}},
      {"GDUMapController", {{"MapView", "UIView"}, {"SaveLocationBtn", "UIButton"}}},
  };
  return screens;
}

// A screen whose class is not built yet: its class name stands for a plain view controller.
ScreenEntry Pending(const char* identifier, const char* className) {
  std::vector<std::pair<const char*, const char*>> outletNames;
  for (const auto& screen : PendingScreens())
    if (std::string(screen.ClassName) == className) outletNames = screen.Outlets;
  auto registerClass = [name = std::string(className), outletNames] {
    std::vector<ui::OutletBinding> outlets;
    for (const auto& [outlet, viewClass] : outletNames)
      outlets.push_back(PendingOutlet(outlet, viewClass));
    ui::RegisterViewControllerClass(
        name, [] { return std::make_shared<UIViewController>(); }, std::move(outlets));
  };
  return ScreenEntry{
      identifier,
      className,
      [](SplitViewController&, const std::shared_ptr<UIViewController>&) { return false; },
      {},
      std::move(registerClass)};
}

// A screen with a class of its own: C has `static void Register()` (registers the class and its
// outlets with the storyboard registry under its class name) and
// `void Initialize(SplitViewController* shell)`.
template <class C, std::shared_ptr<C> SplitViewController::*Field>
ScreenEntry Built(const char* identifier, const char* className) {
  return ScreenEntry{
      identifier, className,
      [](SplitViewController& shell, const std::shared_ptr<UIViewController>& controller) {
        auto typed = std::dynamic_pointer_cast<C>(controller);
        if (!typed) return false;
        shell.*Field = std::move(typed);
        return true;
      },
      [](SplitViewController& shell) { (shell.*Field)->Initialize(&shell); },
      [] { C::Register(); }};
}

// The storyboard-only screen: any view controller, no Initialize.
ScreenEntry StoryboardOnly(const char* identifier) {
  return ScreenEntry{identifier,
                     "UIViewController",
                     [](SplitViewController& shell, const std::shared_ptr<UIViewController>& c) {
                       if (!c) return false;
                       shell.StoryboardScreen = c;
                       return true;
                     },
                     {},
                     {}};
}

}  // namespace

const std::vector<ScreenEntry>& ScreenTable() {
  static const std::vector<ScreenEntry> table = {
      Built<BidsController, &SplitViewController::BidsScreen>("BidsScreen", "BidsController"),
      Built<AccountLoginController, &SplitViewController::LoginScreen>("LoginScreen",
                                                                       "AccountLoginController"),
      Pending("MapScreen", "MapController"),
      StoryboardOnly("StoryboardScreen"),
      Built<MarketController, &SplitViewController::MarketScreen>("MarketScreen",
                                                                  "MarketController"),
      Pending("WeatherMapScreen", "WeatherMapController"),
      Built<AccountHomePageController, &SplitViewController::AccountHomeScreen>(
          "AccountHomeScreen", "AccountHomePageController"),
      Built<AccountInvoicesController, &SplitViewController::InvoicesScreen>(
          "InvoicesScreen", "AccountInvoicesController"),
      Built<AccountInvoiceDataController, &SplitViewController::InvoiceDataScreen>(
          "InvoiceDataScreen", "AccountInvoiceDataController"),
      Built<AccountStatementsListController, &SplitViewController::StatementsListScreen>(
          "StatementsListScreen", "AccountStatementsListController"),
      Built<AccountStatementViewController, &SplitViewController::StatementViewScreen>(
          "StatementViewScreen", "AccountStatementViewController"),
      Pending("GddScreen", "GDDController"),
      Pending("GduMapScreen", "GDUMapController"),
  };
  return table;
}

bool SplitViewController::IsLoggedIn() const {
  return LoginScreen && !LoginScreen->AccountId.IsEmpty();
}

void UpdateUserLocationWithZoom(MapController& /*map*/) {
  // With the map screen's class: map.UpdateUserLocation(true);
}

void ReloadRadarAndOverlays(WeatherMapController& /*weather*/) {
  // With the weather screen's class: weather.LoadRadarImage(true); weather.ShowOverlays();
}

void RegisterAppClasses() {
  static const bool registered = [] {
    ui::RegisterApplicationDelegate<AppDelegate>(AppDelegate::ClassName);
    ui::RegisterViewController<RootController>(RootController::ClassName);
    ui::RegisterViewController<SplitViewController>(SplitViewController::ClassName);
    for (const auto& screen : ScreenTable()) {
      if (screen.Register) screen.Register();
    }
    // Not among the shell's screens, but a layout may name it.
    AccountSubAccountListController::Register();
    RegisterStoryboardOnlyControllers();
    return true;
  }();
  (void)registered;
}
