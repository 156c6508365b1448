#pragma once

#include "graphics/CGGeometry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CGContext;

namespace gfx {

// Every text is set in DejaVu Sans through Pango at 72 dpi with hinting off, so a size is in
// points, the measured size is the size drawn, and both are the same on every machine.
struct FontSpec {
  double pointSize = 17;
  bool bold = false;
};

enum class TextAlign { Left, Center, Right };
enum class TextWrap { None, Word, Char };
enum class TextEllipsize { None, Start, Middle, End };

struct TextOptions {
  TextAlign align = TextAlign::Left;
  TextWrap wrap = TextWrap::None;  // None: one line, however long
  double width = -1;               // wrap and align width; <= 0: none
  int maxLines = 0;                // 0: unlimited (only with wrapping)
  TextEllipsize ellipsize = TextEllipsize::None;
  bool underline = false;
};

// Marks that combine with the character before them (accents) past this many in a row are
// dropped: the text shaper's work grows with the square of a cluster's length, and 60,000
// accents on one letter hold it for many seconds. Unicode's stream-safe text keeps at most 30
// in a row; real text has a few.
constexpr std::size_t kMaxCombiningMarks = 30;

// The text with every run of combining marks cut to kMaxCombiningMarks; nullopt when no run is
// that long (the text is fine as it is). Bytes that are not UTF-8 are kept and end a run.
std::optional<std::string> CutCombiningMarks(std::string_view text);

// The size of the text's logical extents (line height included, also for the empty text).
CGSize MeasureText(std::string_view text, const FontSpec& font, const TextOptions& options = {});

// For tests whose figures assume a given text height: MeasureText answers `lineHeight` per line
// for fonts of this point size (bold or not) until reset with nullopt. Drawing is unchanged.
void SetLineHeightForTesting(double pointSize, std::optional<double> lineHeight);
void ClearLineHeightsForTesting();

// Draws the text with its top-left at rect's origin in the context's fill colour and alpha;
// wrapping and alignment use rect's width.
void DrawText(CGContext& context, std::string_view text, const FontSpec& font, const CGRect& rect,
              const TextOptions& options = {});

}  // namespace gfx
