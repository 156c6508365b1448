#pragma once

#include "graphics/CGGeometry.h"

#include <cstddef>
#include <cstdint>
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

// Every text the library measures or draws passes one bound by grapheme clusters (a letter with
// its accents, an emoji sequence, a flag), as ICU's character break iterator finds them. The
// shaper's work grows with the square of a cluster's length, and marks or joiners without end
// (runs of accents between zero-width non-joiners) make one endless cluster that holds it for
// minutes. Unicode's stream-safe text keeps at most 30 marks on a letter; real clusters hold a
// handful of code points, the longest emoji sequences about ten.
constexpr std::size_t kMaxClusterCodePoints = 32;
// The code points a text keeps, in whole clusters: far above any label, callout, alert or word
// of a page. The shaper breaks a long word into lines by shaping what is left of it again on
// each line, so a text's cost grows with the square of its length where it has no spaces: at
// this length it is a few tens of milliseconds.
constexpr std::size_t kMaxTextCodePoints = 4096;

// The text as the text layer sets it: each cluster cut to its first kMaxClusterCodePoints code
// points, then the text cut before the cluster that would take it past kMaxTextCodePoints;
// nullopt when nothing is cut (the text is fine as it is). Bytes that are not UTF-8 are kept.
// Linear in the text's size; any thread.
std::optional<std::string> BoundText(std::string_view text);

// For tests: the bytes of text handed to the shaper since the process started.
std::uint64_t BytesShapedForTesting();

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
