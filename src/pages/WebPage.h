#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/CGGeometry.h"
#include "system/Task.h"

class LoadingOverlay;
class SplitViewController;
class UIWebView;

// The page a screen shows and what its latest download came to; written by download tasks and
// read on the main thread, so every member locks. A failed download is never silent: the
// previous page stays when it is the one asked for again (a refresh), with a line saying it may
// not be current; for any other subject (another location), or before any page, the page area
// says the page could not be loaded. Nothing of the previous subject is shown as the new one.
class DownloadedPage {
 public:
  // The download of `subject` (the bids location; empty for the markets page) gave `html`.
  void Loaded(std::string html, std::string subject);
  // The download of `subject` failed.
  void Failed(const std::string& subject);
  // The page last downloaded ("" before any).
  std::string Html() const;
  // What the web view shows now: the page, the page with the not-fresh line, or the
  // could-not-be-loaded text.
  std::string ToShow() const;

 private:
  enum class State { Fresh, NotFresh, NotLoaded };

  mutable std::mutex mutex_;
  std::string html_;
  std::string subject_;
  State state_ = State::Fresh;
};

// What the bids and markets screens share: the guarded page download, the pull-to-refresh
// threshold and the way a downloaded page is shown.
class WebPage {
 public:
  // What a failed download shows in the page area.
  static constexpr const char* NotLoadedText =
      "The page could not be loaded. Pull down to try again.";
  static constexpr const char* NotFreshText =
      "This page could not be refreshed and may not be current. Pull down to try again.";

  // A page of nothing but the text.
  static std::string TextPage(const std::string& text);
  // The page with a line of text at the top of its body (at its very start without a body tag).
  static std::string WithNotice(const std::string& html, const std::string& text);

  // The most a page's download may bring. Only the first 128 KiB of markup are laid out, and the
  // service's pages are a few KB; a larger reply is a failed download, refused as it arrives.
  static constexpr std::size_t PageByteLimit = 2u * 1024u * 1024u;

  // A pull refreshes when the content offset goes strictly below this.
  static constexpr double PullThreshold = -50.0;
  // Where a refreshed page is left while a pull still holds it, just above the threshold.
  static constexpr CGPoint RefreshedOffset{0, -49};

  // The body of a GET at the address `address` builds. Any failure (a format or address that
  // does not parse, the network, an HTTP error status, a page past PageByteLimit) gives nullopt;
  // nothing is reported.
  // Any thread.
  static std::optional<std::string> Download(const std::function<std::string()>& address);

  // True when the pull is armed and the web view's scroll view has been pulled past the
  // threshold; the pull is then disarmed until the refresh re-arms it. Main thread.
  static bool TakeArmedPull(UIWebView* webView, bool& armed);

  // Loads a non-empty page as HTML with no base address and gives the scroll view the bottom
  // inset; an empty page, or no web view, leaves things as they are. Main thread.
  static void Show(UIWebView* webView, const std::string& html, double bottomInset);

  // Calls the handler whenever the web view's scroll view scrolls. Main thread.
  static void OnScrolled(UIWebView* webView, std::function<void()> handler);
  // Where a refresh leaves the page: just above the threshold while the person still pulls it
  // (the move does not count as a pull), otherwise at its top, where it stays. Main thread.
  static void MoveToRefreshedOffset(UIWebView* webView);

  // The shell's loading overlay: a new one over everything (returned for the download to keep),
  // and hiding the one a download showed. Nothing without a shell. Main thread.
  static std::shared_ptr<LoadingOverlay> ShowOverlay(SplitViewController* shell);
  static void HideOverlay(SplitViewController* shell,
                          const std::shared_ptr<LoadingOverlay>& overlay);

  // A handler that calls the member while the object lives, and does nothing after.
  template <class C>
  static std::function<void()> WeakCall(const std::weak_ptr<C>& weak, void (C::*member)()) {
    return [weak, member] {
      if (auto self = weak.lock()) (self.get()->*member)();
    };
  }

  // The pool task of a refresh: the screen's download, then on the main thread (waited for) the
  // page left at the refreshed offset, the overlay the refresh showed hidden, the page shown and
  // the pull re-armed. The task does nothing once the screen is gone.
  template <class Screen>
  static sys::TaskPtr RunRefresh(const std::weak_ptr<Screen>& weak, void (Screen::*download)(),
                                 std::shared_ptr<LoadingOverlay> overlay) {
    return sys::Task::Run([weak, download, overlay = std::move(overlay)] {
      auto self = weak.lock();
      if (!self) return;
      (self.get()->*download)();
      OnMainThreadAndWait([self, &overlay] {
        MoveToRefreshedOffset(self->WebView.get());
        HideOverlay(self->Shell, overlay);
        self->ShowPage();
        self->RefreshArmed = true;
      });
    });
  }

  // Runs the work on the main thread and waits until it has run (at once on the main thread).
  static void OnMainThreadAndWait(std::function<void()> work);

  // The byte just past the page's head start tag (the first `<head` and everything up to the next
  // `>`, so `<header ...>` counts too), or 0 when it has none. Linear in the page's length,
  // whatever the page holds.
  static size_t EndOfHeadTag(std::string_view page);
};
