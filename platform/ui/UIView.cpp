/*
 * Keeps the view tree: geometry, subview lists, coordinate conversion, hit testing, drawing and
 * animation. Setters write the model value at once; if an animation block is open, a willChange
 * call made just before the write saves the value now shown, and rendering at a given time mixes
 * from it towards the model. Parents own their subviews and children link back weakly. Each view's
 * drawing is kept as a picture and replayed until display is needed again. Animation bookkeeping
 * is one state shared by all views, and each beginAnimations needs its commitAnimations.
 */
#include "ui/UIView.h"

#include <cxxabi.h>

#include <algorithm>
#include <cassert>
#include <iostream>
#include <optional>
#include <unordered_set>
#include <vector>

#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "system/Exceptions.h"
#include "ui/UIApplication.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIGraphics.h"
#include "ui/UITextField.h"
#include "ui/UIWindow.h"
#include "ui/detail/Appearance.h"

namespace ui {

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // If demangling fails, the raw type name is used, so the result is still something printable.
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The demangler allocates its result with malloc, so free releases it; a null pointer is
  // harmless here.
  std::free(demangled);
  // Drop namespaces but keep nesting inside classes readable: "ui::Foo" -> "Foo".
  if (auto pos = name.rfind("::"); pos != std::string::npos && name.find('<') == std::string::npos)
    name = name.substr(pos + 2);
  // A name with template arguments comes back whole, because its last "::" may lie inside the
  // brackets: cutting "Box<ui::Foo>" there would leave "Foo>".
  return name;
}

void AssertMainThread() {
#ifndef NDEBUG
  // Builds with NDEBUG drop this check, so there the rule rests on the callers.
  assert(fdn::MainLoop::Main().IsMainThread() && "views are touched on the main thread only");
#endif
}

}  // namespace ui

UIView::UIView() {
  ui::AssertMainThread();
}

UIView::UIView(const CGRect& frame) : frame_(frame) {
  ui::AssertMainThread();
}

void UIView::setFrame(const CGRect& frame) {
  CGSize old = frame_.size;
  // Must come before the assignment, because it takes the old value from frame_ as the animation's
  // start.
  willChangeFrame(frame);
  frame_ = frame;
  // A plain move leaves the subviews and the kept picture as they are.
  if (old != frame.size) resizeSubviews(old);
}

void UIView::setBounds(const CGRect& bounds) {
  CGSize old = frame_.size;
  // Resizing through the bounds keeps the centre fixed: a 100 by 100 frame at (0, 0) given a 50 by
  // 50 size ends up at (25, 25).
  CGPoint c = center();
  CGRect frame{{c.x - bounds.size.width / 2, c.y - bounds.size.height / 2}, bounds.size};
  willChangeBoundsOrigin(bounds.origin);
  willChangeFrame(frame);
  boundsOrigin_ = bounds.origin;
  frame_ = frame;
  if (old != bounds.size) resizeSubviews(old);
}

void UIView::setCenter(CGPoint c) {
  CGRect frame{{c.x - frame_.size.width / 2, c.y - frame_.size.height / 2}, frame_.size};
  willChangeFrame(frame);
  frame_ = frame;
}

void UIView::setAlpha(double alpha) {
  // Clamped before it is compared, so setting 1.5 on an opaque view counts as no change and leaves
  // a running fade alone.
  alpha = std::clamp(alpha, 0.0, 1.0);
  willChangeAlpha(alpha);
  alpha_ = alpha;
}

