#include "pages/WebPage.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/HttpClient.h"
#include "foundation/MainLoop.h"
#include "shell/LoadingOverlay.h"
#include "shell/SplitViewController.h"
#include "ui/UIScrollView.h"
#include "ui/UIWebView.h"

std::optional<std::string> WebPage::Download(const std::function<std::string()>& address) {
  try {
    return fdn::HttpClient::GetString(address());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool WebPage::TakeArmedPull(UIWebView* webView, bool& armed) {
  if (!webView || !armed) return false;
  const auto& scroll = webView->scrollView();
  if (!scroll || !(scroll->contentOffset().y < PullThreshold)) return false;
  armed = false;
  return true;
}

void WebPage::Show(UIWebView* webView, const std::string& html, double bottomInset) {
  if (html.empty() || !webView) return;
  webView->loadHTMLString(html, nullptr);
  if (webView->scrollView())
    webView->scrollView()->setContentInset(UIEdgeInsetsMake(0, 0, bottomInset, 0));
}

void WebPage::OnScrolled(UIWebView* webView, std::function<void()> handler) {
  if (!webView || !webView->scrollView()) return;
  webView->scrollView()->Scrolled.Add(sys::Event<UIScrollView&>::MakeHandler(
      [handler = std::move(handler)](UIScrollView&) { handler(); }));
}

void WebPage::MoveToRefreshedOffset(UIWebView* webView) {
  if (webView && webView->scrollView()) webView->scrollView()->setContentOffset(RefreshedOffset);
}

void WebPage::ShowOverlay(SplitViewController* shell) {
  if (shell) LoadingOverlay::ShowOver(*shell);
}

void WebPage::HideOverlay(SplitViewController* shell) {
  if (shell) LoadingOverlay::HideCurrent(*shell);
}

void WebPage::OnMainThreadAndWait(std::function<void()> work) {
  performOnMainThread(std::move(work), true);
}

size_t WebPage::EndOfHeadTag(std::string_view page) {
  // What `<head[^>]*>` finds, in one pass: the first `<head` with a `>` anywhere after it (a later
  // `<head` cannot have one when the first has none).
  constexpr std::string_view kOpen = "<head";
  const size_t start = page.find(kOpen);
  if (start == std::string_view::npos) return 0;
  const size_t close = page.find('>', start + kOpen.size());
  return close == std::string_view::npos ? 0 : close + 1;
}
