#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CGGeometry.h"

namespace gfx {
struct ImagePixels;
}

// Decoded pixels that the pictures of one screen or one page may hold at once. A picture takes
// its declared size from the budget before any pixel is made and gives it back when it is freed,
// so however many pictures a screen is sent, together they hold no more than this. Any thread.
class PixelBudget {
 public:
  explicit PixelBudget(std::int64_t pixels) : remaining_(pixels) {}
  PixelBudget(const PixelBudget&) = delete;
  PixelBudget& operator=(const PixelBudget&) = delete;

  // Takes `pixels` and answers true, or takes nothing and answers false when fewer remain.
  bool Take(std::int64_t pixels);
  void Give(std::int64_t pixels);
  std::int64_t Remaining() const { return remaining_.load(); }

 private:
  std::atomic<std::int64_t> remaining_;
};

// Decoded pixels of a picture: PNG through a decoder that inflates no more than the size the
// header declares, JPEG through libjpeg-turbo with a scan limit, GIF through stb_image.
// Immutable once made; any thread.
class CGImage {
 public:
  // The largest picture decoded, checked against the size its header declares before any
  // pixel is allocated. The app shows nothing bigger than a pad's screen at twice its points
  // (2048 x 1536, 3.1 Mpx); the radar picture is 567 x 267 and the icons 50 x 50. A few
  // hundred kilobytes of PNG can declare gigabytes of pixels, so anything beyond is refused.
  static constexpr int kMaxSide = 4096;
  static constexpr std::int64_t kMaxPixels = 8 * 1024 * 1024;
  // A progressive JPEG passes over the whole picture once a scan, and a file of a megabyte can
  // hold thousands of scans: past this many it is refused, as libjpeg-turbo's own tools refuse
  // it. Encoders write ten or so.
  static constexpr int kMaxJpegScans = 100;

  // What a caller may ask of one decode, and what it tells back.
  struct Decoding {
    // Asked now and then while the pixels are decoded, on the decoding thread: true ends the
    // decode, and no picture is made. For a download's decode that its screen no longer wants.
    std::function<bool()> cancelled;
    // Told back: the bytes of a PNG's picture data inflated in checking for data past the rows
    // its header declares, and the JPEG scans read.
    std::uint64_t inflatedBytes = 0;
    int jpegScans = 0;
  };

  // nullptr when the bytes are no picture, one larger than the limits above, one whose data
  // goes on past the pixels it declares, or one that does not fit in what remains of `budget`
  // (when given), which the picture draws on for as long as it lives; nullptr too when
  // `decoding` was cancelled.
  static std::shared_ptr<CGImage> FromEncoded(const std::uint8_t* bytes, std::size_t length,
                                              const std::shared_ptr<PixelBudget>& budget = {},
                                              Decoding* decoding = nullptr);
  // The size the picture's header declares, without decoding it; false for no picture.
  static bool DeclaredSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height);
  // True when the bytes are a picture whose declared size is over the limits above.
  static bool IsOverLimit(const std::uint8_t* bytes, std::size_t length);
  static std::shared_ptr<CGImage> FromFile(const std::string& path,
                                           const std::shared_ptr<PixelBudget>& budget = {});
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
  // A surface of the size, every pixel clear.
  static std::shared_ptr<CGImage> Blank(int width, int height);
  static std::shared_ptr<CGImage> FromRGBA(int width, int height, const std::uint8_t* rgba);

  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<gfx::ImagePixels> pixels_;
  // What the picture took from its screen's budget, given back with it.
  std::shared_ptr<PixelBudget> budget_;
  std::int64_t charged_ = 0;
};