namespace {

// One axis of the springs-and-struts rule: the flexible parts share the change in proportion to
// their lengths (evenly when all are 0).
void ResizeAxis(double oldParent, double newParent, double& pos, double& len, bool flexLead,
                bool flexLen, bool flexTrail) {
  double delta = newParent - oldParent;
  if (delta == 0 || !(flexLead || flexLen || flexTrail)) return;
  // Worked out before pos and len change, since both are inputs to the shares below.
  double lead = pos, trail = oldParent - pos - len;
  double total = (flexLead ? lead : 0) + (flexLen ? len : 0) + (flexTrail ? trail : 0);
  int count = int(flexLead) + int(flexLen) + int(flexTrail);
  auto share = [&](bool flex, double part) {
    if (!flex) return 0.0;
    // With the parent going from 100 to 140, pos 20, len 60 and trail 20, and len and trail
    // flexible, the 40 is split over 80: len gains 30 and trail 10.
    return total != 0 ? delta * part / total : delta / count;
  };
  double dLead = share(flexLead, lead);
  double dLen = share(flexLen, len);
  // The trailing share is not stored; it is whatever the parent has left after pos and len.
  pos += dLead;
  len += dLen;
}

}  // namespace

void UIView::resizeSubviews(CGSize oldSize) {
  needsDisplay_ = true;  // the kept picture was drawn for the old size
  if (autoresizesSubviews_) {
    // Loops over a copy, because resizing a subview runs its layout code, which may change this
    // list.
    for (auto& sub : std::vector(subviews_)) {
      auto mask = sub->autoresizingMask_;
      if (mask == UIViewAutoresizingNone) continue;
      CGRect f = sub->frame_;
      ResizeAxis(oldSize.width, frame_.size.width, f.origin.x, f.size.width,
                 mask & UIViewAutoresizingFlexibleLeftMargin,
                 mask & UIViewAutoresizingFlexibleWidth,
                 mask & UIViewAutoresizingFlexibleRightMargin);
      ResizeAxis(oldSize.height, frame_.size.height, f.origin.y, f.size.height,
                 mask & UIViewAutoresizingFlexibleTopMargin,
                 mask & UIViewAutoresizingFlexibleHeight,
                 mask & UIViewAutoresizingFlexibleBottomMargin);
      // Set once, after both axes are worked out; a changed size then carries on down to that
      // view's own subviews.
      sub->setFrame(f);
    }
  }
  // These run after the autoresizing masks, so frames set in layoutSubviews win over what the
  // masks gave.
  didResize();
  layoutSubviews();
}

namespace {
// A field that leaves its window gives up the keyboard, as its screen does: keys typed at the
// window must not reach a field it no longer shows.
void ResignFirstResponderWithin(const UIView& view) {
  auto field = UITextField::firstResponder();
  // A view counts as its own descendant, so this also covers the case where the field itself is
  // leaving.
  if (field && field->isDescendantOfView(&view)) field->resignFirstResponder();
}
}  // namespace

void UIView::detachFromSuperview(bool notifyOldParent) {
  auto parent = superview_.lock();
  if (!parent) return;
  // The parent's list may hold the last reference, and superview_ is still written after the
  // erase.
  auto self = shared_from_this();
  // The parent is told while the view is still in its list.
  if (notifyOldParent) parent->willRemoveSubview(self);
  // A view is in its superview's list once; searched from the front end, where views are added,
  // so taking many off from the front end costs no more than adding them did.
  auto& siblings = parent->subviews_;
  // A reverse iterator's base() points one place past its element, so it is advanced once before
  // converting to get the entry itself.
  if (auto it = std::find(siblings.rbegin(), siblings.rend(), self); it != siblings.rend())
    siblings.erase(std::next(it).base());
  superview_.reset();
}

