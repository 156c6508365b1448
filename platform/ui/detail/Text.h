#pragma once

#include <memory>
#include <string>

#include "ui/UIKitTypes.h"

class CGContext;
class UIColor;
class UIFont;
namespace gfx {
struct FontSpec;
}

namespace ui::detail {

// A text as a dump prints it: in double quotes, with quotes, backslashes and line breaks escaped.
std::string Quoted(const std::string& text);
// The first `count` characters (code points) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count);
size_t CharacterCount(const std::string& text);

// The font set, or the system font of `size` (15 or 17) when none is.
const std::shared_ptr<UIFont>& FontOr(const std::shared_ptr<UIFont>& font, double size);
// Draws one line of text aligned in a rectangle, cut with an ellipsis when it does not fit.
void DrawLine(CGContext& ctx, const std::string& text, const gfx::FontSpec& font,
              const CGRect& rect, NSTextAlignment alignment, const UIColor& color,
              bool underline = false);

}  // namespace ui::detail
