/*
 * Runs a web page screen whose content depends on a location chosen in a sliding panel. Initialize
 * builds the panel and wires the handlers, so it has to come before the first refresh, which uses
 * the hidden centre and the shell. A pick only stores the location under PageMutex_; closing the
 * panel or refreshing starts a task around DownloadBidsPage, which leaves its result in page_, and
 * ShowPage hands that to the web view as a separate step on the main thread.
 */
#include "pages/BidsController.h"

#include <algorithm>

#include "foundation/NSURL.h"
#include "pages/PickerModel.h"
#include "pages/WebPage.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UIPickerView.h"
#include "ui/UIScreen.h"
#include "ui/UIWebView.h"

namespace {

// The panel's share of the screen's height, below the part that stays visible, as the
// single-precision factors the layout was drawn with.
constexpr double kPanelTop = static_cast<double>(0.4f);
// Together with kPanelTop this makes up the whole height, so the shown panel ends at the view's
// bottom edge.
constexpr double kPanelHeight = static_cast<double>(0.6f);
constexpr double kPanelGrey = static_cast<double>(0.95f);
constexpr double kInnerTop = 5;
constexpr double kDoneWidth = 100;
constexpr double kDoneHeight = 44;
constexpr double kPickerTop = 50;
// The page gets the screen's width less this margin.
constexpr double kWidthMargin = 30;

double ScreenWidth() {
  return UIScreen::mainScreen().bounds().Width();
}

}  // namespace

// Index 6 makes "Sioux Crossing" the first location. No callbacks are wired here, because Weak()
// needs an object that a shared_ptr already owns.
BidsController::BidsController()
    : LocationNames(std::make_shared<const std::vector<std::string>>(BuiltInLocationNames.begin(),
                                                                     BuiltInLocationNames.end())) {
  SelectedLocation_ = (*LocationNames)[InitialLocationIndex];
  PickerPanel = std::make_shared<UIViewController>();
  // The first picker-driven download needs a task to follow.
  BackgroundTask_ = sys::Task::Run([] {});
}

void BidsController::Register() {
  using C = BidsController;
  ui::RegisterViewController<C>(
      ClassName,
      {ui::Outlet("LocationButton", &C::LocationButton), ui::Outlet("MainView", &C::MainView),
       ui::Outlet("PhoneNumButton", &C::PhoneNumButton), ui::Outlet("PhoneText", &C::PhoneText),
       ui::Outlet("WebView", &C::WebView)});
}

// The outlets must be connected by now. The panel is built first because that computes
// PickerHiddenCenter, which the next line uses to park it out of sight.
void BidsController::Initialize(SplitViewController* shell) {
  BuildLocationPicker();
  PickerPanel->view()->setCenter(PickerHiddenCenter);
  PickerShown = false;
  WebPage::OnScrolled(WebView.get(), WebPage::WeakCall(Weak(), &BidsController::OnWebViewScrolled));
  if (LocationButton)
    LocationButton->addTarget(WebPage::WeakCall(Weak(), &BidsController::ToggleLocationPicker),
                              UIControlEventTouchUpInside);
  if (PhoneNumButton)
    PhoneNumButton->addTarget(WebPage::WeakCall(Weak(), &BidsController::CallBidsPhone),
                              UIControlEventTouchUpInside);
  Shell = shell;
}

void BidsController::viewDidLoad() {
  UIViewController::viewDidLoad();
  DownloadBidsPage();
}

void BidsController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  RefreshPage();
}

