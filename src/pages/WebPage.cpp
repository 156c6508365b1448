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

namespace {

// The bytes of the character at the start of `text` and the UTF-16 units it counts as. Pages are
// not always UTF-8 (a Latin-1 page is common): an ill-formed sequence counts as its longest
// well-formed start, at least one byte, read as one replacement character, which is how the
// regular expressions count it.
std::pair<size_t, int> NextCharacter(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return {1, 1};  // ASCII, or a byte that starts no character
  }
  size_t taken = 1;
  for (; taken < length && taken < text.size(); ++taken) {
    const auto next = static_cast<unsigned char>(text[taken]);
    if (next < low || next > high) return {taken, 1};
    low = 0x80;
    high = 0xBF;
  }
  if (taken < length) return {taken, 1};
  // Characters beyond the basic plane take two UTF-16 units.
  return {length, length == 4 ? 2 : 1};
}

}  // namespace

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

size_t WebPage::Utf8Offset(std::string_view text, int utf16Index) {
  size_t offset = 0;
  int units = 0;
  while (offset < text.size() && units < utf16Index) {
    const auto [bytes, width] = NextCharacter(text.substr(offset));
    units += width;
    offset += bytes;
  }
  return std::min(offset, text.size());
}
