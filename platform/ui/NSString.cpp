// Strings: UTF-16 length, measuring and drawing.
#include "ui/NSString.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"

size_t NSString::length() const {
  size_t units = 0;
  for (unsigned char c : text_) {
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

namespace {
const std::shared_ptr<UIFont>& OrSystem(const std::shared_ptr<UIFont>& font) {
  static const auto fallback = UIFont::systemFontOfSize(17);
  return font ? font : fallback;
}
}  // namespace

CGSize NSString::sizeWithFont(const std::shared_ptr<UIFont>& font) const {
  return gfx::MeasureText(text_, OrSystem(font)->Spec());
}

CGSize NSString::drawInRect(const CGRect& rect, const std::shared_ptr<UIFont>& font) const {
  gfx::TextOptions options;
  options.wrap = gfx::TextWrap::Word;
  options.width = rect.Width();
  auto size = gfx::MeasureText(text_, OrSystem(font)->Spec(), options);
  if (auto* ctx = UIGraphicsGetCurrentContext()) {
    ctx->SaveState();
    ctx->ClipToRect(rect);
    gfx::DrawText(*ctx, text_, OrSystem(font)->Spec(), rect, options);
    ctx->RestoreState();
  }
  return {std::min(size.width, rect.Width()), std::min(size.height, rect.Height())};
}

CGSize NSString::drawAtPoint(CGPoint point, const std::shared_ptr<UIFont>& font) const {
  auto size = sizeWithFont(font);
  if (auto* ctx = UIGraphicsGetCurrentContext())
    gfx::DrawText(*ctx, text_, OrSystem(font)->Spec(), {point, size});
  return size;
}
