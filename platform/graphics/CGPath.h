#pragma once

#include "graphics/CGGeometry.h"

#include <memory>
#include <vector>

// A path of straight segments, built once and added to a context. Value semantics behind a
// shared pointer so callers can keep it the way CoreGraphics code does.
class CGPath {
 public:
  enum class ElementKind { MoveTo, LineTo, Close };
  struct Element {
    ElementKind kind;
    CGPoint point;
  };

  void MoveToPoint(double x, double y) { elements_.push_back({ElementKind::MoveTo, {x, y}}); }
  void AddLineToPoint(double x, double y) { elements_.push_back({ElementKind::LineTo, {x, y}}); }
  void CloseSubpath() { elements_.push_back({ElementKind::Close, {}}); }
  void AddRect(const CGRect& r) {
    MoveToPoint(r.X(), r.Y());
    AddLineToPoint(r.MaxX(), r.Y());
    AddLineToPoint(r.MaxX(), r.MaxY());
    AddLineToPoint(r.X(), r.MaxY());
    CloseSubpath();
  }

  const std::vector<Element>& Elements() const { return elements_; }
  bool IsEmpty() const { return elements_.empty(); }

 private:
  std::vector<Element> elements_;
};

using CGMutablePath = CGPath;
inline std::shared_ptr<CGPath> CGPathCreateMutable() {
  return std::make_shared<CGPath>();
}
