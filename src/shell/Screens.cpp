#include "shell/Screens.h"

#include <utility>
#include <vector>

#include "accounts/AccountHomePageController.h"
#include "accounts/AccountInvoiceDataController.h"
#include "accounts/AccountInvoicesController.h"
#include "accounts/AccountLoginController.h"
#include "accounts/AccountStatementViewController.h"
#include "accounts/AccountStatementsListController.h"
#include "accounts/AccountSubAccountListController.h"
#include "agronomy/GDDController.h"
#include "agronomy/GDUMapController.h"
#include "locations/MapController.h"
#include "map/MKMapView.h"
#include "pages/BidsController.h"
#include "pages/MarketController.h"
#include "shell/AppDelegate.h"
#include "shell/RootController.h"
#include "shell/SplitViewController.h"
#include "shell/StoryboardControllers.h"
#include "ui/UIStoryboard.h"
#include "ui/UIViewController.h"
#include "weather/WeatherMapController.h"

// A screen's row: Built<TheClass, &SplitViewController::TheField>(Screen::TheIndex, "Identifier",
// "TheClass") calls TheClass::Register() (the class and its outlets into the storyboard
// registry), stores the instance in the shell's field and calls
// TheClass::Initialize(SplitViewController*) after loadView. The map and weather screens also
// have the hook bodies at the end of this file.

namespace {

using Screen = SplitViewController::ScreenIndex;

// A screen with a class of its own: C has `static void Register()` (registers the class and its
// outlets with the storyboard registry under its class name) and
// `void Initialize(SplitViewController* shell)`.
template <class C, std::shared_ptr<C> SplitViewController::*Field>
bool StoreAs(SplitViewController& shell, const std::shared_ptr<UIViewController>& controller) {
  auto typed = std::dynamic_pointer_cast<C>(controller);
  if (!typed) return false;
  shell.*Field = std::move(typed);
  return true;
}

template <class C, std::shared_ptr<C> SplitViewController::*Field>
void InitializeAs(SplitViewController& shell) {
  (shell.*Field)->Initialize(&shell);
}

template <class C, std::shared_ptr<C> SplitViewController::*Field>
constexpr ScreenEntry Built(Screen index, const char* identifier, const char* className) {
  return ScreenEntry{
      index, identifier, className, &StoreAs<C, Field>, &InitializeAs<C, Field>, &C::Register};
}

// The storyboard-only screen: any view controller, no Initialize.
bool StoreStoryboardScreen(SplitViewController& shell,
                           const std::shared_ptr<UIViewController>& controller) {
  if (!controller) return false;
  shell.StoryboardScreen = controller;
  return true;
}

constexpr ScreenEntry StoryboardOnly(Screen index, const char* identifier) {
  return ScreenEntry{index,   identifier, "UIViewController", &StoreStoryboardScreen,
                     nullptr, nullptr};
}

constexpr std::array<ScreenEntry, kScreenCount> kScreens = {
    Built<BidsController, &SplitViewController::BidsScreen>(Screen::Bids, "BidsScreen",
                                                            "BidsController"),
    Built<AccountLoginController, &SplitViewController::LoginScreen>(Screen::Login, "LoginScreen",
                                                                     "AccountLoginController"),
    Built<MapController, &SplitViewController::MapScreen>(Screen::Map, "MapScreen",
                                                          "MapController"),
    StoryboardOnly(Screen::StoryboardScreen, "StoryboardScreen"),
    Built<MarketController, &SplitViewController::MarketScreen>(Screen::Market, "MarketScreen",
                                                                "MarketController"),
    Built<WeatherMapController, &SplitViewController::WeatherMapScreen>(
        Screen::WeatherMap, "WeatherMapScreen", "WeatherMapController"),
    Built<AccountHomePageController, &SplitViewController::AccountHomeScreen>(
        Screen::AccountHome, "AccountHomeScreen", "AccountHomePageController"),
    Built<AccountInvoicesController, &SplitViewController::InvoicesScreen>(
        Screen::Invoices, "InvoicesScreen", "AccountInvoicesController"),
    Built<AccountInvoiceDataController, &SplitViewController::InvoiceDataScreen>(
        Screen::InvoiceData, "InvoiceDataScreen", "AccountInvoiceDataController"),
    Built<AccountStatementsListController, &SplitViewController::StatementsListScreen>(
        Screen::StatementsList, "StatementsListScreen", "AccountStatementsListController"),
    Built<AccountStatementViewController, &SplitViewController::StatementViewScreen>(
        Screen::StatementView, "StatementViewScreen", "AccountStatementViewController"),
    Built<GDDController, &SplitViewController::GddScreen>(Screen::Gdd, "GddScreen",
                                                          "GDDController"),
    Built<GDUMapController, &SplitViewController::GduMapScreen>(Screen::GduMap, "GduMapScreen",
                                                                "GDUMapController"),
};

// Every row sits at its own index (a missing row fails here too: its index is then 0).
constexpr bool EveryRowAtItsIndex() {
  for (size_t i = 0; i < kScreens.size(); ++i)
    if (static_cast<size_t>(kScreens[i].Index) != i) return false;
  return true;
}
static_assert(EveryRowAtItsIndex(), "kScreens must list the screens in ScreenIndex order");

}  // namespace

const std::array<ScreenEntry, kScreenCount>& ScreenTable() {
  return kScreens;
}

bool SplitViewController::IsLoggedIn() const {
  return LoginScreen && !LoginScreen->AccountId.IsEmpty();
}

void UpdateUserLocationWithZoom(MapController& map) {
  map.UpdateUserLocation(true);
}

void ReloadRadarAndOverlays(WeatherMapController& weather) {
  weather.LoadRadarImage(true);
  weather.ShowOverlays();
}

void RegisterAppClasses() {
  static const bool registered = [] {
    map::RegisterMapClasses();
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
