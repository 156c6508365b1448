#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/CGGeometry.h"

namespace gfx::testing {

// PDF documents made at test time with cairo's PDF writer, so the fixtures are plain code.
// Each page is white with a black band across its full width at the top and the text
// "Page N" under it; `sizes` gives the page sizes in points in turn (the last repeats).
std::vector<std::uint8_t> MakePdf(int pages, const std::vector<CGSize>& sizes = {{612, 792}});

// The document with every cross-reference entry and the startxref offset overwritten with
// nonsense, as a damaged download or a careless writer leaves it.
std::vector<std::uint8_t> BreakCrossReferences(std::vector<std::uint8_t> pdf);

// The height of the band at the top of every page, in points.
constexpr double kBandHeight = 72;

}  // namespace gfx::testing
