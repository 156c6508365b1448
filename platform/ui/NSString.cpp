// Strings: UTF-16 length, measuring and drawing.
#include "ui/NSString.h"

#include <algorithm>
#include <cmath>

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

double NSString::fontSizeToFitWidth(const std::shared_ptr<UIFont>& font, double width,
                                    double minimumSize) const {
  const auto& base = OrSystem(font);
  double size = base->pointSize();
  minimumSize = std::max(minimumSize, 1.0);  // a font has a size
  auto widthAt = [&] { return sizeWithFont(UIFont::fontWithName(base->fontName(), size)).width; };
  double natural = widthAt();
  if (!(natural > width) || !(minimumSize < size)) return size;
  // Text width grows about in step with the size: start from the proportional guess and step
  // down from there, so a long text costs a few measures rather than one per point.
  size = std::floor(size * std::max(width, 0.0) / natural);
  while (size > minimumSize && widthAt() > width) --size;
  return std::max(size, minimumSize);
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
