#pragma once

#include "ui/UIView.h"

#include "system/Event.h"

// A view whose content moves by its content offset (the bounds' origin). Every change of the
// offset, by code or by the user, raises Scrolled (UIKit's scrollViewDidScroll:). Clips to bounds.
//
// Code may set any offset. A person's gestures keep to the content: the offsets run from minus
// the top and left insets to where the content's far edge plus its inset meets the view's
// (never below the start). A drag moves the content with the pointer, past an edge at a damped
// rate (a rubber band: the further the pull, the less it gives), and when it ends an offset past
// an edge springs back to the edge, animated over SpringBackSeconds (the model's offset is the
// edge at once). Vertically a drag always moves, so a page shorter than the view can still be
// pulled down; sideways only when the content is wider than the view. The wheel scrolls by
// lines of WheelLine points within the offsets, with no band.
class UIScrollView : public UIView {
 public:
  static constexpr double SpringBackSeconds = 0.3;
  static constexpr double WheelLine = 40;

  UIScrollView();
  explicit UIScrollView(const CGRect& frame);

  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(CGPoint offset);
  void setContentOffset(CGPoint offset, bool animated);
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const UIEdgeInsets& inset) { contentInset_ = inset; }
  CGSize contentSize() const { return contentSize_; }
  void setContentSize(CGSize size) { contentSize_ = size; }

  // The offsets a person's gestures keep to, and whether the content scrolls sideways.
  CGPoint minimumContentOffset() const;
  CGPoint maximumContentOffset() const;
  bool scrollsHorizontally() const;
  bool isDragging() const { return dragging_; }

  bool takesDrag() const override { return true; }
  void beginDrag(CGPoint at) override;
  void moveDrag(CGPoint to) override;
  void endDrag(CGPoint at) override;
  bool takesScroll() const override { return true; }
  void scrollBy(CGPoint at, CGPoint lines) override;

  sys::Event<UIScrollView&> Scrolled;

 protected:
  virtual void didScroll() {}

 private:
  // Sets the offset only when it changes, so an unmoved gesture raises nothing.
  void moveContentTo(CGPoint offset);

  UIEdgeInsets contentInset_;
  CGSize contentSize_{};
  // Of the drag under way: where it was grabbed, and where the offset would have been then
  // with no edges (the band undone), so the content follows the pointer back and forth.
  CGPoint dragFrom_{};
  CGPoint dragStart_{};
  bool dragging_ = false;
};
