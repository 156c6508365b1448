#pragma once

#include "graphics/CGColor.h"
#include "graphics/CGGeometry.h"
#include "graphics/CGPath.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _cairo;
class CGImage;

enum class CGPathDrawingMode { Fill = 0, EOFill = 1, Stroke = 2, FillStroke = 3, EOFillStroke = 4 };

// A drawing context over a cairo context, with CoreGraphics' state model: a saved-state stack
// holding the transform, fill and stroke colours, alpha and line width; a current path consumed
// by DrawPath. Coordinates are y-down, as in a UIKit view. The default line width is 1.
// Not thread-safe: one context is drawn on by one thread at a time.
class CGContext {
 public:
  // Borrows the cairo context (the owner keeps it alive longer than this object).
  explicit CGContext(_cairo* cairo);
  ~CGContext();
  CGContext(const CGContext&) = delete;
  CGContext& operator=(const CGContext&) = delete;

  void SaveState();
  void RestoreState();
  // How many saved states are open; with RestoreStateTo, lets the caller of foreign drawing code
  // close what that code left open.
  size_t SavedStates() const { return state_.size() - 1; }
  void RestoreStateTo(size_t savedStates);
  void ScaleCTM(double sx, double sy);
  void TranslateCTM(double tx, double ty);

  // Multiplies everything drawn afterwards, as CGContextSetAlpha.
  void SetAlpha(double alpha);
  double Alpha() const { return state_.back().alpha; }
  void SetFillColor(const CGColor& color);
  void SetStrokeColor(const CGColor& color);
  const CGColor& FillColor() const { return state_.back().fill; }
  const CGColor& StrokeColor() const { return state_.back().stroke; }
  void SetLineWidth(double width);

  void AddPath(const CGPath& path);
  void MoveToPoint(double x, double y);
  void AddLineToPoint(double x, double y);
  void AddRect(const CGRect& rect);
  void ClosePath();
  // Draws the current path and clears it; filling closes open subpaths.
  void DrawPath(CGPathDrawingMode mode);
  void FillPath() { DrawPath(CGPathDrawingMode::Fill); }
  void StrokePath() { DrawPath(CGPathDrawingMode::Stroke); }
  void FillRect(const CGRect& rect);
  void StrokeRect(const CGRect& rect);
  // Makes the rectangle fully transparent.
  void ClearRect(const CGRect& rect);
  void ClipToRect(const CGRect& rect);

  // CoreGraphics' own convention: the image's first row lands at the bottom of the rectangle,
  // so in a y-down (UIKit) context it appears upside down unless the caller flips the CTM first.
  void DrawImage(const CGRect& rect, const CGImage& image);
  // UIKit's drawInRect: the image upright in the rectangle, scaled to fill it.
  void DrawImageUpright(const CGRect& rect, const CGImage& image);

  // For the platform's own drawing helpers (text); not for app code.
  _cairo* Cairo() const { return cairo_; }

 private:
  struct State {
    CGColor fill{0, 0, 0, 1};
    CGColor stroke{0, 0, 0, 1};
    double alpha = 1;
  };
  void SetSource(const CGColor& color);
  void PaintImage(const CGImage& image, double alpha);

  _cairo* cairo_;
  std::vector<State> state_{State{}};
};

namespace gfx {

// An offscreen RGBA bitmap with its context: what a window renders into and a snapshot writes.
class Bitmap {
 public:
  Bitmap(int width, int height);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  CGContext& Context() { return *context_; }
  void Fill(const CGColor& color);
  // Straight (not premultiplied) colour of one pixel; transparent black outside the bitmap.
  CGColor PixelAt(int x, int y);
  // Throws std::runtime_error naming the file when it cannot be written.
  void WritePng(const std::string& path);
  // The pixels, for showing them on screen: rows of 32-bit premultiplied ARGB in native byte
  // order, Stride() bytes apart; valid while the bitmap lives.
  const unsigned char* Data();
  int Stride() const;

 private:
  int width_;
  int height_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<CGContext> context_;
};

// What one drawing drew, kept as cairo's record of its operations so that it can be drawn again
// at any place, scale and opacity exactly as the first time (a view's drawRect picture).
// Unbounded: what is drawn outside the view's bounds is kept as well.
class Picture {
 public:
  // Records what `draw` does with a fresh context (default state, identity transform).
  explicit Picture(const std::function<void(CGContext&)>& draw);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Draws the record into `context` under its transform and clip, with its alpha as opacity.
  void DrawInto(CGContext& context) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
