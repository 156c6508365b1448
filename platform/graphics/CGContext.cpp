/*
 * Offers CoreGraphics-style drawing on top of cairo, onto pixels (Bitmap) or into a replayable
 * recording (Picture). Transform, clip, line width and the current path live in the cairo context,
 * while fill, stroke and alpha live in a parallel stack and reach cairo only when something is
 * drawn. SaveState and RestoreState move both stacks together, so code that calls cairo directly
 * must balance its own saves.
 */
#include "graphics/CGContext.h"

#include <cairo.h>

#include <stdexcept>

#include "graphics/CGImage.h"
#include "graphics/ImagePixels.h"

// The cairo context is borrowed: whoever made it destroys it, after this object. The width is set
// because cairo's own default is 2.
CGContext::CGContext(cairo_t* cairo) : cairo_(cairo) {
  cairo_set_line_width(cairo_, 1.0);
  cairo_new_path(cairo_);
}

CGContext::~CGContext() = default;

void CGContext::SaveState() {
  // cairo leaves the current path out of its saved state, so a path begun before a save survives
  // the restore.
  cairo_save(cairo_);
  state_.push_back(state_.back());
}

void CGContext::RestoreState() {
  // An unbalanced restore is ignored, as CoreGraphics does.
  if (state_.size() <= 1) return;
  cairo_restore(cairo_);
  state_.pop_back();
}

void CGContext::RestoreStateTo(size_t savedStates) {
  while (SavedStates() > savedStates) RestoreState();
}

void CGContext::ScaleCTM(double sx, double sy) {
  cairo_scale(cairo_, sx, sy);
}
void CGContext::TranslateCTM(double tx, double ty) {
  cairo_translate(cairo_, tx, ty);
}
void CGContext::SetAlpha(double alpha) {
  state_.back().alpha = std::clamp(alpha, 0.0, 1.0);
}
void CGContext::SetFillColor(const CGColor& color) {
  state_.back().fill = color;
}
void CGContext::SetStrokeColor(const CGColor& color) {
  state_.back().stroke = color;
}
void CGContext::SetLineWidth(double width) {
  cairo_set_line_width(cairo_, width);
}

// Adds to the current path without starting a new one. cairo transforms points as they are added,
// so a later ScaleCTM or TranslateCTM does not move them.
void CGContext::AddPath(const CGPath& path) {
  for (const auto& e : path.Elements()) {
    switch (e.kind) {
      case CGPath::ElementKind::MoveTo:
        MoveToPoint(e.point.x, e.point.y);
        break;
      case CGPath::ElementKind::LineTo:
        AddLineToPoint(e.point.x, e.point.y);
        break;
      case CGPath::ElementKind::Close:
        ClosePath();
        break;
    }
  }
}

void CGContext::MoveToPoint(double x, double y) {
  cairo_move_to(cairo_, x, y);
}
void CGContext::AddLineToPoint(double x, double y) {
  if (!cairo_has_current_point(cairo_))
    cairo_move_to(cairo_, x, y);
  else
    cairo_line_to(cairo_, x, y);
}
void CGContext::AddRect(const CGRect& r) {
  cairo_rectangle(cairo_, r.X(), r.Y(), r.Width(), r.Height());
}
void CGContext::ClosePath() {
  cairo_close_path(cairo_);
}

void CGContext::SetSource(const CGColor& c) {
  // The two alphas multiply: a colour at 0.5 under a context alpha of 0.5 is drawn at 0.25.
  // Reading them here lets SetAlpha take effect even after the colour was set.
  cairo_set_source_rgba(cairo_, c.red, c.green, c.blue, c.alpha * state_.back().alpha);
}

void CGContext::DrawPath(CGPathDrawingMode mode) {
  bool evenOdd = mode == CGPathDrawingMode::EOFill || mode == CGPathDrawingMode::EOFillStroke;
  bool fill = mode != CGPathDrawingMode::Stroke;
  bool stroke = mode == CGPathDrawingMode::Stroke || mode == CGPathDrawingMode::FillStroke ||
                mode == CGPathDrawingMode::EOFillStroke;
  cairo_set_fill_rule(cairo_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (fill) {
    SetSource(state_.back().fill);
    // The path is preserved for the stroke, which goes second so that the fill does not cover the
    // inner half of the line.
    cairo_fill_preserve(cairo_);
  }
  if (stroke) {
    SetSource(state_.back().stroke);
    cairo_stroke_preserve(cairo_);
  }
  // Drawing uses up the path, whatever the mode; the next shape starts empty.
  cairo_new_path(cairo_);
}

void CGContext::FillRect(const CGRect& r) {
  // The save protects cairo's source, not the path: a path under construction is discarded here,
  // as in the other rectangle calls.
  cairo_save(cairo_);
  cairo_new_path(cairo_);
  cairo_rectangle(cairo_, r.X(), r.Y(), r.Width(), r.Height());
  SetSource(state_.back().fill);
  cairo_fill(cairo_);
  cairo_restore(cairo_);
}

void CGContext::StrokeRect(const CGRect& r) {
  cairo_save(cairo_);
  cairo_new_path(cairo_);
  cairo_rectangle(cairo_, r.X(), r.Y(), r.Width(), r.Height());
  SetSource(state_.back().stroke);
  // The line is centred on the edge, so a width of 2 reaches 1 unit outside the rectangle.
  cairo_stroke(cairo_);
  cairo_restore(cairo_);
}

void CGContext::ClearRect(const CGRect& r) {
  cairo_save(cairo_);
  cairo_new_path(cairo_);
  cairo_rectangle(cairo_, r.X(), r.Y(), r.Width(), r.Height());
  // CLEAR makes the covered pixels transparent whatever the source is; the restore brings the old
  // operator back.
  cairo_set_operator(cairo_, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cairo_);
  cairo_restore(cairo_);
}

// Clips only ever shrink, by intersection; restoring an earlier state is the way to widen one
// again.
void CGContext::ClipToRect(const CGRect& r) {
  cairo_new_path(cairo_);
  cairo_rectangle(cairo_, r.X(), r.Y(), r.Width(), r.Height());
  cairo_clip(cairo_);
}

// Works in picture pixels from the origin and leaves its clip and source behind, so callers scale
// first and wrap it in a cairo save and restore.
void CGContext::PaintImage(const CGImage& image, double alpha) {
  // Clip to the picture and pad its edges, so scaling never fades the border into nothing.
  cairo_new_path(cairo_);
  cairo_rectangle(cairo_, 0, 0, image.Width(), image.Height());
  cairo_clip(cairo_);
  cairo_set_source_surface(cairo_, image.Pixels().surface, 0, 0);
  // Filter and extend belong to the source pattern, so they must follow the call that installs it.
  cairo_pattern_set_filter(cairo_get_source(cairo_), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cairo_), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cairo_, alpha);
}

