/*
 * Builds the app's frame in viewDidLoad and then switches screens inside it. BuildMenu goes first
 * because it measures the screen; the top bar and the navigation area are placed from those sizes.
 * CreateScreens then fills Screens_ from the table given to UseScreens, and the Bids screen
 * becomes the first one shown. Taps on the screen buttons arrive through the On... methods, which
 * close an open menu and replace the navigation stack by way of SwitchTo. MenuOpen and the two
 * sidebar centers are the state the menu methods share. Screens are looked up by index, and an
 * empty slot ends the operation quietly.
 */
#include "shell/SplitViewController.h"

#include <iostream>
#include <utility>

#include "data/LocationStore.h"
#include "shell/ListSource.h"
#include "shell/LoadingOverlay.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UIFont.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIStoryboard.h"
#include "ui/UITableView.h"
#include "ui/UITableViewController.h"

namespace {

constexpr double kTopBarHeight = 40;
constexpr double kBarFontSize = 10.0;
constexpr double kMenuRowHeight = 50;
constexpr double kTitleImageSpacing = 1.0;

// Handed over once at start-up, read by every shell after.
const std::array<ScreenEntry, kScreenCount>*& InstalledTable() {
  static const std::array<ScreenEntry, kScreenCount>* table = nullptr;
  return table;
}

}  // namespace

void SplitViewController::UseScreens(const std::array<ScreenEntry, kScreenCount>& table) {
  InstalledTable() = &table;
}

SplitViewController::SplitViewController()
    : Sidebar(std::make_shared<UITableViewController>()),
      Store(std::make_unique<LocationStore>(true)) {}

// Defined here, where LocationStore is a complete type; the header only forward-declares it, and
// unique_ptr needs the full class to delete it.
SplitViewController::~SplitViewController() = default;

void SplitViewController::viewDidLoad() {
  // No base call: the shell's view is the storyboard's plain view.
  view()->addSubview(Sidebar->view());

  const bool pad = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
  auto storyboard = UIStoryboard::storyboardWithName(pad ? PadStoryboardName : PhoneStoryboardName);

  BuildMenu();
  BuildTopBar();

  Navigation = std::make_shared<UINavigationController>();
  // On a 568-point-high screen ContentHeight is 548, so this area starts at 20 + 50 = 70 and is
  // 548 - 50 = 498 high, ending exactly at the bottom edge.
  Navigation->view()->setFrame(
      CGRectMake(0, StatusBarHeight + TopAreaHeight, ScreenWidth, ContentHeight - TopAreaHeight));
  Navigation->setNavigationBarHidden(true, false);
  view()->addSubview(Navigation->view());

  CreateScreens(*storyboard);

  if (auto bids = ScreenController(ScreenIndex::Bids)) Navigation->pushViewController(bids, false);
}

void SplitViewController::CreateScreens(UIStoryboard& storyboard) {
  const auto* table = InstalledTable();
  if (!table) return;
  // The slot is the row's position, not its Index field, so the rows must stand in ScreenIndex
  // order.
  for (size_t i = 0; i < table->size(); ++i) {
    const ScreenEntry& entry = (*table)[i];
    std::shared_ptr<UIViewController> controller;
    try {
      controller = storyboard.instantiateViewControllerWithIdentifier(entry.Identifier);
    } catch (const UIStoryboardException& e) {
      // A storyboard without the scene still starts the app, without that screen.
      std::cerr << "fieldapp: no screen \"" << entry.Identifier << "\": " << e.what() << '\n';
      continue;
    }
    // A scene of another class gives no screen; that is expected only of a screen whose class
    // is not built yet.
    if (!controller) continue;
    if (!entry.IsOfClass(*controller)) {
      if (entry.Initialize)
        std::cerr << "fieldapp: the scene \"" << entry.Identifier << "\" is a "
                  << controller->className() << ", not a " << entry.ClassName << '\n';
      continue;
    }
    // Stored before Initialize, so the screen can already find itself and the screens of earlier
    // rows through the shell; later rows have normally not been created yet, so Initialize must
    // not count on them.
    Screens_[i] = controller;
    controller->loadView();
    if (entry.Initialize) entry.Initialize(*controller, *this);
  }
}

std::shared_ptr<UIViewController> SplitViewController::ScreenController(ScreenIndex index) const {
  return Screens_[static_cast<size_t>(index)];
}

