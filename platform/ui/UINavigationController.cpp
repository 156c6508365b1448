// Navigation controllers: the stack, the bar and the appearance calls of a change of top.
#include "ui/UINavigationController.h"

#include <algorithm>
#include <optional>

#include "system/Exceptions.h"
#include "ui/UIColor.h"
#include "ui/UIScreen.h"
#include "ui/detail/Appearance.h"

// The controller is not linked back to this one here, because weak_from_this is still empty during
// construction; showTop makes the link.
UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root) {
  if (root) stack_.push_back(std::move(root));
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

const std::shared_ptr<UIView>& UINavigationController::navigationBar() {
  // Called for its effect: loading the view is what makes the bar.
  view();
  return bar_;
}

void UINavigationController::loadView() {
  auto root = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
  bar_ = std::make_shared<UIView>(CGRect{{0, 0}, {root->bounds().Width(), NavigationBarHeight}});
  bar_->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
  bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  bar_->setHidden(barHidden_);
  root->addSubview(bar_);
  // The view is set before showTop, which returns early until a view is loaded. The null old top
  // makes whatever is on the stack count as new.
  setView(root);
  showTop(nullptr, false);
}

CGRect UINavigationController::contentFrame() {
  CGRect b = view()->bounds();
  if (barHidden_) return b;
  // The content starts below the bar, and its height stops at 0 in a view shorter than the bar.
  return {{b.X(), b.Y() + NavigationBarHeight},
          {b.Width(), std::max(0.0, b.Height() - NavigationBarHeight)}};
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  // Before loading it is enough to store the flag, since loadView reads it. Going on would touch a
  // bar that does not exist yet.
  if (!isViewLoaded()) return;
  bar_->setHidden(hidden);
  // A top whose view is not loaded is left so; showTop gives it its frame when it is shown.
  if (auto top = topViewController(); top && top->isViewLoaded())
    top->view()->setFrame(contentFrame());
}

// Brings the view in line with a stack that has already been changed: callers change stack_ first
// and pass the former top.
void UINavigationController::showTop(const std::shared_ptr<UIViewController>& oldTop, bool animated,
                                     bool back) {
  auto self = std::static_pointer_cast<UINavigationController>(weak_from_this().lock());
  // Linking comes before the early return, so controllers know their navigation controller even
  // while no view is loaded or the top stays the same.
  for (auto& c : stack_) c->navigation_ = self;
  auto newTop = topViewController();
  if (!isViewLoaded() || newTop == oldTop) return;
  auto root = view();
  std::optional<UIViewAnimation> transition;
  if (animated) {
    UIViewAnimation record;
    record.identifier = "UINavigationControllerTransition";
    record.duration = TransitionDuration;
    transition = UIView::recordAnimation(record);
  }
  if (newTop) newTop->view();  // a view is loaded before its controller hears it will appear
  // Appearance calls are made only when the container itself can be seen.
  bool onScreen = ui::detail::IsInVisibleWindow(*root);
  ui::detail::ControllerList started;
  if (onScreen) {
    // Only the transitions that did begin are listed, so that the end call below matches them.
    if (oldTop && oldTop->beginAppearanceTransition(false, animated)) started.push_back(oldTop);
    if (newTop && newTop->beginAppearanceTransition(true, animated)) started.push_back(newTop);
  }
  // The old view is taken out only if it still sits in this container; it may have been moved
  // elsewhere.
  if (oldTop && oldTop->isViewLoaded() && oldTop->view()->superview() == root)
    oldTop->view()->removeFromSuperview();
  if (newTop) {
    auto v = newTop->view();
    v->setFrame(contentFrame());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Index 0 puts the content beneath the bar.
    root->insertSubview(v, 0);
    // The new top slides in over the old one: from the right going forward, from the left back.
    if (transition) {
      // The view already has its final frame, and only the starting point is shifted by one width:
      // at a width of 320, x runs from 320 to 0 going forward and from -320 to 0 going back.
      CGRect from = v->frame();
      from.origin.x += back ? -from.Width() : from.Width();
      v->animateFrameFrom(from, *transition);
    }
  }
  // Ended after the views are swapped, so the controllers hear it with the new hierarchy in place.
  ui::detail::EndTransitions(started);
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
  ui::AssertMainThread();
  auto oldTop = topViewController();
  // Controllers that leave the stack lose their link here, while the old stack can still be
  // walked.
  for (auto& c : stack_)
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end())
      c->navigation_.reset();
  // Nulls are removed because showTop dereferences every entry.
  controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr),
                    controllers.end());
  // A top that was already on the stack is gone back to.
  bool back = !controllers.empty() &&
              std::find(stack_.begin(), stack_.end(), controllers.back()) != stack_.end();
  // Replaced only after the direction is known, as that compares with the old stack. From A, B, C,
  // setting A, B goes back, while setting A, B, D goes forward.
  stack_ = std::move(controllers);
  showTop(oldTop, animated, back);
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                                bool animated) {
  ui::AssertMainThread();
  if (!controller) return;
  // Checked before anything changes, so the stack is intact when this throws.
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end())
    throw sys::InvalidOperationException(
        "Pushing the same view controller instance more than once is not supported.");
  auto oldTop = topViewController();
  stack_.push_back(std::move(controller));
  showTop(oldTop, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
  ui::AssertMainThread();
  // The root stays: with one controller or none, nothing is popped and the result is null.
  if (stack_.size() <= 1) return nullptr;
  auto popped = stack_.back();
  stack_.pop_back();
  // Unlinked by hand, because showTop only visits controllers still on the stack.
  popped->navigation_.reset();
  showTop(popped, animated, true);
  return popped;
}
