#include "ui/UIView.h"

#include <cxxabi.h>

#include <algorithm>
#include <cassert>
#include <iostream>

#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "system/Exceptions.h"
#include "ui/UIApplication.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIGraphics.h"
#include "ui/UIWindow.h"
#include "ui/detail/Appearance.h"

namespace ui {

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Drop namespaces but keep nesting inside classes readable: "ui::Foo" -> "Foo".
  if (auto pos = name.rfind("::"); pos != std::string::npos && name.find('<') == std::string::npos)
    name = name.substr(pos + 2);
  return name;
}

void AssertMainThread() {
#ifndef NDEBUG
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

UIView::~UIView() = default;

void UIView::setFrame(const CGRect& frame) {
  CGSize old = frame_.size;
  frame_ = frame;
  if (old != frame.size) resizeSubviews(old);
}

void UIView::setBounds(const CGRect& bounds) {
  CGSize old = frame_.size;
  CGPoint c = center();
  boundsOrigin_ = bounds.origin;
  frame_.size = bounds.size;
  frame_.origin = {c.x - bounds.size.width / 2, c.y - bounds.size.height / 2};
  if (old != bounds.size) resizeSubviews(old);
}

void UIView::setCenter(CGPoint c) {
  frame_.origin = {c.x - frame_.size.width / 2, c.y - frame_.size.height / 2};
}

void UIView::setAlpha(double alpha) {
  alpha_ = std::clamp(alpha, 0.0, 1.0);
}

namespace {

// One axis of the springs-and-struts rule: the flexible parts share the change in proportion to
// their lengths (evenly when all are 0).
void ResizeAxis(double oldParent, double newParent, double& pos, double& len, bool flexLead,
                bool flexLen, bool flexTrail) {
  double delta = newParent - oldParent;
  if (delta == 0 || !(flexLead || flexLen || flexTrail)) return;
  double lead = pos, trail = oldParent - pos - len;
  double total = (flexLead ? lead : 0) + (flexLen ? len : 0) + (flexTrail ? trail : 0);
  int count = int(flexLead) + int(flexLen) + int(flexTrail);
  auto share = [&](bool flex, double part) {
    if (!flex) return 0.0;
    return total != 0 ? delta * part / total : delta / count;
  };
  double dLead = share(flexLead, lead);
  double dLen = share(flexLen, len);
  pos += dLead;
  len += dLen;
}

}  // namespace

void UIView::resizeSubviews(CGSize oldSize) {
  needsDisplay_ = true;  // the kept picture was drawn for the old size
  if (autoresizesSubviews_) {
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
      sub->setFrame(f);
    }
  }
  didResize();
  layoutSubviews();
}

void UIView::detachFromSuperview(bool notifyOldParent) {
  auto parent = superview_.lock();
  if (!parent) return;
  auto self = shared_from_this();
  if (notifyOldParent) parent->willRemoveSubview(self);
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  superview_.reset();
}

// The moving functions copy their argument first: it may be an entry of a subview list they
// rearrange.
void UIView::insertSubview(const std::shared_ptr<UIView>& entry, size_t index) {
  ui::AssertMainThread();
  const std::shared_ptr<UIView> view = entry;
  if (!view) return;
  if (isDescendantOfView(view.get()))
    throw sys::InvalidOperationException(
        "A view cannot be added to itself or to one of its subviews.");
  // A move within the same window keeps its controllers on screen: no appearance calls.
  bool wasVisible = ui::detail::IsInVisibleWindow(*view);
  bool willBeVisible = ui::detail::IsInVisibleWindow(*this);
  ui::detail::ControllerList leaving;
  if (wasVisible && !willBeVisible) leaving = ui::detail::BeginDisappearance(*view, false);
  if (view->superview_.lock().get() == this) {
    subviews_.erase(std::remove(subviews_.begin(), subviews_.end(), view), subviews_.end());
  } else {
    view->detachFromSuperview(true);
  }
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
  view->superview_ = weak_from_this();
  ui::detail::EndTransitions(leaving);
  didAddSubview(view);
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
  auto keepAlive = shared_from_this();
  ui::detail::ControllerList leaving;
  if (ui::detail::IsInVisibleWindow(*this)) leaving = ui::detail::BeginDisappearance(*this, false);
  detachFromSuperview(true);
  ui::detail::EndTransitions(leaving);
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& entry) {
  const std::shared_ptr<UIView> view = entry;
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.push_back(view);
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& entry) {
  const std::shared_ptr<UIView> view = entry;
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), view);
}

