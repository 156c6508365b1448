#pragma once

#include "graphics/CGColor.h"

// A colour value. Components are clamped to 0..1 when made, so an alpha of 255 is opaque.
// set()/setFill()/setStroke() change the current drawing context (main thread, while drawing).
class UIColor {
 public:
  UIColor() = default;
  explicit UIColor(const ::CGColor& color) : color_(color) {}

  static UIColor colorWithRed(double red, double green, double blue, double alpha) {
    return UIColor(::CGColor::Make(red, green, blue, alpha));
  }
  static UIColor colorWithWhite(double white, double alpha) {
    return colorWithRed(white, white, white, alpha);
  }
  static UIColor blackColor() { return colorWithWhite(0, 1); }
  static UIColor whiteColor() { return colorWithWhite(1, 1); }
  static UIColor clearColor() { return colorWithWhite(0, 0); }
  static UIColor lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1); }
  static UIColor grayColor() { return colorWithWhite(0.5, 1); }
  static UIColor darkGrayColor() { return colorWithWhite(1.0 / 3.0, 1); }
  static UIColor redColor() { return colorWithRed(1, 0, 0, 1); }
  static UIColor greenColor() { return colorWithRed(0, 1, 0, 1); }
  static UIColor blueColor() { return colorWithRed(0, 0, 1, 1); }

  const ::CGColor& CGColor() const { return color_; }
  double red() const { return color_.red; }
  double green() const { return color_.green; }
  double blue() const { return color_.blue; }
  double alpha() const { return color_.alpha; }

  // Fill and stroke colour of the current context.
  void set() const;
  void setFill() const;
  void setStroke() const;

  friend bool operator==(const UIColor&, const UIColor&) = default;

 private:
  ::CGColor color_{0, 0, 0, 1};
};
