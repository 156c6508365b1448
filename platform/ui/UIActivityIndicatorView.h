#pragma once

#include "ui/UIView.h"

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner. Its size follows its style (37 x 37 large, 20 x 20 otherwise); it is hidden while
// stopped when hidesWhenStopped is on (the default).
class UIActivityIndicatorView : public UIView {
 public:
  explicit UIActivityIndicatorView(
      UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::White);
  static CGSize sizeForStyle(UIActivityIndicatorViewStyle style);

  UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool on);

  void drawRect(const CGRect& rect) override;
  std::string dumpDetails() const override { return animating_ ? "animating" : ""; }

 private:
  UIActivityIndicatorViewStyle style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
};
