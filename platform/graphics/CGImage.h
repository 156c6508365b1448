#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CGGeometry.h"

namespace gfx {
struct ImagePixels;
}

// Decoded pixels of a picture (PNG, JPEG, GIF through stb_image). Immutable once made; any thread.
class CGImage {
 public:
  // nullptr when the bytes are no picture.
  static std::shared_ptr<CGImage> FromEncoded(const std::uint8_t* bytes, std::size_t length);
  static std::shared_ptr<CGImage> FromFile(const std::string& path);
  // Straight (non-premultiplied) RGBA rows, width * height * 4 bytes.
  static std::shared_ptr<CGImage> FromRGBA(int width, int height,
                                           const std::vector<std::uint8_t>& rgba);

  ~CGImage();
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Implementation detail for the drawing code.
  gfx::ImagePixels& Pixels() const { return *pixels_; }

 private:
  CGImage() = default;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<gfx::ImagePixels> pixels_;
};
