#pragma once

#include <algorithm>

// An RGBA colour; every component is clamped to 0..1 when made, so an alpha given as 255 is
// simply opaque. A value type, any thread.
struct CGColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static CGColor Make(double r, double g, double b, double a) {
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return {clamp(r), clamp(g), clamp(b), clamp(a)};
  }
  friend bool operator==(const CGColor&, const CGColor&) = default;
};