void BidsController::BuildLocationPicker() {
  const double viewHeight = view()->frame().Height();
  const double width = ScreenWidth();
  auto panel = PickerPanel->view();

  panel->setFrame(CGRectMake(0, kPanelTop * viewHeight, width, kPanelHeight * viewHeight));
  panel->setBackgroundColor(UIColor::colorWithRed(kPanelGrey, kPanelGrey, kPanelGrey, 1.0));
  PickerShownCenter = panel->center();
  // One panel height lower puts the panel's top at the view's bottom. In a view 480 high the panel
  // starts at 192 and is 288 high, so its centre is at 336 when shown and 624 when hidden.
  PickerHiddenCenter = CGPoint{PickerShownCenter.x, PickerShownCenter.y + panel->frame().Height()};

  // Starting 5 below the panel's top leaves a grey strip visible above the white area.
  auto inner = std::make_shared<UIView>(CGRectMake(0, kInnerTop, width, kPanelHeight * viewHeight));
  inner->setBackgroundColor(UIColor::whiteColor());
  panel->addSubview(inner);

  auto done = UIButton::buttonWithType(UIButtonType::System);
  done->setBackgroundColor(UIColor::whiteColor());
  done->setTitle(std::string(DoneCaption), UIControlStateNormal);
  done->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  done->setFrame(CGRectMake(width - kDoneWidth, 0, kDoneWidth, kDoneHeight));
  done->addTarget(WebPage::WeakCall(Weak(), &BidsController::ClosePicker),
                  UIControlEventTouchUpInside);
  inner->addSubview(done);

  Picker_ = std::make_shared<PickerModel>(LocationNames);
  // The controller owns the model and the model owns this handler, so a strong capture would form
  // a cycle and keep both alive.
  Picker_->ValueChanged.Add(sys::Event<PickerModel&, const PickerChangedEventArgs&>::MakeHandler(
      [weak = Weak()](PickerModel&, const PickerChangedEventArgs& args) {
        if (auto self = weak.lock()) self->OnPickerValueChanged(args);
      }));

  PickerView_ = std::make_shared<UIPickerView>();
  PickerView_->setShowsSelectionIndicator(true);
  PickerView_->setModel(Picker_);
  PickerView_->setBackgroundColor(UIColor::whiteColor());
  // Half the inner height: 144 for an inner view 288 high, so the picker spans 50 to 194, below
  // the Done button, which ends at 44.
  PickerView_->setFrame(CGRectMake(0, kPickerTop, width, inner->frame().Height() / 2));
  SelectShownLocation();
  inner->addSubview(PickerView_);

  view()->addSubview(panel);
  view()->bringSubviewToFront(panel);
}

