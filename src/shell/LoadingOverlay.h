#pragma once

#include <memory>

#include "ui/UIView.h"

class UIActivityIndicatorView;
class UILabel;
class SplitViewController;

// The app's one busy indicator: a full-screen dimming view with a spinning indicator and a
// caption. A new overlay is made per request and laid over everything in the shell's view;
// the step that ends the request hides the shell's current overlay, which fades for 0.5 s and
// leaves the view tree. Main thread only.
class LoadingOverlay : public UIView {
 public:
  static constexpr const char* BusyCaption = "Loading...";

  explicit LoadingOverlay(const CGRect& frame);

  // Fades the overlay out over 0.5 s, then removes it from its superview. Returns at once.
  void Hide();

  // The one pattern of use: a new overlay over the main screen's bounds, kept as the shell's
  // current overlay and added on top of the shell's view.
  static std::shared_ptr<LoadingOverlay> ShowOver(SplitViewController& shell);
  // Hides the shell's current overlay (not a reference of the caller's own), if any.
  static void HideCurrent(SplitViewController& shell);

  std::shared_ptr<UIActivityIndicatorView> Spinner;
  std::shared_ptr<UILabel> Caption;

 private:
  void Build();
};
