#include "graphics/CGImage.h"

#include "graphics/ImagePixels.h"

// stb_image inflates a PNG's data to its end whatever size the header declares, so PNG goes
// through libspng instead, which inflates only the rows the header declares; and it reads every
// scan of a JPEG however many there are, so JPEG goes through libjpeg-turbo, which reports its
// progress. GIF stays with stb_image.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_GIF
#include <cairo.h>
#include <jpeglib.h>
#include <spng.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>
#include <fstream>
#include <iterator>

namespace gfx {

ImagePixels::~ImagePixels() {
  if (surface) cairo_surface_destroy(surface);
}

}  // namespace gfx

bool PixelBudget::Take(std::int64_t pixels) {
  std::int64_t remaining = remaining_.load();
  do {
    if (pixels < 0 || pixels > remaining) return false;
  } while (!remaining_.compare_exchange_weak(remaining, remaining - pixels));
  return true;
}

void PixelBudget::Give(std::int64_t pixels) {
  remaining_ += pixels;
}

CGImage::~CGImage() {
  if (budget_) budget_->Give(charged_);
}

std::shared_ptr<CGImage> CGImage::FromRGBA(int width, int height,
                                           const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4)
    return nullptr;
  return FromRGBA(width, height, rgba.data());
}

std::shared_ptr<CGImage> CGImage::Blank(int width, int height) {
  auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  std::shared_ptr<CGImage> image(new CGImage());
  image->width_ = width;
  image->height_ = height;
  image->pixels_ = std::make_unique<gfx::ImagePixels>();
  image->pixels_->surface = surface;
  return image;
}

std::shared_ptr<CGImage> CGImage::FromRGBA(int width, int height, const std::uint8_t* rgba) {
  auto image = Blank(width, height);
  if (!image) return nullptr;
  auto* surface = image->pixels_->surface;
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
  return image;
}

