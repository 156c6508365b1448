#pragma once

#include "ui/UIView.h"

namespace gfx {
class Bitmap;
}
class UIViewController;

// The root of a view tree. makeKeyAndVisible shows it (the root controller's view and everything
// under it get their appearance calls) and makes it the application's key window. Touches are
// delivered through hit testing; alerts shown by the application sit above everything and take
// every touch while up. Main thread only.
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

  // A touch at window coordinates: the alert on top takes it first; else the hit view, then
  // its superviews in turn, are offered it until one takes it. Returns the view hit (nullptr
  // when nothing was or an alert took it).
  std::shared_ptr<UIView> sendTouch(CGPoint point);
  // The delivery half of sendTouch, for a view already found by hitTest at that point.
  void deliverTouch(const std::shared_ptr<UIView>& hit, CGPoint point);

  // Draws the tree and the alerts on screen into a new bitmap of the window's size.
  std::unique_ptr<gfx::Bitmap> renderBitmap();
  // The same as running animations show it now (a host's frames); snapshots draw the model.
  std::unique_ptr<gfx::Bitmap> renderPresentationBitmap();
  // The same at another time of the main loop's clock.
  std::unique_ptr<gfx::Bitmap> renderPresentationBitmap(double now);
  // Writes the drawing as PNG; throws with the file's name when it cannot.
  void snapshot(const std::string& path);
  // Views shown on screen: not hidden, not transparent, inside the window, in drawing order
  // (each laid out for display first).
  std::vector<std::shared_ptr<UIView>> shownViews();
  // The visible tree as text, then the navigation stacks and the alerts on screen.
  std::string dumpTree();

 private:
  std::unique_ptr<gfx::Bitmap> renderBitmapAt(const double* now);

  std::shared_ptr<UIViewController> root_;
  bool visible_ = false;
};
