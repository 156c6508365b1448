// Scroll views: the content offset moves the bounds.
#include "ui/UIScrollView.h"

UIScrollView::UIScrollView() {
  setClipsToBounds(true);
}
UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame) {
  setClipsToBounds(true);
}

void UIScrollView::setContentOffset(CGPoint offset) {
  ui::AssertMainThread();
  setBounds({offset, bounds().size});
  didScroll();
  auto self = shared_from_this();
  Scrolled.Raise(*this);
}

void UIScrollView::setContentOffset(CGPoint offset, bool) {
  setContentOffset(offset);
}
