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

// A letter-size document of `pages` pages written by hand, as a hostile server would send it:
// page `bombPage` draws one path of about 170 million segments (a compressed stream of a
// megabyte of line operators, listed a thousand times as the page's contents: a few kilobytes
// in all) that takes any reader gigabytes and minutes; every other page is like MakePdf's.
std::vector<std::uint8_t> MakeDrawingBombPdf(int pages, int bombPage);

// One letter page that draws a hundred thousand small squares two thousand times over: minutes
// of a processor and no memory to speak of, in a few kilobytes.
std::vector<std::uint8_t> MakeCpuBombPdf();

// One letter page whose contents are `streams` tiny compressed streams, each declaring rows of
// `mebibytesEach` MB for its predictor, which a reader holds from the moment it opens the
// page's contents: address space without end, in a few hundred bytes.
std::vector<std::uint8_t> MakeMemoryBombPdf(int streams, int mebibytesEach);

// The height of the band at the top of every page, in points.
constexpr double kBandHeight = 72;

}  // namespace gfx::testing
