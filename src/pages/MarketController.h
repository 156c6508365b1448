#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pages/WebPage.h"
#include "system/Task.h"
#include "ui/UIStoryboard.h"
#include "ui/UIViewController.h"

class SplitViewController;
class UIWebView;

// The markets page: an HTML document sized for the device by a width in its address, shown in a
// web view with the bids page's pull-to-refresh. Every showing fetches it anew behind the shell's
// loading overlay; a failed fetch leaves the last page. The width is that of the screen when the
// controller was made.
//
// Threads: handlers and view work on the main thread; each download runs on the thread pool and
// hands its view work to the main thread, waiting for it.
class MarketController : public UIViewController {
 public:
  static constexpr const char* ClassName = "MarketController";
  static constexpr double PageBottomInset = 60;
  // The page is asked for the screen's width less this margin.
  static constexpr double WidthMargin = 15;

  MarketController();

  // Registers the class and its outlets with the storyboard registry under ClassName.
  static void Register();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear

  void DownloadMarketPage();
  void ShowPage();
  void RefreshPage();
  void OnWebViewScrolled();
  void ReleaseOutlets();

  // The page text is also written by download tasks; read it through this.
  std::string PageHtml() const;

  SplitViewController* Shell = nullptr;
  sys::TaskPtr BackgroundTask;

  // Outlets.
  std::shared_ptr<UIView> MainView;
  std::shared_ptr<UIWebView> WebView;

  double ScreenWidth = 0;
  bool RefreshArmed = true;

 private:
  std::weak_ptr<MarketController> Weak();

  DownloadedPage page_;
};
