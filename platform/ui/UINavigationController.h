#pragma once

#include "ui/UIViewController.h"

#include <vector>

// A stack of controllers of which the top one's view fills the content area (below the
// navigation bar unless it is hidden). Changing the top controller while the navigation view is
// in a visible window sends will-disappear to the old top, will-appear to the new, then the
// did-calls; off screen the calls come when the view enters a visible window. The root is never
// popped. An animated change records a 0.35-second transition.
class UINavigationController : public UIViewController {
 public:
  static constexpr double NavigationBarHeight = 44;
  static constexpr double TransitionDuration = 0.35;

  UINavigationController() = default;
  explicit UINavigationController(std::shared_ptr<UIViewController> root);

  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                          bool animated);
  // Pushing a controller already on the stack is refused with InvalidOperationException.
  void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
  // nullptr (and no change) when only the root is left.
  std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
  std::shared_ptr<UIViewController> topViewController() const;

  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated);
  const std::shared_ptr<UIView>& navigationBar();

  void loadView() override;

 private:
  // back: the new top lay under the old one (a pop); an animated change then slides it in
  // from the left.
  void showTop(const std::shared_ptr<UIViewController>& oldTop, bool animated, bool back = false);
  CGRect contentFrame();

  std::vector<std::shared_ptr<UIViewController>> stack_;
  std::shared_ptr<UIView> bar_;
  bool barHidden_ = false;
};
