/*
 * Fetches an HTML page on each showing or pull and keeps it in page_ until ShowPage passes it to
 * the web view. Initialize must run before the first showing, since RefreshPage needs Shell for
 * the overlay, and the scroll handler it installs leads back to RefreshPage.
 */
#include "pages/MarketController.h"

#include "pages/BidsController.h"
#include "pages/WebPage.h"
#include "settings/Settings.h"
#include "system/Culture.h"
#include "ui/UIScreen.h"
#include "ui/UIWebView.h"

// The width is read once here, so downloads use a stored number and need no call to the screen.
MarketController::MarketController()
    : BackgroundTask(sys::Task::Run([] {})), ScreenWidth(UIScreen::mainScreen().bounds().Width()) {}

void MarketController::Register() {
  using C = MarketController;
  ui::RegisterViewController<C>(
      ClassName, {ui::Outlet("MainView", &C::MainView), ui::Outlet("WebView", &C::WebView)});
}

void MarketController::Initialize(SplitViewController* shell) {
  WebPage::OnScrolled(WebView.get(),
                      WebPage::WeakCall(Weak(), &MarketController::OnWebViewScrolled));
  Shell = shell;
}

void MarketController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  RefreshPage();
}

void MarketController::RefreshPage() {
  auto overlay = WebPage::ShowOverlay(Shell);
  BackgroundTask =
      WebPage::RunRefresh(Weak(), &MarketController::DownloadMarketPage, std::move(overlay));
}

// The width travels in the request, so the body is stored unchanged. A screen 320 wide asks for
// 305. Without a body, only the failure is recorded.
void MarketController::DownloadMarketPage() {
  auto body = WebPage::Download([this] {
    return Settings::FillAddress(
        Settings::MarketsPageAddressFormat(),
        {BidsController::SiteRequestValue, BidsController::LayoutRequestValue,
         sys::Culture::InvariantFormatDouble(ScreenWidth - WidthMargin)});
  });
  if (!body) return page_.Failed("");
  page_.Loaded(std::move(*body), "");
}

void MarketController::ShowPage() {
  WebPage::Show(WebView.get(), page_.ToShow(), PageBottomInset);
}

void MarketController::OnWebViewScrolled() {
  if (WebPage::TakeArmedPull(WebView.get(), RefreshArmed)) RefreshPage();
}

void MarketController::ReleaseOutlets() {
  MainView.reset();
  WebView.reset();
}

std::string MarketController::PageHtml() const {
  return page_.Html();
}

std::weak_ptr<MarketController> MarketController::Weak() {
  return std::static_pointer_cast<MarketController>(shared_from_this());
}
