#include "graphics/CGImage.h"

#include "graphics/ImagePixels.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#include <cairo.h>
#include <stb/stb_image.h>

#include <fstream>
#include <iterator>

namespace gfx {

ImagePixels::~ImagePixels() {
  if (surface) cairo_surface_destroy(surface);
}

}  // namespace gfx

CGImage::~CGImage() = default;

std::shared_ptr<CGImage> CGImage::FromRGBA(int width, int height,
                                           const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4)
    return nullptr;
  return FromRGBA(width, height, rgba.data());
}

std::shared_ptr<CGImage> CGImage::FromRGBA(int width, int height, const std::uint8_t* rgba) {
  auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  auto* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const auto* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      std::uint32_t a = p[3];
      // cairo wants premultiplied ARGB in native endianness.
      std::uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  std::shared_ptr<CGImage> image(new CGImage());
  image->width_ = width;
  image->height_ = height;
  image->pixels_ = std::make_unique<gfx::ImagePixels>();
  image->pixels_->surface = surface;
  return image;
}

namespace {

bool Decodable(const std::uint8_t* bytes, std::size_t length) {
  return bytes && length > 0 && length <= static_cast<size_t>(INT32_MAX);
}

bool WithinLimit(int width, int height) {
  return width > 0 && height > 0 && width <= CGImage::kMaxSide && height <= CGImage::kMaxSide &&
         static_cast<std::int64_t>(width) * height <= CGImage::kMaxPixels;
}

}  // namespace

bool CGImage::IsOverLimit(const std::uint8_t* bytes, std::size_t length) {
  if (!Decodable(bytes, length)) return false;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, static_cast<int>(length), &w, &h, &channels)) return false;
  return !WithinLimit(w, h);
}

std::shared_ptr<CGImage> CGImage::FromEncoded(const std::uint8_t* bytes, std::size_t length) {
  if (!Decodable(bytes, length)) return nullptr;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, static_cast<int>(length), &w, &h, &channels)) return nullptr;
  if (!WithinLimit(w, h)) return nullptr;
  unsigned char* decoded =
      stbi_load_from_memory(bytes, static_cast<int>(length), &w, &h, &channels, 4);
  if (!decoded) return nullptr;
  // Straight from the decoder's buffer into the surface: one copy of the pixels.
  auto image = WithinLimit(w, h) ? FromRGBA(w, h, decoded) : nullptr;
  stbi_image_free(decoded);
  return image;
}

std::shared_ptr<CGImage> CGImage::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return FromEncoded(bytes.data(), bytes.size());
}
