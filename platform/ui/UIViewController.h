#pragma once

#include "ui/UIView.h"

#include <memory>
#include <string>

class UINavigationController;
class UIStoryboard;

// A screen: owns its view (loaded on first use) and gets appearance calls when the view enters
// or leaves a visible window (as a window's root, as a navigation controller's top controller,
// or as any view added to the tree). Lives in a std::shared_ptr; main thread only.
//
// view() loads the view with loadView() and then sends viewDidLoad(); calling loadView()
// directly loads it without viewDidLoad(). The default loadView() builds the storyboard scene
// the controller was made from (connecting its outlets), else a plain view of the screen's size.
// Overrides of the will/did calls need not call the base (it does nothing).
class UIViewController : public std::enable_shared_from_this<UIViewController> {
 public:
  UIViewController();
  virtual ~UIViewController();
  UIViewController(const UIViewController&) = delete;
  UIViewController& operator=(const UIViewController&) = delete;

  std::shared_ptr<UIView> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  // A new view that replaces one standing in a superview takes its place: the same frame
  // and the same position among its siblings.
  virtual void setView(std::shared_ptr<UIView> view);
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}

  std::shared_ptr<UINavigationController> navigationController() const {
    return navigation_.lock();
  }
  std::shared_ptr<UIStoryboard> storyboard() const { return storyboard_; }
  const std::string& storyboardIdentifier() const { return sceneId_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  std::string className() const;

  // Appearance bookkeeping: begin sends the will-call when the state changes; end sends the
  // matching did-call. Containers use them; app code has no need to.
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  Appearance appearance() const { return appearance_; }
  bool beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

 private:
  friend class UIStoryboard;
  friend class UINavigationController;

  std::shared_ptr<UIView> view_;
  std::weak_ptr<UINavigationController> navigation_;
  std::shared_ptr<UIStoryboard> storyboard_;  // scenes keep their storyboard's layouts
  std::string sceneId_;
  std::string title_;
  Appearance appearance_ = Appearance::Disappeared;
  bool transitionAnimated_ = false;
};
