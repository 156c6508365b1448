// Scroll views: the content offset moves the bounds; a person's drags and wheel keep to the
// content.
#include "ui/UIScrollView.h"

#include <algorithm>

namespace {

// How stiff the band past an edge is (the phone's own figure): a pull of the view's whole
// length shows about a third of it.
constexpr double kBandStiffness = 0.55;

// How far past an edge the content shows for a pull of `pull` points, in a view `length`
// points long: nearly the pull itself at first, ever less as it grows, never the whole length.
double Stretch(double pull, double length) {
  if (length <= 0) return 0;
  return (1 - 1 / (pull * kBandStiffness / length + 1)) * length;
}

// The pull that shows `stretch`: Stretch undone.
double PullFor(double stretch, double length) {
  if (length <= 0) return 0;
  stretch = std::min(stretch, length * 0.999);
  return length / kBandStiffness * (1 / (1 - stretch / length) - 1);
}

// Where a drag that would put one axis at `free` with no edges shows it, between `low`
// and `high`.
double Banded(double free, double low, double high, double length) {
  if (free < low) return low - Stretch(low - free, length);
  if (free > high) return high + Stretch(free - high, length);
  return free;
}

double Unbanded(double shown, double low, double high, double length) {
  if (shown < low) return low - PullFor(low - shown, length);
  if (shown > high) return high + PullFor(shown - high, length);
  return shown;
}

}  // namespace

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

CGPoint UIScrollView::minimumContentOffset() const {
  return {-contentInset_.left, -contentInset_.top};
}

CGPoint UIScrollView::maximumContentOffset() const {
  const CGPoint low = minimumContentOffset();
  const CGSize size = bounds().size;
  return {std::max(low.x, contentSize_.width + contentInset_.right - size.width),
          std::max(low.y, contentSize_.height + contentInset_.bottom - size.height)};
}

bool UIScrollView::scrollsHorizontally() const {
  return maximumContentOffset().x > minimumContentOffset().x;
}

void UIScrollView::moveContentTo(CGPoint offset) {
  if (offset == contentOffset()) return;
  setContentOffset(offset);
}

void UIScrollView::beginDrag(CGPoint at) {
  const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  const CGPoint now = contentOffset();
  const CGSize size = bounds().size;
  dragging_ = true;
  dragFrom_ = at;
  dragStart_ = {Unbanded(now.x, low.x, high.x, size.width),
                Unbanded(now.y, low.y, high.y, size.height)};
}

void UIScrollView::moveDrag(CGPoint to) {
  if (!dragging_) return;
  const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  const CGSize size = bounds().size;
  // The content follows the pointer: dragging down moves the offset up.
  CGPoint offset = contentOffset();
  if (scrollsHorizontally())
    offset.x = Banded(dragStart_.x - (to.x - dragFrom_.x), low.x, high.x, size.width);
  offset.y = Banded(dragStart_.y - (to.y - dragFrom_.y), low.y, high.y, size.height);
  moveContentTo(offset);
}

void UIScrollView::endDrag(CGPoint at) {
  if (!dragging_) return;
  moveDrag(at);
  dragging_ = false;
  const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  const CGPoint now = contentOffset();
  CGPoint edge = now;
  if (scrollsHorizontally()) edge.x = std::clamp(now.x, low.x, high.x);
  edge.y = std::clamp(now.y, low.y, high.y);
  if (edge == now) return;
  UIView::animateWithDuration(SpringBackSeconds, [this, edge] { setContentOffset(edge); });
}

void UIScrollView::scrollBy(CGPoint, CGPoint lines) {
  const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  CGPoint offset = contentOffset();
  if (scrollsHorizontally()) offset.x = std::clamp(offset.x + lines.x * WheelLine, low.x, high.x);
  offset.y = std::clamp(offset.y + lines.y * WheelLine, low.y, high.y);
  moveContentTo(offset);
}