// The moving functions copy their argument first: it may be an entry of a subview list they
// rearrange.
void UIView::insertSubview(const std::shared_ptr<UIView>& entry, size_t index) {
  ui::AssertMainThread();
  const std::shared_ptr<UIView> view = entry;
  if (!view) return;
  // A cycle would make the walks up to the root endless. This throws before anything has been
  // changed.
  if (isDescendantOfView(view.get()))
    throw sys::InvalidOperationException(
        "A view cannot be added to itself or to one of its subviews.");
  // A move within the same window keeps its controllers on screen: no appearance calls.
  bool wasVisible = ui::detail::IsInVisibleWindow(*view);
  // Both states are read before the move, since afterwards the old position is gone.
  bool willBeVisible = ui::detail::IsInVisibleWindow(*this);
  // Done while the view is still attached to its old window, so the focused field is found beneath
  // it.
  if (view->window() != window()) ResignFirstResponderWithin(*view);
  ui::detail::ControllerList leaving;
  if (wasVisible && !willBeVisible) leaving = ui::detail::BeginDisappearance(*view, false);
  // Reordering within the same parent erases the entry directly, so willRemoveSubview is not
  // called, though didAddSubview still is below.
  if (view->superview_.lock().get() == this) {
    subviews_.erase(std::remove(subviews_.begin(), subviews_.end(), view), subviews_.end());
  } else {
    view->detachFromSuperview(true);
  }
  // Clamped after the removal above. Adding A again to [A, B, C] passes index 3, but two entries
  // remain, so A goes in at 2, the front.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
  view->superview_ = weak_from_this();
  ui::detail::EndTransitions(leaving);
  didAddSubview(view);
  // Appearance starts and ends only once the view is linked into the visible tree.
  if (willBeVisible && !wasVisible)
    ui::detail::EndTransitions(ui::detail::BeginAppearance(*view, false));
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
  insertSubview(view, subviews_.size());
}

void UIView::removeFromSuperview() {
  ui::AssertMainThread();
  auto parent = superview_.lock();
  if (!parent) return;
  // The parent may own the last reference, and this object is still in use after it is detached.
  auto keepAlive = shared_from_this();
  ResignFirstResponderWithin(*this);
  ui::detail::ControllerList leaving;
  // Disappearance begins while the view is still in the window and ends once it has been taken
  // out.
  if (ui::detail::IsInVisibleWindow(*this)) leaving = ui::detail::BeginDisappearance(*this, false);
  detachFromSuperview(true);
  ui::detail::EndTransitions(leaving);
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& entry) {
  const std::shared_ptr<UIView> view = entry;
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  // The end of the list is the front: it is drawn last and hit-tested first.
  subviews_.push_back(view);
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& entry) {
  const std::shared_ptr<UIView> view = entry;
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), view);
}

bool UIView::arrangeSubviews(std::vector<std::shared_ptr<UIView>> order) {
  if (order.size() != subviews_.size()) return false;
  // The sizes match, so if each entry is a direct subview and none repeats, the order is a
  // permutation of the present list. For [A, B], passing [A, A] fails at the second insert and
  // nothing changes.
  std::unordered_set<const UIView*> seen;
  seen.reserve(order.size());
  for (const auto& view : order)
    if (!view || view->superview_.lock().get() != this || !seen.insert(view.get()).second)
      return false;
  subviews_ = std::move(order);
  setNeedsDisplay();
  return true;
}

// Empty hooks: detachFromSuperview calls the first before the view leaves the list, and
// insertSubview calls the second once it is linked.
void UIView::willRemoveSubview(const std::shared_ptr<UIView>&) {}
void UIView::didAddSubview(const std::shared_ptr<UIView>&) {}