void SplitViewController::SetScreenController(ScreenIndex index,
                                              std::shared_ptr<UIViewController> controller) {
  Screens_[static_cast<size_t>(index)] = std::move(controller);
}

// The cast goes from the view controller to the separate LoginStatus interface, so the shell needs
// no knowledge of the login class. A missing screen, or one without that interface, counts as
// logged out.
bool SplitViewController::IsLoggedIn() const {
  const auto* login = dynamic_cast<const LoginStatus*>(ScreenController(ScreenIndex::Login).get());
  return login && login->IsLoggedIn();
}

void SplitViewController::ScreenChosen(ScreenIndex index) {
  const auto* table = InstalledTable();
  auto screen = ScreenController(index);
  if (!table || !screen) return;
  if (auto chosen = (*table)[static_cast<size_t>(index)].Chosen) chosen(*screen);
}

// Replaces the whole stack with this one screen, so anything pushed before is dropped and there is
// nothing to pop back to. Like PushScreen and PopScreen it needs Navigation, which viewDidLoad
// creates.
void SplitViewController::SetScreen(const std::shared_ptr<UIViewController>& screen) {
  if (!screen) return;
  Navigation->setViewControllers({screen}, true);
}

void SplitViewController::SwitchTo(ScreenIndex index) {
  SetScreen(ScreenController(index));
}

void SplitViewController::PushScreen(const std::shared_ptr<UIViewController>& screen,
                                     bool animated) {
  if (!screen) return;
  Navigation->pushViewController(screen, animated);
}

void SplitViewController::PopScreen(bool animated) {
  Navigation->popViewControllerAnimated(animated);
}

void SplitViewController::ShowLocationMap() {
  if (MenuOpen) HideMenu();
  if (!ScreenController(ScreenIndex::Map)) return;
  // The map zooms to the user before it shows.
  ScreenChosen(ScreenIndex::Map);
  SwitchTo(ScreenIndex::Map);
}

// ---- Sidebar menu ------------------------------------------------------------------------------

void SplitViewController::BuildMenu() {
  const CGRect screen = UIScreen::mainScreen().bounds();
  ScreenWidth = screen.Width();
  ContentHeight = screen.Height() - StatusBarHeight;

  auto panel = Sidebar->view();
  panel->setFrame(CGRectMake(0, StatusBarHeight + TopAreaHeight, ScreenWidth * SidebarWidthFraction,
                             ContentHeight));
  panel->setBackgroundColor(UIColor::whiteColor());

  SidebarShownCenter = panel->center();
  // The hidden center lies one panel width to the left. On a 320-point-wide screen the panel is
  // about 192 wide, with its shown center near x = 96 and its hidden center near x = -96, just
  // outside the left edge.
  SidebarHiddenCenter =
      CGPointMake(SidebarShownCenter.x - panel->frame().Width(), SidebarShownCenter.y);
  HideMenu();
  panel->setAutoresizingMask(UIViewAutoresizingNone);

  MenuTitles.clear();
  MenuTitles.push_back(ListSource::StoryboardScreenTitle);
  MenuTitles.push_back(ListSource::LocationsTitle);
  MenuTitles.push_back(ListSource::BidsTitle);
  MenuTitles.push_back(ListSource::MarketsTitle);
  MenuTitles.push_back(ListSource::WeatherTitle);
  MenuTitles.push_back(ListSource::GrowingDegreeDaysTitle);
  // The account row is how a customer reaches the login screen (and, logged in, the summary).
  MenuTitles.push_back(ListSource::AccountTitle);
  if (IsLoggedIn()) {
    MenuTitles.push_back(ListSource::InvoicesTitle);
    MenuTitles.push_back(ListSource::StatementsTitle);
  }
  MenuTitles.push_back(ListSource::EmptyTitle);

  auto source = std::make_shared<ListSource>(this);
  source->CellWidth = panel->frame().Width();

  auto table = std::make_shared<UITableView>();
  table->setSource(source);
  table->setRowHeight(kMenuRowHeight);
  // Takes the old panel's place: same frame, same place among the shell's subviews.
  Sidebar->setView(table);
}

void SplitViewController::ShowMenu() {
  auto panel = Sidebar->view();
  // The navigation view was added after the sidebar and covers the same area, so without this the
  // panel would slide in behind the current screen.
  view()->bringSubviewToFront(panel);
  Animate(panel, SidebarShownCenter);
  // Set at once, not when the slide ends, so a tap on the menu button during the animation already
  // reverses it.
  MenuOpen = true;
}