void UIView::willRemoveSubview(const std::shared_ptr<UIView>&) {}
void UIView::didAddSubview(const std::shared_ptr<UIView>&) {}

bool UIView::isDescendantOfView(const UIView* view) const {
  for (const UIView* v = this; v; v = v->superview_.lock().get())
    if (v == view) return true;
  return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(long tag) {
  if (tag_ == tag) return shared_from_this();
  for (auto& s : subviews_)
    if (auto found = s->viewWithTag(tag)) return found;
  return nullptr;
}

UIWindow* UIView::window() const {
  const UIView* v = this;
  while (auto parent = v->superview_.lock()) v = parent.get();
  return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

void UIView::drawRect(const CGRect&) {}

bool UIView::pointInside(CGPoint point, UIEvent*) {
  return bounds().Contains(point);
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, UIEvent* event) {
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  prepareForDisplay();
  if (!pointInside(point, event)) return nullptr;
  auto children = subviews_;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const auto& child = *it;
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
  return view->convertPointFromView(p, nullptr);
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
  CGPoint inRoot = view ? view->convertPointToView(point, nullptr) : point;
  CGPoint originInRoot = convertPointToView({0, 0}, nullptr);
  // convertPointToView maps bounds coordinates; undo it for the origin of our bounds.
  return {inRoot.x - originInRoot.x, inRoot.y - originInRoot.y};
}

CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
  return {convertPointToView(rect.origin, view), rect.size};
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
  if (!recognizer) return;
  recognizers_.push_back(recognizer);
  recognizer->attach(this);
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
  recognizers_.erase(std::remove(recognizers_.begin(), recognizers_.end(), recognizer),
                     recognizers_.end());
  if (recognizer) recognizer->attach(nullptr);
}

std::string UIView::className() const {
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
  if (hidden_ || alpha_ <= 0) return;
  prepareForDisplay();
  ctx.SaveState();
  ctx.TranslateCTM(frame_.X(), frame_.Y());
  ctx.SetAlpha(ctx.Alpha() * alpha_);
  if (clipsToBounds_) ctx.ClipToRect({{0, 0}, frame_.size});
  ctx.TranslateCTM(-boundsOrigin_.x, -boundsOrigin_.y);
  if (backgroundColor_) {
    ctx.SaveState();
    ctx.SetFillColor(backgroundColor_->CGColor());
    ctx.FillRect(bounds());
    ctx.RestoreState();
  }
  displayIfNeeded();
  if (picture_) picture_->DrawInto(ctx);
  for (auto& sub : std::vector(subviews_)) sub->render(ctx);
  ctx.RestoreState();
}

void UIView::displayIfNeeded() {
  if (!needsDisplay_ && picture_) return;
  // Cleared first: a drawRect that asks for display again gets another pass, not this one.
  needsDisplay_ = false;
  const auto keep = weak_from_this().lock();  // a drawRect may remove its own view
  picture_ = std::make_shared<gfx::Picture>([this](CGContext& ctx) {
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
namespace {

struct AnimationState {
  int depth = 0;
  UIViewAnimation pending;
  std::vector<UIViewAnimation> recorded;
  int running = 0;
};

AnimationState& Animations() {
  static AnimationState state;
  return state;
}

constexpr size_t MaxRecordedAnimations = 256;

void Record(UIViewAnimation animation, std::function<void(bool)> completion) {
  auto& state = Animations();
  auto& loop = fdn::MainLoop::Main();
  animation.start = loop.Now();
  animation.end = animation.start + animation.duration;
  if (state.recorded.size() >= MaxRecordedAnimations) state.recorded.erase(state.recorded.begin());
  state.recorded.push_back(animation);
  ++state.running;
  loop.ScheduleAfter(animation.duration, [completion = std::move(completion)] {
    --Animations().running;
    if (completion) completion(true);
  });
}

}  // namespace

void UIView::beginAnimations(const std::string& animationId, void*) {
  ui::AssertMainThread();
  auto& state = Animations();
  if (state.depth++ == 0) state.pending = UIViewAnimation{animationId, 0.2};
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
  if (state.depth == 0) return;
  if (--state.depth == 0) Record(state.pending, {});
}

void UIView::animateWithDuration(double seconds, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
  ui::AssertMainThread();
  if (animations) animations();
  UIViewAnimation a;
  a.duration = std::max(seconds, 0.0);
  Record(a, std::move(completion));
}

void UIView::recordAnimation(UIViewAnimation animation, std::function<void(bool)> completion) {
  Record(std::move(animation), std::move(completion));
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
