#include "pages/WebPage.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

#include "foundation/HttpClient.h"
#include "foundation/MainLoop.h"
#include "shell/LoadingOverlay.h"
#include "shell/SplitViewController.h"
#include "ui/UIScrollView.h"
#include "ui/UIWebView.h"

namespace {

// The end of the first "<body" tag (after its '>'), or 0 when there is none. A plain scan:
// pages come from outside, and no search here may depend on their shape for its running time.
size_t AfterBodyTag(std::string_view html) {
  static constexpr std::string_view kTag = "<body";
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (html.size() - at < kTag.size()) return 0;
    bool match = true;
    for (size_t i = 1; i < kTag.size() && match; ++i)
      match = std::tolower(static_cast<unsigned char>(html[at + i])) == kTag[i];
    if (!match) continue;
    const size_t after = at + kTag.size();
    if (after < html.size() && html[after] != '>' &&
        !std::isspace(static_cast<unsigned char>(html[after])))
      continue;  // <bodyguard>
    const size_t close = html.find('>', after);
    return close == std::string_view::npos ? 0 : close + 1;
  }
  return 0;
}

std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

std::string NoticeParagraph(const std::string& text) {
  return "<p class=\"fieldapp-notice\">" + EscapeHtml(text) + "</p>";
}

}  // namespace

void DownloadedPage::Loaded(std::string html, std::string subject) {
  std::lock_guard lock(mutex_);
  html_ = std::move(html);
  subject_ = std::move(subject);
  state_ = State::Fresh;
}

void DownloadedPage::Failed(const std::string& subject) {
  std::lock_guard lock(mutex_);
  state_ = !html_.empty() && subject == subject_ ? State::NotFresh : State::NotLoaded;
}

std::string DownloadedPage::Html() const {
  std::lock_guard lock(mutex_);
  return html_;
}

std::string DownloadedPage::ToShow() const {
  std::lock_guard lock(mutex_);
  switch (state_) {
    case State::Fresh:
      return html_;
    case State::NotFresh:
      return WebPage::WithNotice(html_, WebPage::NotFreshText);
    case State::NotLoaded:
      return WebPage::TextPage(WebPage::NotLoadedText);
  }
  return html_;
}

std::string WebPage::TextPage(const std::string& text) {
  return "<html><body>" + NoticeParagraph(text) + "</body></html>";
}

std::string WebPage::WithNotice(const std::string& html, const std::string& text) {
  std::string page = html;
  page.insert(AfterBodyTag(page), NoticeParagraph(text));
  return page;
}

std::optional<std::string> WebPage::Download(const std::function<std::string()>& address) {
  try {
    fdn::HttpOptions options;
    options.maxResponseSize = PageByteLimit;
    return fdn::HttpClient::GetString(address(), options);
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
  if (!webView || !webView->scrollView()) return;
  auto& scroll = *webView->scrollView();
  // Left above its top with nothing holding it, the page would sit over a blank band until the
  // next touch sprang it back; only a pull still under way keeps it there, for its release to
  // spring back.
  scroll.setContentOffset(scroll.isDragging() ? RefreshedOffset : scroll.minimumContentOffset());
}

std::shared_ptr<LoadingOverlay> WebPage::ShowOverlay(SplitViewController* shell) {
  return shell ? LoadingOverlay::ShowOver(*shell) : nullptr;
}

void WebPage::HideOverlay(SplitViewController* shell,
                          const std::shared_ptr<LoadingOverlay>& overlay) {
  if (shell) LoadingOverlay::HideShown(*shell, overlay);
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
