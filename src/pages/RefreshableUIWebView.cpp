#include "pages/RefreshableUIWebView.h"

#include "ui/UIRefreshControl.h"
#include "ui/UIScrollView.h"

RefreshableUIWebView::RefreshableUIWebView() {
  ScrolledHandler_ =
      sys::Event<UIScrollView&>::MakeHandler([this](UIScrollView&) { OnScrolled(); });
  scrollView()->Scrolled.Add(ScrolledHandler_);
  RefreshControl = std::make_shared<UIRefreshControl>();
}

RefreshableUIWebView::~RefreshableUIWebView() {
  // Someone else may still hold the scroll view; it must not call back into a gone web view.
  if (scrollView()) scrollView()->Scrolled.Remove(ScrolledHandler_);
}

void RefreshableUIWebView::OnScrolled() {}