// The walk starts at this view, so a view is its own descendant; insertSubview relies on that to
// refuse adding a view to itself. A null argument gives false.
bool UIView::isDescendantOfView(const UIView* view) const {
  for (const UIView* v = this; v; v = v->superview_.lock().get())
    if (v == view) return true;
  return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(long tag) {
  // Depth first, the view before its subviews and those from back to front, so with a repeated tag
  // the first in that order is returned.
  if (tag_ == tag) return shared_from_this();
  for (auto& s : subviews_)
    if (auto found = s->viewWithTag(tag)) return found;
  return nullptr;
}

UIWindow* UIView::window() const {
  const UIView* v = this;
  while (auto parent = v->superview_.lock()) v = parent.get();
  // The root counts only if it is a window; a tree that is not in one gives null.
  return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

void UIView::drawRect(const CGRect&) {}

bool UIView::pointInside(CGPoint point, UIEvent*) {
  return bounds().Contains(point);
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, UIEvent* event) {
  // Stricter than drawing, which skips a view only at alpha 0: one at 0.005 is still drawn but
  // takes no touches.
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  prepareForDisplay();
  // Checked before the subviews, so with this test a subview sticking out of its parent cannot be
  // hit there.
  if (!pointInside(point, event)) return nullptr;
  auto children = subviews_;
  // From the last entry to the first, so the topmost view wins where siblings overlap.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const auto& child = *it;
    // Into the child's bounds coordinates: the point (30, 30), a frame at (10, 20) and a bounds
    // origin of (0, 100) give (20, 110). The model frame is used, so during an animation touches
    // go by the final position.
    CGPoint q{point.x - child->frame_.X() + child->boundsOrigin_.x,
              point.y - child->frame_.Y() + child->boundsOrigin_.y};
    if (auto hit = child->hitTest(q, event)) return hit;
  }
  return shared_from_this();
}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
  CGPoint p = point;
  for (const UIView* v = this; v; v = v->superview_.lock().get()) {
    if (v == view) return p;
    if (!v->superview_.lock()) break;  // the root: its own coordinates are the window's
    p = {p.x - v->boundsOrigin_.x + v->frame_.X(), p.y - v->boundsOrigin_.y + v->frame_.Y()};
  }
  if (!view) return p;
  // Reached when the target is not this view or above it: p is now in the root's coordinates and
  // is converted down from there.
  return view->convertPointFromView(p, nullptr);
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
  CGPoint inRoot = view ? view->convertPointToView(point, nullptr) : point;
  // If our bounds point (0, 0) lands at (10, 20) in the root, then the root point (15, 25) is (5,
  // 5) here.
  CGPoint originInRoot = convertPointToView({0, 0}, nullptr);
  // convertPointToView maps bounds coordinates; undo it for the origin of our bounds.
  return {inRoot.x - originInRoot.x, inRoot.y - originInRoot.y};
}

CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
  // Conversion only shifts, with no scaling or rotation, so the size carries over unchanged.
  return {convertPointToView(rect.origin, view), rect.size};
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
  if (!recognizer) return;
  recognizers_.push_back(recognizer);
  recognizer->attach(this);
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
  // Removes every matching entry, so a recognizer added twice goes in one call.
  recognizers_.erase(std::remove(recognizers_.begin(), recognizers_.end(), recognizer),
                     recognizers_.end());
  if (recognizer) recognizer->attach(nullptr);
}

std::string UIView::className() const {
  // The type is looked up at run time, so a subclass reports its own name.
  return ui::ClassNameOf(typeid(*this));
}

bool UIView::touchEnded(CGPoint) {
  return false;
}

void UIView::notifyContentChanged() {
  setNeedsDisplay();
  if (auto parent = superview_.lock()) parent->subviewContentDidChange(*this);
}

void UIView::render(CGContext& ctx) {
  renderAt(ctx, nullptr);
}

void UIView::renderPresentation(CGContext& ctx, double now) {
  renderAt(ctx, &now);
}

void UIView::displayIfNeeded() {
  // A view that has no picture yet is drawn even if nothing asked for it.
  if (!needsDisplay_ && picture_) return;
  // Cleared first: a drawRect that asks for display again gets another pass, not this one.
  needsDisplay_ = false;
  const auto keep = weak_from_this().lock();  // a drawRect may remove its own view
  picture_ = std::make_shared<gfx::Picture>([this](CGContext& ctx) {
    // Makes this the current context, which is where drawRect code such as UITextField's gets it.
    // The catch sits inside the push and pop, so the stack stays balanced after a reported
    // failure.
    UIGraphicsPushContext(&ctx);
    try {
      drawRect(bounds());
    } catch (const std::exception& e) {
      // A view that cannot draw must not take the whole screen with it.
      std::cerr << className() << " could not draw: " << e.what() << '\n';
    }
    UIGraphicsPopContext();
  });
}

namespace {
void DisplayTree(UIView& view) {
  // The subtree is skipped with its view, and its pending display stays pending until it is shown.
  if (view.isHidden() || view.alpha() <= 0) return;
  view.prepareForDisplay();
  view.displayIfNeeded();
  for (auto& sub : std::vector(view.subviews())) DisplayTree(*sub);
}
}  // namespace

