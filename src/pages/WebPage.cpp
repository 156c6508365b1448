#include "pages/WebPage.h"

#include <algorithm>
#include <exception>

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

bool WebPage::IsPulledPastThreshold(UIWebView& webView) {
  const auto& scroll = webView.scrollView();
  return scroll && scroll->contentOffset().y < PullThreshold;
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

size_t WebPage::Utf8Offset(std::string_view text, int utf16Index) {
  size_t offset = 0;
  int units = 0;
  while (offset < text.size() && units < utf16Index) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    size_t length = 1;
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    // Characters beyond the basic plane take two UTF-16 units.
    units += length == 4 ? 2 : 1;
    offset += length;
  }
  return std::min(offset, text.size());
}
