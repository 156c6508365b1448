// View controllers: loading the view and the appearance transitions.
#include "ui/UIViewController.h"

#include <algorithm>

#include "system/Exceptions.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIStoryboard.h"
#include "ui/UIWindow.h"
#include "ui/detail/Appearance.h"

// Loads a controller's view on first request and steps its appearance through four states. view()
// runs loadView(), whose result goes through setView(), which keeps the controller's pointer and
// the view's back reference in step. beginAppearanceTransition and endAppearanceTransition work as
// a pair, sharing appearance_ and transitionAnimated_.
UIViewController::UIViewController() {
  ui::AssertMainThread();
}
UIViewController::~UIViewController() = default;

std::shared_ptr<UIView> UIViewController::view() {
  ui::AssertMainThread();
  if (!view_) {
    loadView();
    // Covers a loadView() override that set no view; viewDidLoad() can then call view() without
    // starting another load.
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
  // The old view is still listed when the new one goes in at its index: [a, old, b] becomes [a,
  // new, old, b], and removing old leaves new at 1.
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
    // A reversal midway passes: Disappearing goes straight to Appearing, and the abandoned
    // transition gets no viewDidDisappear.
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
    // Set before the callback, so a repeated end call, even from inside it, does nothing.
    appearance_ = Appearance::Appeared;
    viewDidAppear(transitionAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(transitionAnimated_);
  }
}
