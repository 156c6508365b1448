#pragma once

#include <memory>

#include "ui/UIView.h"

class UIActivityIndicatorView;
class UILabel;
class SplitViewController;

// The app's one busy indicator: a full-screen dimming view with a spinning indicator and a
// caption. A new overlay is made per request and laid over everything in the shell's view;
// the step that ends the request hides the overlay that request showed, which fades for 0.5 s
// and leaves the view tree. Requests overlap (a login completing under a page download), so a
// request never hides another's overlay: that one would stay over the window for good. Main
// thread only.
class LoadingOverlay : public UIView {
 public:
  static constexpr const char* BusyCaption = "Loading...";

  explicit LoadingOverlay(const CGRect& frame);

  // Fades the overlay out over 0.5 s, then removes it from its superview. Returns at once.
  void Hide();

  // The one pattern of use: a new overlay over the main screen's bounds, kept as the shell's
  // current overlay and added on top of the shell's view. The request keeps what this returns.
  static std::shared_ptr<LoadingOverlay> ShowOver(SplitViewController& shell);
  // The end of the request that showed `overlay`: it fades out, and the shell forgets it when
  // it is still the current one. Nothing for a request that showed none (null).
  static void HideShown(SplitViewController& shell, const std::shared_ptr<LoadingOverlay>& overlay);

  std::shared_ptr<UIActivityIndicatorView> Spinner;
  std::shared_ptr<UILabel> Caption;

 private:
  void Build();
};
