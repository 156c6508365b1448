#include "app/Screens.h"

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
#include "app/AppDelegate.h"
#include "locations/MapController.h"
#include "map/MKMapView.h"
#include "pages/BidsController.h"
#include "pages/MarketController.h"
#include "shell/RootController.h"
#include "shell/SplitViewController.h"
#include "shell/StoryboardControllers.h"
#include "ui/UIStoryboard.h"
#include "ui/UIViewController.h"
#include "weather/WeatherMapController.h"

// A screen's row: Built<TheClass>(Screen::TheIndex, "Identifier", "TheClass") calls
// TheClass::Register() (the class and its outlets into the storyboard registry), accepts only a
// TheClass from the storyboard and calls TheClass::Initialize(SplitViewController*) after
// loadView. The map and weather screens add what they do when a person chooses them.

namespace {

using Screen = SplitViewController::ScreenIndex;

// A screen with a class of its own: C has `static void Register()` (registers the class and its
// outlets with the storyboard registry under its class name) and
// `void Initialize(SplitViewController* shell)`.
template <class C>
bool IsA(const UIViewController& controller) {
  return dynamic_cast<const C*>(&controller) != nullptr;
}

template <class C>
void InitializeAs(UIViewController& screen, SplitViewController& shell) {
  static_cast<C&>(screen).Initialize(&shell);
}

template <class C>
constexpr ScreenEntry Built(Screen index, const char* identifier, const char* className,
                            void (*chosen)(UIViewController&) = nullptr) {
  return ScreenEntry{index, identifier, className, &IsA<C>, &InitializeAs<C>, &C::Register, chosen};
}

// The storyboard-only screen: any view controller, no Initialize.
bool AnyController(const UIViewController& /*controller*/) {
  return true;
}

constexpr ScreenEntry StoryboardOnly(Screen index, const char* identifier) {
  return ScreenEntry{index,   identifier, "UIViewController", &AnyController, nullptr,
                     nullptr, nullptr};
}

// Chosen from the top bar or the menu, the locations map zooms to the user.
void ZoomToUser(UIViewController& screen) {
  if (auto* map = dynamic_cast<MapController*>(&screen)) map->UpdateUserLocation(true);
}

// Every visit to the weather map asks for the radar picture, which is kept while it is fresh.
void ReloadRadarAndOverlays(UIViewController& screen) {
  auto* weather = dynamic_cast<WeatherMapController*>(&screen);
  if (!weather) return;
  weather->LoadRadarImage(true);
  weather->ShowOverlays();
}

constexpr std::array<ScreenEntry, kScreenCount> kScreens = {
    Built<BidsController>(Screen::Bids, "BidsScreen", "BidsController"),
    Built<AccountLoginController>(Screen::Login, "LoginScreen", "AccountLoginController"),
    Built<MapController>(Screen::Map, "MapScreen", "MapController", &ZoomToUser),
    StoryboardOnly(Screen::StoryboardScreen, "StoryboardScreen"),
    Built<MarketController>(Screen::Market, "MarketScreen", "MarketController"),
    Built<WeatherMapController>(Screen::WeatherMap, "WeatherMapScreen", "WeatherMapController",
                                &ReloadRadarAndOverlays),
    Built<AccountHomePageController>(Screen::AccountHome, "AccountHomeScreen",
                                     "AccountHomePageController"),
    Built<AccountInvoicesController>(Screen::Invoices, "InvoicesScreen",
                                     "AccountInvoicesController"),
    Built<AccountInvoiceDataController>(Screen::InvoiceData, "InvoiceDataScreen",
                                        "AccountInvoiceDataController"),
    Built<AccountStatementsListController>(Screen::StatementsList, "StatementsListScreen",
                                           "AccountStatementsListController"),
    Built<AccountStatementViewController>(Screen::StatementView, "StatementViewScreen",
                                          "AccountStatementViewController"),
    Built<GDDController>(Screen::Gdd, "GddScreen", "GDDController"),
    Built<GDUMapController>(Screen::GduMap, "GduMapScreen", "GDUMapController"),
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
    SplitViewController::UseScreens(kScreens);
    return true;
  }();
  (void)registered;
}
