// Text helpers shared by the controls: dump quoting, character counts and one-line drawing.
#include "ui/detail/Text.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"

namespace ui::detail {

// Works byte by byte: the five escaped characters are ASCII and cannot occur inside a multi-byte
// UTF-8 sequence, so other characters pass through whole.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// Bytes of the form 10xxxxxx continue a character and are skipped, so the cut falls where a
// character starts. For "aéb" and 2, 'a' and the first byte of 'é' are counted, and 'b' at byte 3
// ends the result.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == count) return text.substr(0, i);
  }
  return text;
}

size_t CharacterCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The result refers either to the caller's own pointer, and lives as long as that, or to one of
// two statics. A size other than 15 gives the 17 point font.
const std::shared_ptr<UIFont>& FontOr(const std::shared_ptr<UIFont>& font, double size) {
  static const auto f15 = UIFont::systemFontOfSize(15);
  static const auto f17 = UIFont::systemFontOfSize(17);
  if (font) return font;
  return size == 15 ? f15 : f17;
}

// Draws one line of text aligned in a rectangle, cut with an ellipsis when it does not fit.
void DrawLine(CGContext& ctx, const std::string& text, const gfx::FontSpec& font,
              const CGRect& rect, NSTextAlignment alignment, const UIColor& color, bool underline) {
  gfx::TextOptions natural;
  natural.underline = underline;
  CGSize size = gfx::MeasureText(text, font, natural);
  double x = rect.X();
  gfx::TextOptions options = natural;
  // A line that is too wide starts at the left edge whatever its alignment, since centring it
  // would push its beginning out of the rectangle.
  if (size.width > rect.Width()) {
    options.width = std::max(rect.Width(), 1.0);
    options.ellipsize = gfx::TextEllipsize::End;
  } else if (alignment == NSTextAlignment::Center) {
    x += (rect.Width() - size.width) / 2;
  } else if (alignment == NSTextAlignment::Right) {
    x += rect.Width() - size.width;
  }
  double y = rect.Y() + (rect.Height() - size.height) / 2;
  ctx.SaveState();
  ctx.SetFillColor(color.CGColor());
  gfx::DrawText(ctx, text, font, {{x, y}, {std::max(rect.Width(), size.width), size.height}},
                options);
  ctx.RestoreState();
}

}  // namespace ui::detail