namespace {

// Chunks other than the pixels (text, colour profiles) are never shown; these bounds keep what
// the decoder stores of them small. Picture data is not held to them.
constexpr std::size_t kMaxChunkBytes = 1 << 20;
constexpr std::size_t kMaxChunkCache = 4 << 20;

bool Decodable(const std::uint8_t* bytes, std::size_t length) {
  return bytes && length > 0 && length <= static_cast<size_t>(INT32_MAX);
}

bool WithinLimit(int width, int height) {
  return width > 0 && height > 0 && width <= CGImage::kMaxSide && height <= CGImage::kMaxSide &&
         static_cast<std::int64_t>(width) * height <= CGImage::kMaxPixels;
}

bool IsPng(const std::uint8_t* bytes, std::size_t length) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return length >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

struct PngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using PngDecoder = std::unique_ptr<spng_ctx, PngFree>;

// A decoder over the bytes with its header read; nullptr when the header does not read.
PngDecoder OpenPng(const std::uint8_t* bytes, std::size_t length, spng_ihdr& header) {
  PngDecoder png(spng_ctx_new(0));
  if (!png) return nullptr;
  // The buffer is only read from.
  if (spng_set_image_limits(png.get(), CGImage::kMaxSide, CGImage::kMaxSide) ||
      spng_set_chunk_limits(png.get(), kMaxChunkBytes, kMaxChunkCache) ||
      spng_set_png_buffer(png.get(), const_cast<std::uint8_t*>(bytes), length) ||
      spng_get_ihdr(png.get(), &header))
    return nullptr;
  return png;
}

std::uint32_t BigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// The bytes the header's rows take inflated: each row a filter byte and its packed samples, in
// each of the seven passes of an interlaced picture.
std::uint64_t RawSize(const spng_ihdr& header) {
  int channels = 1;
  switch (header.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
      channels = 3;
      break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      channels = 2;
      break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      channels = 4;
      break;
    default:
      break;
  }
  const auto rows = [&](std::uint64_t width, std::uint64_t height) -> std::uint64_t {
    if (width == 0 || height == 0) return 0;
    return height * (1 + (width * channels * header.bit_depth + 7) / 8);
  };
  const std::uint64_t w = header.width, h = header.height;
  if (header.interlace_method == SPNG_INTERLACE_NONE) return rows(w, h);
  struct Pass {
    std::uint64_t x0, y0, dx, dy;
  };
  static constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t total = 0;
  for (const Pass& p : kAdam7) {
    if (w > p.x0 && h > p.y0)
      total += rows((w - p.x0 + p.dx - 1) / p.dx, (h - p.y0 + p.dy - 1) / p.dy);
  }
  return total;
}

// The bytes the picture data inflates to, counted up to one past `needed`. The decoder stops at
// the rows it needs and lets the rest be; this inflates into a small scratch buffer and stops one
// byte past `needed` as well, so a picture that would inflate without end costs no more than one
// that is whole.
std::uint64_t InflatedUpTo(const std::uint8_t* bytes, std::size_t length, std::uint64_t needed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return needed + 1;
  std::uint8_t scratch[1 << 15];
  std::uint64_t made = 0;
  int status = Z_OK;
  // Chunks are length, type, data and check value; the signature comes first.
  for (std::size_t at = 8; at + 12 <= length && status == Z_OK && made <= needed;) {
    const std::uint32_t size = BigEndian(bytes + at);
    if (size > length - at - 12) break;
    const std::uint8_t* data = bytes + at + 8;
    if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) {
      z.next_in = const_cast<std::uint8_t*>(data);
      z.avail_in = size;
      while (status == Z_OK && made <= needed && (z.avail_in > 0 || z.avail_out == 0)) {
        z.next_out = scratch;
        z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(sizeof scratch, needed + 1 - made));
        status = inflate(&z, Z_NO_FLUSH);
        made += static_cast<std::uint64_t>(z.next_out - scratch);
        if (status == Z_BUF_ERROR) status = Z_OK;
        if (z.avail_in == 0 && z.avail_out > 0) break;
      }
    }
    at += std::size_t{size} + 12;
  }
  inflateEnd(&z);
  return made;
}

bool IsJpeg(const std::uint8_t* bytes, std::size_t length) {
  return length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// libjpeg ends a decode that cannot go on through error_exit, which must not return: it jumps
// back to the decode's setjmp. Warnings (data it reads past) are neither fatal nor printed.
struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg knows only this part
  std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

jpeg_error_mgr* QuietJpegErrors(JpegErrors& errors) {
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFail;
  errors.manager.output_message = JpegQuiet;
  return &errors.manager;
}

// Called by libjpeg before each row of blocks it reads or decodes: the scan limit and the
// caller's cancelling are checked there.
struct JpegProgress {
  jpeg_progress_mgr manager{};  // first: libjpeg knows only this part
  CGImage::Decoding* decoding = nullptr;
};

void CheckJpegProgress(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  auto* decoding = reinterpret_cast<JpegProgress*>(common->progress)->decoding;
  if (decoding) decoding->jpegScans = std::max(decoding->jpegScans, info->input_scan_number);
  if (info->input_scan_number > CGImage::kMaxJpegScans) JpegFail(common);
  if (decoding && decoding->cancelled && decoding->cancelled()) JpegFail(common);
}

// Where a JPEG's pixels go: ARGB32 rows of a surface of the size its header declares, and the
// progress monitor that checks the decoding.
struct JpegRows {
  std::uint8_t* data = nullptr;
  std::size_t stride = 0;
  int width = 0, height = 0;
  JpegProgress* progress = nullptr;
};

// Reads a JPEG's header into `width` and `height`; with `rows`, decodes the picture into them:
// the samples as RGBX or CMYK in each row first, made native pixels in place after, so the
// pixels exist once. False when the header does not read, or the picture does not decode, is not
// the rows' size, has more scans than the limit or is cancelled. Only plain locals live across
// the setjmp, as it requires.
bool ReadJpeg(const std::uint8_t* bytes, std::size_t length, int& width, int& height,
              const JpegRows* rows) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = QuietJpegErrors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  if (rows) {
    rows->progress->manager.progress_monitor = CheckJpegProgress;
    info.progress = &rows->progress->manager;
  }
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  width = static_cast<int>(std::min<JDIMENSION>(info.image_width, INT32_MAX));
  height = static_cast<int>(std::min<JDIMENSION>(info.image_height, INT32_MAX));
  if (!rows) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  // Adobe's CMYK (and YCCK, which libjpeg turns into it) is stored inverted: the stored value is
  // the share of light each ink lets through.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
  jpeg_start_decompress(&info);
  if (info.output_width != static_cast<JDIMENSION>(rows->width) ||
      info.output_height != static_cast<JDIMENSION>(rows->height) || info.output_components != 4)
    JpegFail(reinterpret_cast<j_common_ptr>(&info));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rows->data + info.output_scanline * rows->stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_destroy_decompress(&info);
  for (int y = 0; y < rows->height; ++y) {
    auto* row = rows->data + static_cast<std::size_t>(y) * rows->stride;
    for (int x = 0; x < rows->width; ++x) {
      std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      std::uint32_t r = p[0], g = p[1], b = p[2];
      if (cmyk) {
        r = r * p[3] / 255;
        g = g * p[3] / 255;
        b = b * p[3] / 255;
      }
      // Opaque, so premultiplied as it is; cairo wants ARGB in native endianness.
      const std::uint32_t pixel = (0xFFu << 24) | (r << 16) | (g << 8) | b;
      std::memcpy(p, &pixel, sizeof pixel);
    }
  }
  return true;
}