void UIView::displayPendingViews() {
  ui::AssertMainThread();
  for (auto& window : UIApplication::sharedApplication().windows()) DisplayTree(*window);
}

// Animations.
namespace ui {

double AnimationCurveFraction(UIViewAnimationCurve curve, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The curve's two inner control points. Ease-in-out is the default; the other eased curves
  // change one x value.
  double x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;
  switch (curve) {
    case UIViewAnimationCurve::EaseInOut:
      break;
    case UIViewAnimationCurve::EaseIn:
      x2 = 1;
      break;
    case UIViewAnimationCurve::EaseOut:
      x1 = 0;
      break;
    default:  // linear, and any number the enum does not name
      return t;
  }
  // A cubic from (0,0) to (1,1): find the parameter where x is t (x rises with it), then its y.
  auto bezier = [](double a, double b, double s) {
    // The end points are 0 and 1, so the first term of the cubic drops out and the last has no
    // factor.
    return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s;
  };
  double lo = 0, hi = 1;
  // Halves the interval 48 times, leaving a width of 2 to the power -48. For ease-in-out at t 0.5
  // the parameter closes in on 0.5, and so does the result.
  for (int i = 0; i < 48; ++i) {
    double mid = (lo + hi) / 2;
    (bezier(x1, x2, mid) < t ? lo : hi) = mid;
  }
  return bezier(y1, y2, (lo + hi) / 2);
}

namespace detail {
// When a committed animation runs; shared by every value it moves.
struct AnimationTiming {
  double start = 0;
  double end = 0;
  UIViewAnimationCurve curve = UIViewAnimationCurve::EaseInOut;
  // False while the block is open; until Close sets it, Shown gives the model value.
  bool committed = false;
};
}  // namespace detail

}  // namespace ui

namespace {

using ui::detail::AnimationTiming;

// Holds just the starting value: the target is the view's own field, read at drawing time. The
// timing is shared, so filling it in at commit starts all the block's tracks together.
template <class T>
struct Track {
  T from;
  std::shared_ptr<const AnimationTiming> timing;
};

double Mix(double a, double b, double f) {
  return a + (b - a) * f;
}
CGPoint Mix(CGPoint a, CGPoint b, double f) {
  return {Mix(a.x, b.x, f), Mix(a.y, b.y, f)};
}
CGRect Mix(const CGRect& a, const CGRect& b, double f) {
  return {Mix(a.origin, b.origin, f),
          {Mix(a.size.width, b.size.width, f), Mix(a.size.height, b.size.height, f)}};
}

// The value shown at `now`: the model's once the animation is over (or not yet committed).
template <class T>
T Shown(const std::optional<Track<T>>& track, const T& model, double now) {
  if (!track) return model;
  const AnimationTiming& timing = *track->timing;
  if (!timing.committed || now >= timing.end) return model;
  // Here now is before the end, so past the start the divisor is positive, and an animation of
  // zero length never divides. With start 10, end 12 and now 10.5, the result is 0.25.
  double gone = now <= timing.start ? 0 : (now - timing.start) / (timing.end - timing.start);
  return Mix(track->from, model, ui::AnimationCurveFraction(timing.curve, gone));
}

// A value changes inside an open animation: it starts from where it is shown now, unless this
// animation already moves it.
template <class T>
void Capture(std::optional<Track<T>>& track, const T& model,
             const std::shared_ptr<AnimationTiming>& open) {
  // The first change in a block fixes the start; further changes in the same block just move the
  // target.
  if (track && track->timing == open) return;
  // The start is the value shown at this moment, so interrupting a fade that stands at 0.5 carries
  // on from 0.5 instead of jumping.
  track = Track<T>{Shown(track, model, fdn::MainLoop::Main().Now()), open};
}

struct AnimationState {
  // Counts nested beginAnimations calls; only the outermost pair opens and commits a block.
  int depth = 0;
  UIViewAnimation pending;
  // The timings of the open blocks (beginAnimations, animateWithDuration), innermost last.
  std::vector<std::shared_ptr<AnimationTiming>> open;
  std::shared_ptr<AnimationTiming> block;  // the beginAnimations block's among them
  std::vector<UIViewAnimation> recorded;
  // Recorded animations whose timer has not fired yet; trimming or clearing the record does not
  // change it.
  int running = 0;
};

AnimationState& Animations() {
  static AnimationState state;
  return state;
}

std::shared_ptr<AnimationTiming> OpenTiming() {
  auto& open = Animations().open;
  // The innermost block takes the change, so each value gets that block's timing.
  return open.empty() ? nullptr : open.back();
}

void Close(const std::shared_ptr<AnimationTiming>& timing, const UIViewAnimation& recorded) {
  // Removed by value, because the timing need not be the last one open.
  std::erase(Animations().open, timing);
  timing->start = recorded.start;
  timing->end = recorded.end;
  timing->curve = recorded.curve;
  timing->committed = true;
}

constexpr size_t MaxRecordedAnimations = 256;

UIViewAnimation Record(UIViewAnimation animation, std::function<void(bool)> completion) {
  auto& state = Animations();
  auto& loop = fdn::MainLoop::Main();
  animation.start = loop.Now();
  animation.end = animation.start + animation.duration;
  // The oldest entry makes way, which keeps the record from growing without limit.
  if (state.recorded.size() >= MaxRecordedAnimations) state.recorded.erase(state.recorded.begin());
  state.recorded.push_back(animation);
  ++state.running;
  loop.ScheduleAfter(animation.duration, [completion = std::move(completion)] {
    // Counted down before the callback, so a completion that asks animationsRunning does not count
    // its own animation.
    --Animations().running;
    if (completion) completion(true);
  });
  return animation;
}

}  // namespace

