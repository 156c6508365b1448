#pragma once

#include "graphics/CGGeometry.h"

#include <cstdint>

// Small value types and enumerations shared by the UIKit stand-in. Numeric values are UIKit's,
// so code that passes them as integers (an autoresizing mask of 18, alignment 1) reads the same.

struct UIEdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

inline UIEdgeInsets UIEdgeInsetsMake(double top, double left, double bottom, double right) {
  return {top, left, bottom, right};
}

struct NSIndexPath {
  long section = 0;
  long row = 0;
  static NSIndexPath indexPathForRow(long row, long section) { return {section, row}; }
  friend bool operator==(const NSIndexPath&, const NSIndexPath&) = default;
};

using UIViewAutoresizing = unsigned;
constexpr UIViewAutoresizing UIViewAutoresizingNone = 0;
constexpr UIViewAutoresizing UIViewAutoresizingFlexibleLeftMargin = 1;
constexpr UIViewAutoresizing UIViewAutoresizingFlexibleWidth = 2;
constexpr UIViewAutoresizing UIViewAutoresizingFlexibleRightMargin = 4;
constexpr UIViewAutoresizing UIViewAutoresizingFlexibleTopMargin = 8;
constexpr UIViewAutoresizing UIViewAutoresizingFlexibleHeight = 16;
constexpr UIViewAutoresizing UIViewAutoresizingFlexibleBottomMargin = 32;

enum class NSTextAlignment { Left = 0, Center = 1, Right = 2 };

enum class NSLineBreakMode {
  WordWrapping = 0,
  CharWrapping = 1,
  Clipping = 2,
  TruncatingHead = 3,
  TruncatingTail = 4,
  TruncatingMiddle = 5,
};

using UIControlState = unsigned;
constexpr UIControlState UIControlStateNormal = 0;
constexpr UIControlState UIControlStateHighlighted = 1;
constexpr UIControlState UIControlStateDisabled = 2;
constexpr UIControlState UIControlStateSelected = 4;

using UIControlEvents = unsigned;
constexpr UIControlEvents UIControlEventTouchDown = 1u << 0;
constexpr UIControlEvents UIControlEventTouchUpInside = 1u << 6;
constexpr UIControlEvents UIControlEventValueChanged = 1u << 12;
constexpr UIControlEvents UIControlEventEditingDidBegin = 1u << 16;
constexpr UIControlEvents UIControlEventEditingChanged = 1u << 17;
constexpr UIControlEvents UIControlEventEditingDidEnd = 1u << 18;

enum class UIViewAnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

enum class UIUserInterfaceIdiom { Phone = 0, Pad = 1 };

// Touches carry no state the layer's users read; the type exists for the hit-test signatures.
class UIEvent {};