template <typename MakeBlank>
std::shared_ptr<CGImage> DecodeJpeg(const std::uint8_t* bytes, std::size_t length, int width,
                                    int height, CGImage::Decoding* decoding, MakeBlank&& blank) {
  std::shared_ptr<CGImage> image = blank(width, height);
  if (!image) return nullptr;
  cairo_surface_t* surface = image->Pixels().surface;
  cairo_surface_flush(surface);
  JpegProgress progress;
  progress.decoding = decoding;
  const JpegRows rows{cairo_image_surface_get_data(surface),
                      static_cast<std::size_t>(cairo_image_surface_get_stride(surface)), width,
                      height, &progress};
  int declaredWidth = 0, declaredHeight = 0;
  if (!ReadJpeg(bytes, length, declaredWidth, declaredHeight, &rows)) return nullptr;
  cairo_surface_mark_dirty(surface);
  return image;
}

// Decodes into the surface `blank` makes, row by row: straight RGBA first, premultiplied in
// place after, so the pixels exist once. Inflating stops at the last row the header declares;
// data past it is never inflated, and makes the picture refused.
template <typename MakeBlank>
std::shared_ptr<CGImage> DecodePng(const std::uint8_t* bytes, std::size_t length,
                                   CGImage::Decoding* decoding, MakeBlank&& blank) {
  spng_ihdr header{};
  auto png = OpenPng(bytes, length, header);
  if (!png) return nullptr;
  const int width = static_cast<int>(header.width), height = static_cast<int>(header.height);
  std::size_t size = 0;
  if (!WithinLimit(width, height) || spng_decoded_image_size(png.get(), SPNG_FMT_RGBA8, &size) ||
      size != static_cast<std::size_t>(width) * height * 4)
    return nullptr;
  if (spng_decode_image(png.get(), nullptr, 0, SPNG_FMT_RGBA8,
                        SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
    return nullptr;
  std::shared_ptr<CGImage> image = blank(width, height);
  if (!image) return nullptr;
  cairo_surface_t* surface = image->Pixels().surface;
  cairo_surface_flush(surface);
  auto* data = cairo_image_surface_get_data(surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  int status = 0;
  do {
    spng_row_info row{};
    status = spng_get_row_info(png.get(), &row);
    if (status || row.row_num >= header.height) break;
    if (decoding && decoding->cancelled && decoding->cancelled()) return nullptr;
    status = spng_decode_row(png.get(), data + row.row_num * stride, rowBytes);
  } while (!status);
  if (status != SPNG_EOI) return nullptr;
  const std::uint64_t needed = RawSize(header);
  const std::uint64_t inflated = InflatedUpTo(bytes, length, needed);
  if (decoding) decoding->inflatedBytes = inflated;
  if (inflated > needed) return nullptr;
  for (int y = 0; y < height; ++y) {
    auto* row = data + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      const std::uint32_t a = p[3];
      // cairo wants premultiplied ARGB in native endianness.
      const std::uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
      const std::uint32_t pixel = (a << 24) | (r << 16) | (g << 8) | b;
      std::memcpy(p, &pixel, sizeof pixel);
    }
  }
  cairo_surface_mark_dirty(surface);
  return image;
}

}  // namespace

bool CGImage::DeclaredSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height) {
  if (!Decodable(bytes, length)) return false;
  if (IsPng(bytes, length)) {
    spng_ihdr header{};
    // Without the decoder's limits: a size past them is still a size, over the limit.
    PngDecoder png(spng_ctx_new(0));
    if (!png || spng_set_png_buffer(png.get(), const_cast<std::uint8_t*>(bytes), length) ||
        spng_get_ihdr(png.get(), &header))
      return false;
    width = static_cast<int>(std::min<std::uint32_t>(header.width, INT32_MAX));
    height = static_cast<int>(std::min<std::uint32_t>(header.height, INT32_MAX));
    return true;
  }
  if (IsJpeg(bytes, length)) return ReadJpeg(bytes, length, width, height, nullptr);
  int channels = 0;
  return stbi_info_from_memory(bytes, static_cast<int>(length), &width, &height, &channels);
}