// Created at a view's first animated change, so views that are not animated carry no tracks.
struct UIView::Presentation {
  std::optional<Track<CGRect>> frame;
  std::optional<Track<CGPoint>> boundsOrigin;
  std::optional<Track<double>> alpha;
};

// Defined after Presentation because destroying the pointer that owns it needs the complete type.
UIView::~UIView() = default;

UIView::Presentation& UIView::presentation() {
  if (!presentation_) presentation_ = std::make_unique<Presentation>();
  return *presentation_;
}

void UIView::willChangeFrame(const CGRect& to) {
  // Setting the same value again leaves a running animation in place.
  if (to == frame_) return;
  if (auto open = OpenTiming()) return Capture(presentation().frame, frame_, open);
  // A change outside any block drops the track, so the new value shows at once.
  if (presentation_) presentation_->frame.reset();
}

void UIView::willChangeBoundsOrigin(CGPoint to) {
  if (to == boundsOrigin_) return;
  if (auto open = OpenTiming()) return Capture(presentation().boundsOrigin, boundsOrigin_, open);
  if (presentation_) presentation_->boundsOrigin.reset();
}

void UIView::willChangeAlpha(double to) {
  if (to == alpha_) return;
  if (auto open = OpenTiming()) return Capture(presentation().alpha, alpha_, open);
  if (presentation_) presentation_->alpha.reset();
}

CGRect UIView::presentationFrame() const {
  if (!presentation_) return frame_;
  return Shown(presentation_->frame, frame_, fdn::MainLoop::Main().Now());
}

double UIView::presentationAlpha() const {
  if (!presentation_) return alpha_;
  return Shown(presentation_->alpha, alpha_, fdn::MainLoop::Main().Now());
}

void UIView::animateFrameFrom(const CGRect& from, const UIViewAnimation& animation) {
  // The timing starts out committed, so it runs without an open block. The target is frame_, which
  // has to hold the final frame.
  auto timing = std::make_shared<AnimationTiming>(
      AnimationTiming{animation.start, animation.end, animation.curve, true});
  presentation().frame = Track<CGRect>{from, std::move(timing)};
}

