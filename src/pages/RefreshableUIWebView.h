#pragma once

#include <functional>
#include <memory>

#include "ui/UIWebView.h"

class UIRefreshControl;
class UIScrollView;

// A web view that carries a refresh control and listens to its own scrolling. The control is
// kept but not attached to any view, and scrolling has no effect: the page screens do their own
// pull-to-refresh on a plain UIWebView. Main thread only.
class RefreshableUIWebView : public UIWebView {
 public:
  RefreshableUIWebView();
  ~RefreshableUIWebView() override;

  // get_ScrollView: the web view's own scroll view.
  const std::shared_ptr<UIScrollView>& ScrollView() { return scrollView(); }
  void OnScrolled();

  std::shared_ptr<UIRefreshControl> RefreshControl;

 private:
  std::shared_ptr<const std::function<void(UIScrollView&)>> ScrolledHandler_;
};
