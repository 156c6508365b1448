#pragma once

#include "ui/UIKitTypes.h"

#include <optional>

// The main screen: 320 x 568 points unless set (768 x 1024 for a pad device).
class UIScreen {
 public:
  static UIScreen& mainScreen();
  CGRect bounds() const;
  void setBounds(const CGRect& bounds) { bounds_ = bounds; }
  double scale() const { return 1; }
  // Back to the default for the device's idiom.
  void resetBounds() { bounds_.reset(); }

 private:
  std::optional<CGRect> bounds_;
};
