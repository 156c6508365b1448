// Controllers, appearance calls, table and navigation controllers.
#include "ui/UIViewController.h"

#include <algorithm>

#include "system/Exceptions.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIStoryboard.h"
#include "ui/UITableView.h"
#include "ui/UIWindow.h"
#include "ui/detail/Appearance.h"

namespace ui::detail {

bool IsInVisibleWindow(const UIView& view) {
  auto* window = view.window();
  return window && window->isVisible();
}

namespace {

void Collect(UIView& view, bool appearing, ControllerList& out) {
  if (auto controller = view.viewController()) {
    auto state = controller->appearance();
    bool shown = state == UIViewController::Appearance::Appeared ||
                 state == UIViewController::Appearance::Appearing;
    if (appearing != shown) out.push_back(controller);
  }
  for (auto& sub : std::vector(view.subviews())) Collect(*sub, appearing, out);
}

ControllerList Begin(UIView& subtree, bool appearing, bool animated) {
  ControllerList found, started;
  Collect(subtree, appearing, found);
  for (auto& controller : found)
    if (controller->beginAppearanceTransition(appearing, animated)) started.push_back(controller);
  return started;
}

}  // namespace

ControllerList BeginAppearance(UIView& subtree, bool animated) {
  return Begin(subtree, true, animated);
}
ControllerList BeginDisappearance(UIView& subtree, bool animated) {
  return Begin(subtree, false, animated);
}

void EndTransitions(const ControllerList& controllers) {
  for (const auto& controller : controllers) controller->endAppearanceTransition();
}

}  // namespace ui::detail

// UIViewController

UIViewController::UIViewController() {
  ui::AssertMainThread();
}
UIViewController::~UIViewController() = default;

std::shared_ptr<UIView> UIViewController::view() {
  ui::AssertMainThread();
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<UIView>(UIScreen::mainScreen().bounds()));
    viewDidLoad();
  }
  return view_;
}

void UIViewController::loadView() {
  if (auto storyboard = storyboard_) {
    storyboard->loadViewForController(*this);
    return;
  }
  setView(std::make_shared<UIView>(UIScreen::mainScreen().bounds()));
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
  ui::AssertMainThread();
  if (view == view_) return;
  auto old = view_;
  if (old) old->controller_.reset();
  view_ = view;
  if (view) view->controller_ = weak_from_this();
  if (!old || !view) return;
  auto parent = old->superview();
  if (!parent) return;
  // The new view takes the old one's place: same frame, same position among its siblings.
  const auto& siblings = parent->subviews();
  auto index =
      static_cast<size_t>(std::find(siblings.begin(), siblings.end(), old) - siblings.begin());
  view->setFrame(old->frame());
  parent->insertSubview(view, index);
  old->removeFromSuperview();
}

std::string UIViewController::className() const {
  return ui::ClassNameOf(typeid(*this));
}

bool UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
  if (appearing) {
    if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return false;
    appearance_ = Appearance::Appearing;
    transitionAnimated_ = animated;
    viewWillAppear(animated);
    return true;
  }
  if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared)
    return false;
  appearance_ = Appearance::Disappearing;
  transitionAnimated_ = animated;
  viewWillDisappear(animated);
  return true;
}

void UIViewController::endAppearanceTransition() {
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(transitionAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(transitionAnimated_);
  }
}

// UITableViewController

std::shared_ptr<UITableView> UITableViewController::tableView() {
  return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::loadView() {
  setView(std::make_shared<UITableView>(UIScreen::mainScreen().bounds()));
}

// UINavigationController

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root) {
  if (root) stack_.push_back(std::move(root));
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

const std::shared_ptr<UIView>& UINavigationController::navigationBar() {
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
  setView(root);
  showTop(nullptr, false);
}

CGRect UINavigationController::contentFrame() {
  CGRect b = view()->bounds();
  if (barHidden_) return b;
  return {{b.X(), b.Y() + NavigationBarHeight},
          {b.Width(), std::max(0.0, b.Height() - NavigationBarHeight)}};
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  if (!isViewLoaded()) return;
  bar_->setHidden(hidden);
  if (auto top = topViewController(); top && top->isViewLoaded())
    top->view()->setFrame(contentFrame());
}

void UINavigationController::showTop(const std::shared_ptr<UIViewController>& oldTop,
                                     bool animated) {
  auto self = std::static_pointer_cast<UINavigationController>(weak_from_this().lock());
  for (auto& c : stack_) c->navigation_ = self;
  auto newTop = topViewController();
  if (!isViewLoaded() || newTop == oldTop) return;
  auto root = view();
  if (animated) {
    UIViewAnimation transition;
    transition.identifier = "UINavigationControllerTransition";
    transition.duration = TransitionDuration;
    UIView::recordAnimation(transition);
  }
  if (newTop) newTop->view();  // a view is loaded before its controller hears it will appear
  bool onScreen = ui::detail::IsInVisibleWindow(*root);
  ui::detail::ControllerList started;
  if (onScreen) {
    if (oldTop && oldTop->beginAppearanceTransition(false, animated)) started.push_back(oldTop);
    if (newTop && newTop->beginAppearanceTransition(true, animated)) started.push_back(newTop);
  }
  if (oldTop && oldTop->isViewLoaded() && oldTop->view()->superview() == root)
    oldTop->view()->removeFromSuperview();
  if (newTop) {
    auto v = newTop->view();
    v->setFrame(contentFrame());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->insertSubview(v, 0);
  }
  ui::detail::EndTransitions(started);
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
  ui::AssertMainThread();
  auto oldTop = topViewController();
  for (auto& c : stack_)
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end())
      c->navigation_.reset();
  controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr),
                    controllers.end());
  stack_ = std::move(controllers);
  showTop(oldTop, animated);
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                                bool animated) {
  ui::AssertMainThread();
  if (!controller) return;
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end())
    throw sys::InvalidOperationException(
        "Pushing the same view controller instance more than once is not supported.");
  auto oldTop = topViewController();
  stack_.push_back(std::move(controller));
  showTop(oldTop, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
  ui::AssertMainThread();
  if (stack_.size() <= 1) return nullptr;
  auto popped = stack_.back();
  stack_.pop_back();
  popped->navigation_.reset();
  showTop(popped, animated);
  return popped;
}