void SplitViewController::HideMenu() {
  Animate(Sidebar->view(), SidebarHiddenCenter);
  MenuOpen = false;
}

void SplitViewController::Animate(const std::shared_ptr<UIView>& view, CGPoint center) {
  UIView::beginAnimations(PanelAnimationId, nullptr);
  UIView::setAnimationDuration(AnimationDuration);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationRepeatCount(0);
  UIView::setAnimationDelegate(this);
  // Only changes made between beginAnimations and commitAnimations are animated, so the move must
  // stay inside the pair and come after the duration and curve that apply to it.
  view->setCenter(center);
  UIView::commitAnimations();
}

// ---- Top bar -----------------------------------------------------------------------------------

void SplitViewController::BuildTopBar() {
  auto bar = std::make_shared<UIViewController>();
  auto barView = bar->view();
  barView->setFrame(CGRectMake(0, StatusBarHeight, ScreenWidth, kTopBarHeight));
  barView->setBackgroundColor(UIColor::whiteColor());

  struct BarButton {
    const char* title;
    const char* image;
    void (SplitViewController::*handler)();
  };
  const BarButton buttons[] = {
      {MenuButtonTitle, MenuImageName, &SplitViewController::ToggleMenu},
      {LocationsButtonTitle, LocationsImageName, &SplitViewController::OnMapButton},
      {BidsButtonTitle, BidsImageName, &SplitViewController::OnBidsButton},
      {StoryboardScreenButtonTitle, PinImageName, &SplitViewController::OnStoryboardScreenButton},
  };

  // The buttons live in the shell's own view tree, so a strong reference in their handlers would
  // form a cycle and keep the shell alive. weak_from_this works only when a shared_ptr owns the
  // shell; otherwise the lock gives null and taps do nothing.
  std::weak_ptr<UIViewController> weakSelf = weak_from_this();
  std::vector<std::shared_ptr<UIButton>> made;
  long long index = 0;
  for (const auto& spec : buttons) {
    auto button = std::make_shared<UIButton>();
    ConfigureBarButton(button, spec.title, spec.image, index++);
    button->addTarget(
        [weakSelf, handler = spec.handler] {
          if (auto self = std::static_pointer_cast<SplitViewController>(weakSelf.lock()))
            (self.get()->*handler)();
        },
        UIControlEventTouchUpInside);
    made.push_back(std::move(button));
  }

  view()->addSubview(barView);
  for (const auto& button : made) barView->addSubview(button);
}

void SplitViewController::ConfigureBarButton(const std::shared_ptr<UIButton>& button,
                                             const std::string& title, const std::string& imageName,
                                             long long index) {
  button->setTitle(title, UIControlStateNormal);
  button->setFont(UIFont::fontWithName(BarFontName, kBarFontSize));
  button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  button->setImage(UIImage::imageNamed(imageName), UIControlStateNormal);
  const double quarter = ScreenWidth * 0.25;
  button->setFrame(CGRectMake(quarter * static_cast<double>(index), 0, quarter, kTopBarHeight));

  // Title under the image.
  const double s = kTitleImageSpacing;
  // The sizes are read from the button's subviews, so the title, font, image and frame must be set
  // first. A 20 by 20 image gives title insets of left -20 and bottom -21.
  const CGSize imageSize = button->imageView()->frame().size;
  button->setTitleEdgeInsets(UIEdgeInsetsMake(0, -imageSize.width, -(imageSize.height + s), 0));
  // Read after the title insets are set: they change the title label's frame.
  const CGSize titleSize = button->titleLabel()->frame().size;
  // With a title 30 wide and 12 high, the top inset is -(12 - 5) = -7 and the right inset -30,
  // which lifts the image and shifts it right over the title.
  button->setImageEdgeInsets(UIEdgeInsetsMake(-(titleSize.height - 5 * s), 0, 0, -titleSize.width));
}

void SplitViewController::ToggleMenu() {
  if (!MenuOpen) {
    ShowMenu();
    return;
  }
  HideMenu();
}

void SplitViewController::OnMapButton() {
  ShowLocationMap();
}

void SplitViewController::OnBidsButton() {
  if (MenuOpen) HideMenu();
  SwitchTo(ScreenIndex::Bids);
}

void SplitViewController::OnStoryboardScreenButton() {
  if (MenuOpen) HideMenu();
  SwitchTo(ScreenIndex::StoryboardScreen);
}
