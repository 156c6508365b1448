#pragma once

#include "ui/UIKitTypes.h"

#include <optional>

// The main screen: 320 x 568 points unless set (768 x 1024 for a pad device).
class UIScreen {
 public:
  static UIScreen& mainScreen();
  CGRect bounds() const;
  void setBounds(const CGRect& bounds) { bounds_ = bounds; }
  // Pixels a point where the app is shown: 1 headless, the desktop window's step in a window
  // (its host sets it). What renders to pixels of its own renders at this scale.
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }
  // Back to the default for the device's idiom.
  void resetBounds() { bounds_.reset(); }

 private:
  std::optional<CGRect> bounds_;
  double scale_ = 1;
};
