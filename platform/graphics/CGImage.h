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
  // The largest picture decoded, checked against the size its header declares before any
  // pixel is allocated. The app shows nothing bigger than a pad's screen at twice its points
  // (2048 x 1536, 3.1 Mpx); the radar picture is 567 x 267 and the icons 50 x 50. A few
  // hundred kilobytes of PNG can declare gigabytes of pixels, so anything beyond is refused.
  static constexpr int kMaxSide = 4096;
  static constexpr std::int64_t kMaxPixels = 8 * 1024 * 1024;

  // nullptr when the bytes are no picture or one larger than the limits above.
  static std::shared_ptr<CGImage> FromEncoded(const std::uint8_t* bytes, std::size_t length);
  // True when the bytes are a picture whose declared size is over the limits above.
  static bool IsOverLimit(const std::uint8_t* bytes, std::size_t length);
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
  static std::shared_ptr<CGImage> FromRGBA(int width, int height, const std::uint8_t* rgba);

  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<gfx::ImagePixels> pixels_;
};
