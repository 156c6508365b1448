#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/CGGeometry.h"
#include "system/Task.h"

class SplitViewController;
class UIWebView;

// What the bids and markets screens share: the guarded page download, the pull-to-refresh
// threshold and the way a downloaded page is shown.
class WebPage {
 public:
  // A pull refreshes when the content offset goes strictly below this.
  static constexpr double PullThreshold = -50.0;
  // Where a refreshed page is left, just above the threshold.
  static constexpr CGPoint RefreshedOffset{0, -49};

  // The body of a GET at the address `address` builds. Any failure (a format or address that
  // does not parse, the network, an HTTP error status) gives nullopt; nothing is reported.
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
  // Leaves the page just above the threshold (the move does not count as a pull). Main thread.
  static void MoveToRefreshedOffset(UIWebView* webView);

  // The shell's loading overlay: a new one over everything, and hiding the shell's current one.
  // Nothing without a shell. Main thread.
  static void ShowOverlay(SplitViewController* shell);
  static void HideOverlay(SplitViewController* shell);

  // A handler that calls the member while the object lives, and does nothing after.
  template <class C>
  static std::function<void()> WeakCall(const std::weak_ptr<C>& weak, void (C::*member)()) {
    return [weak, member] {
      if (auto self = weak.lock()) (self.get()->*member)();
    };
  }

  // The pool task of a refresh: the screen's download, then on the main thread (waited for) the
  // page left at the refreshed offset, the shell's overlay hidden, the page shown and the pull
  // re-armed. The task does nothing once the screen is gone.
  template <class Screen>
  static sys::TaskPtr RunRefresh(const std::weak_ptr<Screen>& weak, void (Screen::*download)()) {
    return sys::Task::Run([weak, download] {
      auto self = weak.lock();
      if (!self) return;
      (self.get()->*download)();
      OnMainThreadAndWait([self] {
        MoveToRefreshedOffset(self->WebView.get());
        HideOverlay(self->Shell);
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
