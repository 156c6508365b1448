#include "graphics/TextRenderer.h"

#include <pango/pangocairo.h>

#include <map>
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
  const auto marksCut = CutCombiningMarks(text);
  if (marksCut) text = *marksCut;
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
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

std::optional<std::string> CutCombiningMarks(std::string_view text) {
  std::optional<std::string> out;
  size_t copied = 0;  // text[0, copied) is in out
  size_t run = 0;     // combining marks in a row so far
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Plain ASCII is never a mark: the common case stays a byte compare.
    if (lead < 0x80) {
      run = 0;
      ++i;
      continue;
    }
    const gchar* at = text.data() + i;
    const gunichar c = g_utf8_get_char_validated(at, static_cast<gssize>(text.size() - i));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      run = 0;
      ++i;
      continue;
    }
    const size_t length = static_cast<size_t>(g_utf8_next_char(at) - at);
    if (!g_unichar_ismark(c)) {
      run = 0;
    } else if (++run > kMaxCombiningMarks) {
      if (!out) out.emplace().reserve(text.size());
      out->append(text.substr(copied, i - copied));
      copied = i + length;
    }
    i += length;
  }
  if (out) out->append(text.substr(copied));
  return out;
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
