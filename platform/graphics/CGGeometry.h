/*
 * Holds points, sizes and rectangles as plain aggregates, compared member by member with exact
 * double equality, so values that differ only by rounding are unequal. Nothing is normalised or
 * checked: a negative width stays as given and puts MaxX left of X. The free functions build the
 * same aggregates or work through the rectangle's members.
 */
#pragma once

#include <cmath>

// Plain geometry values in points, as doubles. A rectangle contains a point when
// x >= X and x < X + width (the same for y): the right and bottom edges are outside.

struct CGPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;

  double X() const { return origin.x; }
  double Y() const { return origin.y; }
  double Width() const { return size.width; }
  double Height() const { return size.height; }
  double MaxX() const { return origin.x + size.width; }
  double MaxY() const { return origin.y + size.height; }
  double MidX() const { return origin.x + size.width / 2; }
  double MidY() const { return origin.y + size.height / 2; }
  CGPoint Center() const { return {MidX(), MidY()}; }
  bool Contains(CGPoint p) const {
    return p.x >= X() && p.x < MaxX() && p.y >= Y() && p.y < MaxY();
  }
  // The comparisons are strict, so rectangles that only share an edge do not intersect: for {0, 0,
  // 10, 10} and {10, 0, 5, 5} the second test is 10 < 10.
  bool Intersects(const CGRect& o) const {
    return X() < o.MaxX() && o.X() < MaxX() && Y() < o.MaxY() && o.Y() < MaxY();
  }
  bool IsEmpty() const { return size.width <= 0 || size.height <= 0; }
  friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline CGPoint CGPointMake(double x, double y) {
  return {x, y};
}
inline CGSize CGSizeMake(double w, double h) {
  return {w, h};
}
inline CGRect CGRectMake(double x, double y, double w, double h) {
  return {{x, y}, {w, h}};
}
inline bool CGRectContainsPoint(const CGRect& r, CGPoint p) {
  return r.Contains(p);
}
// The smallest rectangle holding both.
inline CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
  // An empty rectangle still counts: the union of CGRectZero and {10, 10, 5, 5} is {0, 0, 15, 15}.
  const double left = a.X() < b.X() ? a.X() : b.X();
  const double top = a.Y() < b.Y() ? a.Y() : b.Y();
  const double right = a.MaxX() > b.MaxX() ? a.MaxX() : b.MaxX();
  const double bottom = a.MaxY() > b.MaxY() ? a.MaxY() : b.MaxY();
  return {{left, top}, {right - left, bottom - top}};
}

constexpr CGPoint CGPointZero{};
constexpr CGRect CGRectZero{};
