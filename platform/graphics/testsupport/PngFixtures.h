#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGImage;

namespace gfx::testing {

// A PNG of width x height pixels, written at test time so the fixture is plain code. With
// `rgba` (straight RGBA rows, width * height * 4 bytes) the picture holds those pixels as
// 8-bit RGBA; without, every pixel is black in the smallest form (1-bit grey), so a picture of
// hundreds of megapixels compresses into kilobytes, as a hostile server would send it.
std::vector<std::uint8_t> MakePng(int width, int height,
                                  const std::vector<std::uint8_t>& rgba = {});

// A PNG in any of its forms: colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA),
// bit depth 1 to 16 as the type allows, Adam7 interlace or none, with an optional palette (RGB
// triples) and transparency chunk. `sample(x, y, channel)` gives each sample's value.
// `extraBytes` zero bytes follow the rows in the picture data, as data a header does not account
// for.
struct PngForm {
  int width = 1, height = 1, bitDepth = 8, colourType = 6;
  bool interlaced = false;
  std::vector<std::uint8_t> palette, transparency;
  std::size_t extraBytes = 0;
};
std::vector<std::uint8_t> MakePngOf(const PngForm& form,
                                    const std::function<unsigned(int, int, int)>& sample);

// A width x height 8-bit RGBA PNG whose picture data inflates to `inflatedBytes` zero bytes,
// however few rows the header declares: a small file that inflates without end, made in a few
// milliseconds by repeating one compressed block of zeros.
std::vector<std::uint8_t> MakeInflatingPng(int width, int height, std::uint64_t inflatedBytes);

// A data: address holding the picture in base64, for a page's img elements; `name` goes into its
// header, so that the same picture can be several distinct pictures of a page.
std::string DataAddress(const std::vector<std::uint8_t>& png, const std::string& name = "");

// A baseline JPEG of width x height pixels from straight RGB rows (width * height * 3 bytes),
// written with libjpeg at quality 90.
std::vector<std::uint8_t> MakeJpeg(int width, int height, const std::vector<std::uint8_t>& rgb);

// A progressive colour JPEG of width x height pixels in `scans` scans (1 + 3n, at most 190): the
// DC of all three components in one, then each component's 63 AC coefficients in n bands of
// their own scan. Its pixels are a gradient.
std::vector<std::uint8_t> MakeProgressiveJpeg(int width, int height, int scans);

// A picture's pixels as stb_image decodes it, PNG included: how pictures were decoded before
// PNG had a decoder of its own, kept to show the two agree. nullptr for no picture.
std::shared_ptr<CGImage> DecodeWithStb(const std::vector<std::uint8_t>& bytes);

}  // namespace gfx::testing
