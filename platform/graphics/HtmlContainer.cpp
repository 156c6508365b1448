/*
 * Gives litehtml the fonts, text measuring, pictures and painting it asks for, on top of Pango and
 * cairo. A font goes out of create_font as an integer handle, which litehtml hands back to
 * measure, draw and delete. Pictures are decoded in load_image into a map keyed by their address,
 * and are sized and painted from that map afterwards. Each paint method starts with BeginDrawing,
 * which saves the cairo state and applies the clips pushed so far, and ends with cairo_restore.
 * Pango work is done under the shared TextMutex.
 */
#include "graphics/HtmlContainer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "graphics/CGImage.h"
#include "graphics/ImagePixels.h"
#include "graphics/PangoSetup.h"

namespace gfx {
namespace {

constexpr int kDefaultFontSize = 16;

// litehtml passes the drawing handle through without looking into it, so it has to be a cairo_t
// pointer cast to an integer.
cairo_t* Cairo(litehtml::uint_ptr hdc) {
  return reinterpret_cast<cairo_t*>(hdc);
}

void SetColor(cairo_t* cr, const litehtml::web_color& c) {
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

std::string Lowercase(std::string s) {
  // Goes through unsigned char because tolower is undefined for negative values, which the bytes
  // of UTF-8 text are wherever char is signed.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The installed face for a CSS family list: only the DejaVu faces are certain to be there, so
// the generic kind of the first family decides.
const char* FaceFor(const char* families) {
  std::string list = Lowercase(families ? families : "");
  std::string first = list.substr(0, list.find(','));
  auto has = [&](const char* word) { return first.find(word) != std::string::npos; };
  // Tested first, so that a name such as "DejaVu Sans Mono" is taken by its "mono" and not by its
  // "sans".
  if (has("mono") || has("courier") || has("consol")) return "DejaVu Sans Mono";
  // "sans-serif" contains "serif" as well, hence the test against "sans". For "Georgia,
  // sans-serif" only "georgia" is looked at, which gives the serif face.
  if ((has("serif") && !has("sans")) || has("times") || has("georgia")) return "DejaVu Serif";
  return "DejaVu Sans";
}

// The bytes of a data: address; nullopt for any other address (those are never fetched).
std::optional<std::string> DataAddressBytes(const std::string& src) {
  if (Lowercase(src.substr(0, 5)) != "data:") return std::nullopt;
  auto comma = src.find(',');
  if (comma == std::string::npos) return std::nullopt;
  // Only the header is lowercased, since case carries data in base64. In
  // "data:image/png;base64,AAAA" the comma is at 21, so the header is the 16 characters
  // "image/png;base64".
  const std::string header = Lowercase(src.substr(5, comma - 5));
  const std::string payload = src.substr(comma + 1);
  if (header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0) {
    gsize length = 0;
    guchar* decoded = g_base64_decode(payload.c_str(), &length);
    std::string bytes(reinterpret_cast<char*>(decoded), length);
    g_free(decoded);
    return bytes;
  }
  // Null for a malformed escape and for an escaped NUL, so picture bytes that contain zeros get
  // through only as base64.
  char* unescaped = g_uri_unescape_string(payload.c_str(), nullptr);
  if (!unescaped) return std::nullopt;
  std::string bytes = unescaped;
  g_free(unescaped);
  return bytes;
}

}  // namespace

// One font as litehtml holds it: create_font gives up ownership and delete_font destroys it. The
// destructor releases Pango objects, so it has to run with TextMutex held.
struct HtmlContainer::Font {
  PangoFontDescription* description = nullptr;
  PangoAttrList* attributes = nullptr;  // underline, strike-through, overline
  litehtml::font_metrics metrics;
  // litehtml measures every word, most of them many times.
  std::unordered_map<std::string, int> widths;

  ~Font() {
    if (description) pango_font_description_free(description);
    if (attributes) pango_attr_list_unref(attributes);
  }

  // Makes a new layout on the shared Pango context. The caller must hold TextMutex and must
  // release the layout with g_object_unref.
  PangoLayout* Layout(const char* text) const {
    auto* layout = pango_layout_new(SharedPangoContext());
    pango_layout_set_font_description(layout, description);
    if (attributes) pango_layout_set_attributes(layout, attributes);
    SetLayoutText(layout, text);
    // Keeps a line break in the text from starting a second line, so one width and one baseline
    // describe the whole run.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
  }
};

HtmlContainer::HtmlContainer() = default;
HtmlContainer::~HtmlContainer() = default;

void HtmlContainer::SetPictureBudget(std::int64_t pixels) {
  // Counts only for pictures loaded from now on: those already decoded hold the earlier budget
  // themselves and give their pixels back to that one.
  pictureBudget_ = std::make_shared<PixelBudget>(pixels);
}

void HtmlContainer::SetViewport(int width, int height) {
  // At least 1 each way, so get_client_rect and get_media_features do not report an empty or
  // negative page.
  viewportWidth_ = std::max(1, width);
  viewportHeight_ = std::max(1, height);
}

std::optional<std::string> HtmlContainer::TakeClickedLink() {
  // Leaves nullopt behind, so a click is reported once; a second click before this call replaces
  // the first.
  return std::exchange(clickedLink_, std::nullopt);
}

litehtml::uint_ptr HtmlContainer::create_font(const litehtml::tchar_t* faceName, int size,
                                              int weight, litehtml::font_style italic,
                                              unsigned int decoration, litehtml::font_metrics* fm) {
  std::lock_guard lock(TextMutex());
  auto font = std::make_unique<Font>();
  font->description = pango_font_description_new();
  pango_font_description_set_family(font->description, FaceFor(faceName));
  // An absolute size is in device units and skips Pango's conversion from points: 16 pixels become
  // 16 * 1024 = 16384 Pango units.
  pango_font_description_set_absolute_size(font->description,
                                           std::clamp(size, 1, 1000) * double(PANGO_SCALE));
  pango_font_description_set_weight(font->description,
                                    static_cast<PangoWeight>(std::clamp(weight, 100, 900)));
  pango_font_description_set_style(font->description, italic == litehtml::fontStyleItalic
                                                          ? PANGO_STYLE_ITALIC
                                                          : PANGO_STYLE_NORMAL);
  if (decoration != litehtml::font_decoration_none) {
    // The list takes ownership of each attribute inserted, so ~Font releases only the list.
    // Without decoration it stays null and Layout sets none.
    font->attributes = pango_attr_list_new();
    if (decoration & litehtml::font_decoration_underline)
      pango_attr_list_insert(font->attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (decoration & litehtml::font_decoration_linethrough)
      pango_attr_list_insert(font->attributes, pango_attr_strikethrough_new(TRUE));
    if (decoration & litehtml::font_decoration_overline)
      pango_attr_list_insert(font->attributes, pango_attr_overline_new(PANGO_OVERLINE_SINGLE));
  }
  auto* metrics = pango_context_get_metrics(SharedPangoContext(), font->description, nullptr);
  // Ascent and descent are rounded up separately, and the height is the sum of the two: 14.2 and
  // 3.6 give 15 + 4 = 19. draw_text relies on this same descent to find the baseline.
  font->metrics.ascent =
      static_cast<int>(std::ceil(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
  font->metrics.descent =
      static_cast<int>(std::ceil(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
  font->metrics.height = font->metrics.ascent + font->metrics.descent;
  pango_font_metrics_unref(metrics);
  auto* layout = font->Layout("x");
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  g_object_unref(layout);
  // Taken from the ink of the "x", as the logical rectangle would have the height of the whole
  // line. It is at least 1 even for a tiny font.
  font->metrics.x_height = std::max(1, ink.height);
  if (fm) *fm = font->metrics;
  return reinterpret_cast<litehtml::uint_ptr>(font.release());
}

void HtmlContainer::delete_font(litehtml::uint_ptr hFont) {
  std::lock_guard lock(TextMutex());
  delete reinterpret_cast<Font*>(hFont);
}

int HtmlContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  auto* font = reinterpret_cast<Font*>(hFont);
  if (!font || !text || !*text) return 0;
  // Looked up without TextMutex, which is there for Pango and not for this cache; a font must
  // therefore be used by one thread at a time.
  if (auto known = font->widths.find(text); known != font->widths.end()) return known->second;
  std::lock_guard lock(TextMutex());
  auto* layout = font->Layout(text);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  // Rounded up to whole pixels so that the box is not narrower than the text's advance: 10.2
  // becomes 11.
  int width = static_cast<int>(std::ceil(logical.width / double(PANGO_SCALE)));
  font->widths.emplace(text, width);
  return width;
}

// Saves the cairo state and narrows it to the intersection of the pushed clips. The caller must
// match it with one cairo_restore, or the clips would stay on for whatever is drawn next.
void HtmlContainer::BeginDrawing(litehtml::uint_ptr hdc) const {
  auto* cr = Cairo(hdc);
  cairo_save(cr);
  for (const auto& clip : clips_) {
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
  }
}

void HtmlContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text,
                              litehtml::uint_ptr hFont, litehtml::web_color color,
                              const litehtml::position& pos) {
  auto* font = reinterpret_cast<Font*>(hFont);
  if (!font || !text || !*text) return;
  std::lock_guard lock(TextMutex());
  auto* cr = Cairo(hdc);
  BeginDrawing(hdc);
  // Shown as text_width measured it: the shared context keeps its one state (see TextRenderer).
  auto* layout = font->Layout(text);
  // Pango places a layout by its top, so the top is worked back from the baseline litehtml laid
  // out. With the box's bottom at 119 and a descent of 4 the baseline is 115; a layout baseline of
  // 14.2 then puts the top at 100.8.
  const double baseline = pos.bottom() - font->metrics.descent;
  const double top = baseline - pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  SetColor(cr, color);
  cairo_move_to(cr, pos.x, top);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_restore(cr);
}

int HtmlContainer::pt_to_px(int pt) const {
  // CSS: 72 points to the inch, 96 pixels.
  return static_cast<int>(std::lround(pt * 96.0 / 72.0));
}

int HtmlContainer::get_default_font_size() const {
  return kDefaultFontSize;
}

const litehtml::tchar_t* HtmlContainer::get_default_font_name() const {
  return "DejaVu Sans";
}

void HtmlContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  auto* cr = Cairo(hdc);
  BeginDrawing(hdc);
  SetColor(cr, marker.color);
  const auto& p = marker.pos;
  switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
      cairo_set_line_width(cr, 1);
      // The one-pixel line straddles the arc, so the radius is half a pixel short to keep it
      // inside the marker: a width of 8 gives radius 3.5, inked from 3 to 4.
      cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, p.width / 2.0 - 0.5, 0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    case litehtml::list_style_type_disc:
      cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, p.width / 2.0, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case litehtml::list_style_type_square:
      cairo_rectangle(cr, p.x, p.y, p.width, p.height);
      cairo_fill(cr);
      break;
    default:  // numbered markers come as text through draw_text
      break;
  }
  cairo_restore(cr);
}

void HtmlContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) {
  if (!src || images_.count(src)) return;
  // The entry is made before anything can fail, so an address that yields no picture is not
  // decoded again on the next call.
  auto& picture = images_[src];
  const auto bytes = DataAddressBytes(src);
  if (!bytes) return;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  int width = 0, height = 0;
  // The decoder refuses pictures that declare more pixels than it takes, whatever the budget.
  if (!CGImage::DeclaredSize(data, bytes->size(), width, height) ||
      CGImage::IsOverLimit(data, bytes->size()))
    return;
  // A picture that no longer fits the budget keeps its size but gets no pixels: layout leaves its
  // room and draw_background paints no picture there. With 1,000,000 pixels remaining, one of 1200
  // x 1000 ends here.
  if (pictureBudget_ && static_cast<std::int64_t>(width) * height > pictureBudget_->Remaining()) {
    picture.width = width;
    picture.height = height;
    return;
  }
  // The budget is charged in here; the test above only looks at it. The picture gives its share
  // back when it is freed.
  picture.image = CGImage::FromEncoded(data, bytes->size(), pictureBudget_);
  if (!picture.image) return;
  picture.width = picture.image->Width();
  picture.height = picture.image->Height();
}

void HtmlContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*,
                                   litehtml::size& sz) {
  sz.width = sz.height = 0;
  if (!src) return;
  auto found = images_.find(src);
  if (found == images_.end()) return;
  sz.width = found->second.width;
  sz.height = found->second.height;
}

void HtmlContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  auto* cr = Cairo(hdc);
  BeginDrawing(hdc);
  const auto& clip = bg.clip_box;
  // Adds the box to the clips from BeginDrawing, so the cairo_paint below fills this box and not
  // the whole surface. The restore at the end undoes both.
  cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
  cairo_clip(cr);
  if (bg.color.alpha > 0) {
    SetColor(cr, bg.color);
    cairo_paint(cr);
  }
  auto found = images_.find(bg.image);
  // The sizes must be above zero: scaling by 0 puts the cairo context into an error state, after
  // which it draws nothing more.
  if (!bg.image.empty() && found != images_.end() && found->second.image &&
      bg.image_size.width > 0 && bg.image_size.height > 0) {
    const auto& image = *found->second.image;
    // From here on one unit is one pixel of the picture, with its corner at the origin, so the
    // rectangles below use the picture's own size. A picture 100 wide shown at 50 gets a scale of
    // 0.5.
    cairo_translate(cr, bg.position_x, bg.position_y);
    cairo_scale(cr, double(bg.image_size.width) / image.Width(),
                double(bg.image_size.height) / image.Height());
    cairo_set_source_surface(cr, image.Pixels().surface, 0, 0);
    const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_x;
    const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_y;
    if (repeatX || repeatY) {
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
      // A single direction of repeat is one row or column of tiles across the clip box.
      const double big = 1e6;
      // The repeating source tiles both ways, so this rectangle is what holds back the other
      // direction: for repeat-x, a picture 10 high fills y from 0 to 10 only. The clip box cuts
      // off the long ends.
      cairo_rectangle(cr, repeatX ? -big : 0, repeatY ? -big : 0, repeatX ? 2 * big : image.Width(),
                      repeatY ? 2 * big : image.Height());
      cairo_fill(cr);
    } else {
      cairo_rectangle(cr, 0, 0, image.Width(), image.Height());
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

void HtmlContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                 const litehtml::position& pos, bool) {
  auto* cr = Cairo(hdc);
  auto visible = [](const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none &&
           b.style != litehtml::border_style_hidden && b.color.alpha > 0;
  };
  struct Side {
    const litehtml::border& border;
    double x1, y1, x2, y2;  // the middle line of the side
  };
  // Cairo centres a stroke on its path, so each side is drawn half its width inside the box: a top
  // border of 4 on a box starting at 10 runs along 12 and covers 10 to 14.
  const double l = borders.left.width / 2.0, r = borders.right.width / 2.0;
  const double t = borders.top.width / 2.0, b = borders.bottom.width / 2.0;
  // Clockwise from the top left, each side over its full length. Sides overlap at the corners,
  // where the one drawn later shows.
  const Side sides[] = {
      {borders.top, double(pos.left()), pos.top() + t, double(pos.right()), pos.top() + t},
      {borders.right, pos.right() - r, double(pos.top()), pos.right() - r, double(pos.bottom())},
      {borders.bottom, double(pos.right()), pos.bottom() - b, double(pos.left()), pos.bottom() - b},
      {borders.left, pos.left() + l, double(pos.bottom()), pos.left() + l, double(pos.top())},
  };
  BeginDrawing(hdc);
  for (const auto& side : sides) {
    if (!visible(side.border)) continue;
    const double width = side.border.width;
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    if (side.border.style == litehtml::border_style_dotted) {
      const double dots[] = {width, width};
      cairo_set_dash(cr, dots, 2, 0);
    } else if (side.border.style == litehtml::border_style_dashed) {
      // Dash lengths follow the width: a border of 2 has dashes and gaps of 6.
      const double dashes[] = {3 * width, 3 * width};
      cairo_set_dash(cr, dashes, 2, 0);
    } else {
      // Clears the pattern an earlier side may have set, as all sides are stroked within one saved
      // state. Styles other than dotted and dashed come out as a solid line.
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    SetColor(cr, side.border.color);
    cairo_move_to(cr, side.x1, side.y1);
    cairo_line_to(cr, side.x2, side.y2);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void HtmlContainer::set_caption(const litehtml::tchar_t*) {}
void HtmlContainer::set_base_url(const litehtml::tchar_t*) {}
// Linked style sheets are not fetched: the page is shown with its own styles.
void HtmlContainer::link(const std::shared_ptr<litehtml::document>&,
                         const litehtml::element::ptr&) {}

void HtmlContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
  // A null address is kept as an empty string, so it still counts as a click in TakeClickedLink.
  clickedLink_ = url ? url : "";
}

void HtmlContainer::set_cursor(const litehtml::tchar_t*) {}

void HtmlContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  // GLib's case functions need valid UTF-8, so other text is left as it is. The test for empty
  // text also keeps g_utf8_next_char below from stepping past the terminator.
  if (text.empty() || !g_utf8_validate(text.c_str(), -1, nullptr)) return;
  // Takes ownership of the GLib string. The new string is complete before `text` is overwritten,
  // which matters because it is built from pointers into `text`.
  auto replace = [&](gchar* changed) {
    text = changed;
    g_free(changed);
  };
  switch (tt) {
    case litehtml::text_transform_uppercase:
      replace(g_utf8_strup(text.c_str(), -1));
      break;
    case litehtml::text_transform_lowercase:
      replace(g_utf8_strdown(text.c_str(), -1));
      break;
    case litehtml::text_transform_capitalize: {
      // Cuts after the first character, not the first byte: in "élan" that is two bytes, giving
      // "É" + "lan".
      const char* rest = g_utf8_next_char(text.c_str());
      gchar* first = g_utf8_strup(text.c_str(), rest - text.c_str());
      replace(g_strconcat(first, rest, nullptr));
      g_free(first);
      break;
    }
    case litehtml::text_transform_none:
      break;
  }
}

// @import is not followed either.
void HtmlContainer::import_css(litehtml::tstring& text, const litehtml::tstring&,
                               litehtml::tstring&) {
  // With the text emptied, litehtml has no imported rules to parse.
  text.clear();
}

// Only records the clip; it takes effect at the next BeginDrawing. The corner radii are not used,
// so a rounded box clips as its full rectangle.
void HtmlContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&,
                             bool valid_x, bool valid_y) {
  // Stands for no limit along an axis that is not valid. The doubled value is 2^29, which still
  // fits in an int, as does the right edge at 2^28.
  constexpr int kEverything = 1 << 28;
  litehtml::position clip = pos;
  if (!valid_x) {
    clip.x = -kEverything;
    clip.width = 2 * kEverything;
  }
  if (!valid_y) {
    clip.y = -kEverything;
    clip.height = 2 * kEverything;
  }
  clips_.push_back(clip);
}

void HtmlContainer::del_clip() {
  // A call without a matching set_clip does nothing; pop_back on an empty vector would be
  // undefined.
  if (!clips_.empty()) clips_.pop_back();
}

void HtmlContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, viewportWidth_, viewportHeight_);
}

std::shared_ptr<litehtml::element> HtmlContainer::create_element(
    const litehtml::tchar_t*, const litehtml::string_map&,
    const std::shared_ptr<litehtml::document>&) {
  return nullptr;  // litehtml's own elements for every tag
}

void HtmlContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  // Page and device get the same size, so media queries on width and on device-width agree.
  media.width = media.device_width = viewportWidth_;
  media.height = media.device_height = viewportHeight_;
  media.color = 8;
  media.color_index = 256;
  media.monochrome = 0;
  media.resolution = 96;
}

void HtmlContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "en";
  culture = "";
}

}  // namespace gfx
