#pragma once

#include "ui/UIView.h"

#include "system/Event.h"

// A view whose content moves by its content offset (the bounds' origin). Every change of the
// offset, by code or by the user, raises Scrolled (UIKit's scrollViewDidScroll:). Clips to bounds.
class UIScrollView : public UIView {
 public:
  UIScrollView();
  explicit UIScrollView(const CGRect& frame);

  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(CGPoint offset);
  void setContentOffset(CGPoint offset, bool animated);
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const UIEdgeInsets& inset) { contentInset_ = inset; }
  CGSize contentSize() const { return contentSize_; }
  void setContentSize(CGSize size) { contentSize_ = size; }

  sys::Event<UIScrollView&> Scrolled;

 protected:
  virtual void didScroll() {}

 private:
  UIEdgeInsets contentInset_;
  CGSize contentSize_{};
};
