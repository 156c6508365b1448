#pragma once

#include <cstdint>
#include <vector>

namespace gfx::testing {

// A PNG of width x height pixels, written at test time so the fixture is plain code. With
// `rgba` (straight RGBA rows, width * height * 4 bytes) the picture holds those pixels as
// 8-bit RGBA; without, every pixel is black in the smallest form (1-bit grey), so a picture of
// hundreds of megapixels compresses into kilobytes, as a hostile server would send it.
std::vector<std::uint8_t> MakePng(int width, int height,
                                  const std::vector<std::uint8_t>& rgba = {});

}  // namespace gfx::testing
