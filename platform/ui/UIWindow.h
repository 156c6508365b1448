#pragma once

#include <optional>

#include "ui/UIView.h"

namespace gfx {
class Bitmap;
}
class UIViewController;

// The root of a view tree. makeKeyAndVisible shows it (the root controller's view and everything
// under it get their appearance calls) and makes it the application's key window. A touch goes to
// the view hit testing finds under its press and acts once, on its release (see pressAt); alerts
// shown by the application sit above everything and take every touch while up. Main thread only.
class UIWindow : public UIView {
 public:
  UIWindow();
  explicit UIWindow(const CGRect& frame);
  ~UIWindow() override;

  const std::shared_ptr<UIViewController>& rootViewController() const { return root_; }
  // Loads the controller's view, sizes it to the window and puts it in place of the old root.
  void setRootViewController(std::shared_ptr<UIViewController> controller);
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  bool isVisible() const { return visible_; }

  // A press moving less than this (points) from where it went down is still a tap, as a
  // finger's would be; further, it is a drag and the tap is off.
  static constexpr double TouchSlop = 4;

  // A touch in three steps, at window coordinates. pressAt finds the view under the point by
  // hit testing (which only finds) and the touch belongs to that view from then on; the alert
  // on top, while one is up, takes every press. moveTouchTo past TouchSlop cancels the touch.
  // releaseAt delivers it once, and only when the release is inside the view that took the
  // press (or on the alert button pressed): that view, then its superviews in turn, are offered
  // it until one takes it. pressAt returns the view hit (nullptr when nothing was or an alert
  // took it); releaseAt whether the touch was delivered.
  std::shared_ptr<UIView> pressAt(CGPoint point);
  void moveTouchTo(CGPoint point);
  bool releaseAt(CGPoint point);
  // Forgets the touch under way without delivering it.
  void cancelTouch();
  // The view the touch under way belongs to (while it is delivered too); nullptr when none.
  std::shared_ptr<UIView> touchView() const { return touch_.view.lock(); }

  // A tap: pressAt and releaseAt at the same point. Returns the view hit.
  std::shared_ptr<UIView> sendTouch(CGPoint point);

  // Draws the tree and the alerts on screen into a new bitmap of the window's size, at `scale`
  // pixels a point.
  std::unique_ptr<gfx::Bitmap> renderBitmap(int scale = 1);
  // The same as running animations show it now (a host's frames); snapshots draw the model.
  std::unique_ptr<gfx::Bitmap> renderPresentationBitmap();
  // The same at another time of the main loop's clock.
  std::unique_ptr<gfx::Bitmap> renderPresentationBitmap(double now, int scale = 1);
  // Only `part` of it (window points, whole ones), at `scale` pixels a point.
  std::unique_ptr<gfx::Bitmap> renderPresentationBitmap(double now, int scale, const CGRect& part);
  // Writes the drawing as PNG; throws with the file's name when it cannot.
  void snapshot(const std::string& path);
  // Views shown on screen: not hidden, not transparent, inside the window, in drawing order
  // (each laid out for display first).
  std::vector<std::shared_ptr<UIView>> shownViews();
  // The visible tree as text, then the navigation stacks and the alerts on screen.
  std::string dumpTree();

 private:
  std::unique_ptr<gfx::Bitmap> renderBitmapAt(const double* now, int scale,
                                              const CGRect* part = nullptr);

  // The touch under way, between a press and its release.
  struct Touch {
    bool active = false;
    CGPoint pressPoint{};
    std::weak_ptr<UIView> view;
    // A press on an alert: the alert and the button under the press, if any.
    std::weak_ptr<UIView> alert;
    std::optional<long> alertButton;
  };

  std::shared_ptr<UIViewController> root_;
  bool visible_ = false;
  Touch touch_;
};
