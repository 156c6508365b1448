#pragma once

// Private to the graphics library: the cairo surface behind a CGImage.
struct _cairo_surface;

namespace gfx {

struct ImagePixels {
  _cairo_surface* surface = nullptr;
  ~ImagePixels();
};

}  // namespace gfx