void CGContext::DrawImage(const CGRect& rect, const CGImage& image) {
  if (rect.IsEmpty()) return;
  cairo_save(cairo_);
  // Starts at the rectangle's far edge and flips y. With Y 10, height 20 and a picture 40 high,
  // the scale is -0.5: row 0 lands at 30 and the last row's end at 10.
  cairo_translate(cairo_, rect.X(), rect.MaxY());
  cairo_scale(cairo_, rect.Width() / image.Width(), -rect.Height() / image.Height());
  PaintImage(image, state_.back().alpha);
  cairo_restore(cairo_);
}

void CGContext::DrawImageUpright(const CGRect& rect, const CGImage& image) {
  if (rect.IsEmpty()) return;
  cairo_save(cairo_);
  // No flip here: row 0 lands at the rectangle's Y and later rows at larger y.
  cairo_translate(cairo_, rect.X(), rect.Y());
  cairo_scale(cairo_, rect.Width() / image.Width(), rect.Height() / image.Height());
  PaintImage(image, state_.back().alpha);
  cairo_restore(cairo_);
}

namespace gfx {

struct Bitmap::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
  ~Impl() {
    if (cairo) cairo_destroy(cairo);
    if (surface) cairo_surface_destroy(surface);
  }
};

// Sizes below 1 are raised to 1, so Bitmap(0, -5) is one pixel.
Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), impl_(std::make_unique<Impl>()) {
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  impl_->cairo = cairo_create(impl_->surface);
  context_ = std::make_unique<CGContext>(impl_->cairo);
}

Bitmap::~Bitmap() {
  // The context borrows the cairo_t that Impl destroys, so it goes first.
  context_.reset();
}

void Bitmap::Fill(const CGColor& c) {
  cairo_save(impl_->cairo);
  // SOURCE replaces pixels, alpha included, instead of blending; a transparent colour therefore
  // erases.
  cairo_set_operator(impl_->cairo, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(impl_->cairo, c.red, c.green, c.blue, c.alpha);
  cairo_paint(impl_->cairo);
  cairo_restore(impl_->cairo);
}

CGColor Bitmap::PixelAt(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  cairo_surface_flush(impl_->surface);
  auto* data = cairo_image_surface_get_data(impl_->surface);
  int stride = cairo_image_surface_get_stride(impl_->surface);
  auto px = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
  double a = (px >> 24) & 0xff;
  if (a == 0) return {0, 0, 0, 0};
  // ARGB32 stores colour multiplied by alpha, so it is divided out: 0x80400000 has alpha 128 and
  // red 64, giving red 0.5 and alpha about 0.502. Zero alpha returned earlier, which avoids
  // dividing by zero.
  auto channel = [&](int shift) { return ((px >> shift) & 0xff) / a; };
  return {channel(16), channel(8), channel(0), a / 255.0};
}

// The pointer belongs to the bitmap's surface. After further drawing, call this again before
// reading, since it flushes pending work.
const unsigned char* Bitmap::Data() {
  cairo_surface_flush(impl_->surface);
  return cairo_image_surface_get_data(impl_->surface);
}

int Bitmap::Stride() const {
  return cairo_image_surface_get_stride(impl_->surface);
}

void Bitmap::WritePng(const std::string& path) {
  cairo_surface_flush(impl_->surface);
  if (cairo_surface_write_to_png(impl_->surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("Could not write the picture " + path + ".");
}

struct Picture::Impl {
  cairo_surface_t* surface = nullptr;
  ~Impl() {
    if (surface) cairo_surface_destroy(surface);
  }
};

// Runs `draw` once, now, against a recording surface without bounds; the operations are kept, not
// pixels.
Picture::Picture(const std::function<void(CGContext&)>& draw) : impl_(std::make_unique<Impl>()) {
  impl_->surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cairo = cairo_create(impl_->surface);
  // Frees the cairo context even when `draw` throws. Declared before the CGContext, it is
  // destroyed after it.
  struct Destroy {
    cairo_t* cairo;
    ~Destroy() { cairo_destroy(cairo); }
  } destroy{cairo};
  CGContext context(cairo);
  draw(context);
}

Picture::~Picture() = default;

// Replays under the target's transform and clip. Alpha applies to the picture as a whole, so
// overlapping shapes inside it do not show through each other.
void Picture::DrawInto(CGContext& context) const {
  cairo_t* cairo = context.Cairo();
  cairo_save(cairo);
  cairo_set_source_surface(cairo, impl_->surface, 0, 0);
  cairo_paint_with_alpha(cairo, context.Alpha());
  cairo_restore(cairo);
}

}  // namespace gfx