void UIView::renderAt(CGContext& ctx, const double* now) {
  CGRect frame = frame_;
  CGPoint origin = boundsOrigin_;
  double alpha = alpha_;
  // Null means the model values. The same time is passed down the tree, so all views are drawn at
  // one instant.
  if (now && presentation_) {
    frame = Shown(presentation_->frame, frame_, *now);
    origin = Shown(presentation_->boundsOrigin, boundsOrigin_, *now);
    alpha = Shown(presentation_->alpha, alpha_, *now);
  }
  if (hidden_ || alpha <= 0) return;
  prepareForDisplay();
  ctx.SaveState();
  ctx.TranslateCTM(frame.X(), frame.Y());
  // Multiplied into what the ancestors set: a view at 0.5 inside one at 0.5 is drawn at 0.25.
  ctx.SetAlpha(ctx.Alpha() * alpha);
  // Clipped before the bounds origin is applied, so the clip stays on the frame while the content
  // scrolls under it.
  if (clipsToBounds_) ctx.ClipToRect({{0, 0}, frame.size});
  ctx.TranslateCTM(-origin.x, -origin.y);
  if (backgroundColor_) {
    ctx.SaveState();
    ctx.SetFillColor(backgroundColor_->CGColor());
    // Starts at the bounds origin, which cancels the shift above and covers the visible area
    // however far it is scrolled.
    ctx.FillRect({origin, frame.size});
    ctx.RestoreState();
  }
  // The content stays as drawn for the model's size while a size change animates.
  displayIfNeeded();
  if (picture_) picture_->DrawInto(ctx);
  // After the view's own content, so subviews lie on top, later ones over earlier ones. The list
  // is copied because drawing may change it.
  for (auto& sub : std::vector(subviews_)) sub->renderAt(ctx, now);
  ctx.RestoreState();
}

void UIView::beginAnimations(const std::string& animationId, void*) {
  ui::AssertMainThread();
  auto& state = Animations();
  // A nested call only raises the depth; its identifier is ignored and its changes join the outer
  // block.
  if (state.depth++ != 0) return;
  // Resets the settings, so the duration, curve and delegate have to be set after the outermost
  // begin.
  state.pending = UIViewAnimation{animationId, 0.2};
  state.block = std::make_shared<AnimationTiming>();
  state.open.push_back(state.block);
}

void UIView::setAnimationDuration(double seconds) {
  Animations().pending.duration = std::max(seconds, 0.0);
}
void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
  Animations().pending.curve = curve;
}
void UIView::setAnimationRepeatCount(double count) {
  Animations().pending.repeatCount = count;
}
void UIView::setAnimationDelegate(const void* delegate) {
  Animations().pending.delegate = delegate;
}

void UIView::commitAnimations() {
  auto& state = Animations();
  // A commit with no matching begin is ignored.
  if (state.depth == 0) return;
  if (--state.depth != 0) return;
  auto block = std::move(state.block);
  // The clock starts at the commit, not at the begin: Record stamps the times, then Close passes
  // them to the block's tracks.
  Close(block, Record(state.pending, {}));
}

void UIView::animateWithDuration(double seconds, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
  ui::AssertMainThread();
  UIViewAnimation a;
  a.duration = std::max(seconds, 0.0);
  auto timing = std::make_shared<AnimationTiming>();
  // Pushed innermost, so changes made by the callback use this timing even inside a
  // beginAnimations block.
  Animations().open.push_back(timing);
  struct Closer {
    std::shared_ptr<AnimationTiming> timing;
    ~Closer() { std::erase(Animations().open, timing); }  // also when the changes throw
  } closer{timing};
  if (animations) animations();
  Close(timing, Record(a, std::move(completion)));
}

UIViewAnimation UIView::recordAnimation(UIViewAnimation animation,
                                        std::function<void(bool)> completion) {
  // The returned copy has its start and end filled in, as animateFrameFrom expects.
  return Record(std::move(animation), std::move(completion));
}

const std::vector<UIViewAnimation>& UIView::recordedAnimations() {
  return Animations().recorded;
}
void UIView::clearRecordedAnimations() {
  Animations().recorded.clear();
}
int UIView::animationsRunning() {
  return Animations().running;
}
void UIView::resetAnimationsForTesting() {
  Animations() = AnimationState{};
}