bool CGImage::IsOverLimit(const std::uint8_t* bytes, std::size_t length) {
  int w = 0, h = 0;
  return DeclaredSize(bytes, length, w, h) && !WithinLimit(w, h);
}

std::shared_ptr<CGImage> CGImage::FromEncoded(const std::uint8_t* bytes, std::size_t length,
                                              const std::shared_ptr<PixelBudget>& budget,
                                              Decoding* decoding) {
  int w = 0, h = 0;
  if (!DeclaredSize(bytes, length, w, h) || !WithinLimit(w, h)) return nullptr;
  // Taken before any pixel is made, so pictures decoded at once on other threads cannot
  // overdraw the budget together.
  const std::int64_t pixels = static_cast<std::int64_t>(w) * h;
  if (budget && !budget->Take(pixels)) return nullptr;
  std::shared_ptr<CGImage> image;
  if (IsPng(bytes, length)) {
    image = DecodePng(bytes, length, decoding,
                      [](int width, int height) { return Blank(width, height); });
  } else if (IsJpeg(bytes, length)) {
    image = DecodeJpeg(bytes, length, w, h, decoding,
                       [](int width, int height) { return Blank(width, height); });
  } else {
    int channels = 0;
    unsigned char* decoded =
        stbi_load_from_memory(bytes, static_cast<int>(length), &w, &h, &channels, 4);
    // Straight from the decoder's buffer into the surface: one copy of the pixels.
    if (decoded && WithinLimit(w, h) && static_cast<std::int64_t>(w) * h <= pixels)
      image = FromRGBA(w, h, decoded);
    stbi_image_free(decoded);
  }
  if (!budget) return image;
  if (!image) {
    budget->Give(pixels);
    return nullptr;
  }
  image->budget_ = budget;
  image->charged_ = pixels;
  return image;
}

std::shared_ptr<CGImage> CGImage::FromFile(const std::string& path,
                                           const std::shared_ptr<PixelBudget>& budget) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return FromEncoded(bytes.data(), bytes.size(), budget);
}