// Only the centre is set between begin and commit, so that move is what gets animated.
void BidsController::AnimatePicker(CGPoint center) {
  UIView::beginAnimations(SplitViewController::PanelAnimationId, nullptr);
  UIView::setAnimationDuration(PickerSlideSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationRepeatCount(0);
  UIView::setAnimationDelegate(this);
  PickerPanel->view()->setCenter(center);
  UIView::commitAnimations();
}

void BidsController::SelectShownLocation() {
  const std::string location = SelectedLocation();
  const auto& names = *LocationNames;
  const auto found = std::find(names.begin(), names.end(), location);
  // The model shares LocationNames, so an index in the list is also the picker row. A location
  // that is not in the list leaves the picker's row as it is.
  if (PickerView_ && found != names.end()) PickerView_->selectRow(found - names.begin(), 0, false);
}

// A tap while the picker is open does the same as Done: it closes the picker and fetches.
void BidsController::ToggleLocationPicker() {
  if (!PickerShown) {
    // The picker opens on the location whose page is shown.
    SelectShownLocation();
    AnimatePicker(PickerShownCenter);
    PickerShown = true;
    return;
  }
  FetchChosenLocation();
}

void BidsController::ClosePicker() {
  FetchChosenLocation();
}

// Fetches even if the choice did not change. The task holds the controller weakly while it waits
// its turn, then strongly through the download and the showing.
void BidsController::FetchChosenLocation() {
  AnimatePicker(PickerHiddenCenter);
  PickerShown = false;
  auto overlay = WebPage::ShowOverlay(Shell);
  auto weak = Weak();
  BackgroundTask_ = BackgroundTask_->ContinueWith([weak, overlay](const sys::TaskPtr&) {
    auto self = weak.lock();
    if (!self) return;
    self->DownloadBidsPage();
    // Waiting is what makes capturing overlay by reference valid, since it lives in the task's
    // function. It also keeps the next chained download from starting before this page is shown.
    WebPage::OnMainThreadAndWait([self, &overlay] {
      WebPage::HideOverlay(self->Shell, overlay);
      self->ShowPage();
    });
  });
}

void BidsController::RefreshPage() {
  AnimatePicker(PickerHiddenCenter);
  PickerShown = false;
  auto overlay = WebPage::ShowOverlay(Shell);
  // Storing the refresh's task makes the next picker-driven download continue from it.
  BackgroundTask_ =
      WebPage::RunRefresh(Weak(), &BidsController::DownloadBidsPage, std::move(overlay));
}

// Works on a copy of the location, so the lock is not held during the download and a pick made
// meanwhile affects only later fetches. The result is recorded with the location that was
// requested, not the one selected by then.
void BidsController::DownloadBidsPage() {
  std::string location;
  {
    std::lock_guard lock(PageMutex_);
    // An empty selection falls back to the first name, "Prairie Junction", and stores it, so the
    // picker and the page agree.
    if (SelectedLocation_.empty()) SelectedLocation_ = LocationNames->front();
    location = SelectedLocation_;
  }
  auto body = WebPage::Download([&location] {
    return Settings::FillAddress(Settings::BidsPageAddressFormat(),
                                 {SiteRequestValue, LayoutRequestValue, "", location});
  });
  if (!body) return page_.Failed(location);

  std::string page = std::move(*body);
  // An empty body stays empty instead of turning into a page with just a width tag. On a screen
  // 320 wide the inserted tag asks for 290; invariant formatting keeps a fraction's decimal point
  // from becoming a comma in some locales.
  if (!page.empty()) {
    // A page without a head element gets the width at its very start.
    const size_t position = WebPage::EndOfHeadTag(page);
    const std::string width = WidthPrefix +
                              sys::Culture::InvariantFormatDouble(ScreenWidth() - kWidthMargin) +
                              WidthSuffix;
    page.insert(position, width);
  }
  page_.Loaded(std::move(page), std::move(location));
}

void BidsController::ShowPage() {
  WebPage::Show(WebView.get(), page_.ToShow(), PageBottomInset);
}

void BidsController::OnWebViewScrolled() {
  // RefreshArmed carries the pull's state from one scroll event to the next, so it must outlive
  // this call.
  if (WebPage::TakeArmedPull(WebView.get(), RefreshArmed)) RefreshPage();
}

void BidsController::CallBidsPhone() {
  auto url = NSURL::initWithString(BidsPhoneUrl);
  auto& application = UIApplication::sharedApplication();
  // A device that cannot place calls ignores the tap.
  if (application.canOpenURL(url)) application.openURL(url);
}

// Stores the choice without fetching, so turning the picker past several rows costs one download,
// made at closing.
void BidsController::OnPickerValueChanged(const PickerChangedEventArgs& args) {
  SetSelectedLocation(args.SelectedValue());
}

void BidsController::ReleaseOutlets() {
  LocationButton.reset();
  MainView.reset();
  PhoneNumButton.reset();
  PhoneText.reset();
  WebView.reset();
}

std::string BidsController::PageHtml() const {
  return page_.Html();
}

// Returns a copy made under the lock; a reference could be read while another thread changes the
// string.
std::string BidsController::SelectedLocation() const {
  std::lock_guard lock(PageMutex_);
  return SelectedLocation_;
}

void BidsController::SetSelectedLocation(std::string location) {
  std::lock_guard lock(PageMutex_);
  SelectedLocation_ = std::move(location);
}

// Throws std::bad_weak_ptr if no shared_ptr owns the controller yet.
std::weak_ptr<BidsController> BidsController::Weak() {
  return std::static_pointer_cast<BidsController>(shared_from_this());
}
