#include "graphics/TextRenderer.h"

#include <pango/pangocairo.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "graphics/CGContext.h"
#include "graphics/PangoSetup.h"

// fontconfig keeps its pattern caches for the life of the process and drops some references to
// them on the way; LeakSanitizer reports those as leaks of ours. Only sanitizer builds read
// this; it is the process's one list of suppressions.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace gfx {
namespace {

// One font map and context for measuring and drawing, so both see identical metrics: 72 dpi
// (a point is a unit), no hinting and the identity transform, whatever is drawn into.
struct PangoSetup {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  cairo_font_options_t* options = nullptr;

  PangoSetup() {
    fontMap = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 72.0);
    context = pango_font_map_create_context(fontMap);
    options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    pango_cairo_context_set_resolution(context, 72.0);
    pango_context_set_round_glyph_positions(context, FALSE);
  }
};

PangoSetup& Setup() {
  static PangoSetup* setup = new PangoSetup();  // lives for the process; Pango keeps caches anyway
  return *setup;
}

}  // namespace

PangoContext* SharedPangoContext() {
  return Setup().context;
}

std::mutex& TextMutex() {
  static std::mutex m;
  return m;
}

namespace {

PangoLayout* MakeLayout(std::string_view text, const FontSpec& font, const TextOptions& options) {
  auto* layout = pango_layout_new(Setup().context);
  SetLayoutText(layout, text);
  auto* desc = pango_font_description_new();
  pango_font_description_set_family(desc, "DejaVu Sans");
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(desc, std::max(font.pointSize, 0.1) * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);

  if (options.width > 0) {
    pango_layout_set_width(layout, static_cast<int>(options.width * PANGO_SCALE));
    switch (options.align) {
      case TextAlign::Left:
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
      case TextAlign::Center:
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        break;
      case TextAlign::Right:
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        break;
    }
    if (options.wrap == TextWrap::None) {
      pango_layout_set_width(layout, options.ellipsize == TextEllipsize::None
                                         ? -1
                                         : static_cast<int>(options.width * PANGO_SCALE));
    } else {
      pango_layout_set_wrap(
          layout, options.wrap == TextWrap::Char ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
  }
  PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
  switch (options.ellipsize) {
    case TextEllipsize::None:
      break;
    case TextEllipsize::Start:
      mode = PANGO_ELLIPSIZE_START;
      break;
    case TextEllipsize::Middle:
      mode = PANGO_ELLIPSIZE_MIDDLE;
      break;
    case TextEllipsize::End:
      mode = PANGO_ELLIPSIZE_END;
      break;
  }
  if (options.width > 0) pango_layout_set_ellipsize(layout, mode);
  if (options.wrap != TextWrap::None && options.maxLines > 0)
    pango_layout_set_height(layout, -options.maxLines);
  if (options.wrap == TextWrap::None) pango_layout_set_single_paragraph_mode(layout, TRUE);
  if (options.underline) {
    auto* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  return layout;
}

}  // namespace

namespace {

struct BreakIteratorClose {
  void operator()(UBreakIterator* breaks) const { ubrk_close(breaks); }
};

// This thread's character break iterator; nullptr when ICU cannot make one.
UBreakIterator* CharacterBreaks() {
  thread_local const std::unique_ptr<UBreakIterator, BreakIteratorClose> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* made = ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status);
    if (U_FAILURE(status)) {
      ubrk_close(made);
      made = nullptr;
    }
    return std::unique_ptr<UBreakIterator, BreakIteratorClose>(made);
  }();
  return breaks.get();
}

// Plain ASCII within the length bound needs no segmenting: each character is a code point, and
// the longest cluster is CR LF. The common case, every label and most words of a page.
bool IsShortAscii(std::string_view text) {
  if (text.size() > kMaxTextCodePoints) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::atomic<std::uint64_t>& BytesShaped() {
  static std::atomic<std::uint64_t> bytes{0};
  return bytes;
}

}  // namespace

std::optional<std::string> BoundText(std::string_view text) {
  if (IsShortAscii(text)) return std::nullopt;
  // Break positions are 32-bit; the length bound ends any text long before.
  text = text.substr(0, std::min<std::size_t>(text.size(), INT32_MAX));
  const char* bytes = text.data();
  const auto length = static_cast<int32_t>(text.size());
  UErrorCode status = U_ZERO_ERROR;
  UText utext = UTEXT_INITIALIZER;
  utext_openUTF8(&utext, bytes, length, &status);
  UBreakIterator* breaks = CharacterBreaks();
  if (breaks) ubrk_setUText(breaks, &utext, &status);
  // Where ICU cannot segment, each code point counts as a cluster.
  const bool segmented = breaks && U_SUCCESS(status);
  const auto next = [&](int32_t at) -> int32_t {
    if (at >= length) return length + 1;
    if (segmented) {
      const int32_t boundary = ubrk_next(breaks);
      return boundary == UBRK_DONE ? length + 1 : boundary;
    }
    U8_FWD_1(bytes, at, length);
    return at;
  };

  std::string kept;
  int32_t copied = 0;  // text[0, copied) is in kept, or kept is untouched
  bool changed = false;
  std::size_t codePoints = 0;  // kept so far
  for (int32_t start = 0, end = next(0); end <= length && end > start;
       start = end, end = next(end)) {
    int32_t cut = start;
    std::size_t count = 0;
    while (count < kMaxClusterCodePoints && cut < end) {
      U8_FWD_1(bytes, cut, end);
      ++count;
    }
    codePoints += count;
    if (codePoints > kMaxTextCodePoints) {
      kept.append(bytes + copied, static_cast<std::size_t>(start - copied));
      copied = length;
      changed = true;
      break;
    }
    if (cut >= end) continue;
    if (!changed) kept.reserve(text.size());
    kept.append(bytes + copied, static_cast<std::size_t>(cut - copied));
    copied = end;
    changed = true;
  }
  // The iterator keeps no pointer into the text.
  static constexpr UChar kNothing[] = {0};
  if (segmented) ubrk_setText(breaks, kNothing, 0, &status);
  utext_close(&utext);
  if (!changed) return std::nullopt;
  kept.append(bytes + copied, static_cast<std::size_t>(length - copied));
  return kept;
}

std::uint64_t BytesShapedForTesting() {
  return BytesShaped().load();
}

void SetLayoutText(PangoLayout* layout, std::string_view text) {
  const auto bounded = BoundText(text);
  if (bounded) text = *bounded;
  BytesShaped() += text.size();
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
}

namespace {
// Guarded by TextMutex().
std::map<double, double>& FixedLineHeights() {
  static std::map<double, double> heights;
  return heights;
}
}  // namespace

CGSize MeasureText(std::string_view text, const FontSpec& font, const TextOptions& options) {
  std::lock_guard lock(TextMutex());
  auto* layout = MakeLayout(text, font, options);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const int lines = pango_layout_get_line_count(layout);
  g_object_unref(layout);
  CGSize size{static_cast<double>(logical.width) / PANGO_SCALE,
              static_cast<double>(logical.height) / PANGO_SCALE};
  if (auto fixed = FixedLineHeights().find(font.pointSize); fixed != FixedLineHeights().end())
    size.height = lines * fixed->second;
  return size;
}

void SetLineHeightForTesting(double pointSize, std::optional<double> lineHeight) {
  std::lock_guard lock(TextMutex());
  if (lineHeight)
    FixedLineHeights()[pointSize] = *lineHeight;
  else
    FixedLineHeights().erase(pointSize);
}

void ClearLineHeightsForTesting() {
  std::lock_guard lock(TextMutex());
  FixedLineHeights().clear();
}

void DrawText(CGContext& context, std::string_view text, const FontSpec& font, const CGRect& rect,
              const TextOptions& options) {
  std::lock_guard lock(TextMutex());
  TextOptions drawn = options;
  if (drawn.width <= 0) drawn.width = rect.Width();
  auto* layout = MakeLayout(text, font, drawn);
  auto* cr = context.Cairo();
  cairo_save(cr);
  const auto& c = context.FillColor();
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * context.Alpha());
  cairo_move_to(cr, rect.X(), rect.Y());
  // The layout is shown as it was measured: the shared context is never fitted to the target's
  // transform, which would change every later measurement by what was drawn last (a page drawn
  // scaled down makes text measure narrower than it then draws, and it wraps). Cairo still
  // renders the glyphs at the device's resolution.
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

}  // namespace gfx
