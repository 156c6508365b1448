// Labels: one line or wrapped text, aligned, optionally underlined.
#include "ui/UILabel.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/detail/Text.h"

UILabel::UILabel() = default;
UILabel::UILabel(const CGRect& frame) : UIView(frame) {}

void UILabel::setText(std::string text) {
  text_ = std::move(text);
  // Plain text drops the earlier attributes, or an old underline would be drawn under the new
  // text.
  attributed_.reset();
  notifyContentChanged();
}

void UILabel::setAttributedText(NSAttributedString text) {
  // Copied first, because the move on the next line leaves the parameter's string unspecified.
  text_ = text.string;
  attributed_ = std::move(text);
  notifyContentChanged();
}

void UILabel::setFont(std::shared_ptr<UIFont> font) {
  font_ = std::move(font);
  notifyContentChanged();
}

std::shared_ptr<UIFont> UILabel::displayedFont() const {
  const auto& font = ui::detail::FontOr(font_, 17);
  // Shrinking applies only to a one-line label with some text and a minimum above 0; otherwise the
  // font is used as it is.
  if (!(minimumFontSize_ > 0) || numberOfLines_ != 1 || text_.empty()) return font;
  const double size = NSString(text_).fontSizeToFitWidth(font, bounds().Width(), minimumFontSize_);
  // An unchanged size reuses the same font object. A shrunk font is made from the same name, which
  // keeps it bold if it was.
  return size == font->pointSize() ? font : UIFont::fontWithName(font->fontName(), size);
}

void UILabel::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx || text_.empty()) return;
  const auto shown = displayedFont();
  const auto& font = shown->Spec();
  bool underline = false;
  if (attributed_) {
    auto it = attributed_->attributes.find(NSUnderlineStyleAttributeName);
    // Any style other than 0 gives the same underline.
    underline = it != attributed_->attributes.end() && it->second != 0;
  }
  ctx->SaveState();
  ctx->ClipToRect(rect);
  // The break mode is read only on the other branch; one line is left to DrawLine.
  if (numberOfLines_ == 1) {
    ui::detail::DrawLine(*ctx, text_, font, rect, alignment_, textColor_, underline);
  } else {
    gfx::TextOptions options;
    options.width = rect.Width();
    // Every mode but CharWrapping wraps by word, the truncating ones included.
    options.wrap =
        lineBreakMode_ == NSLineBreakMode::CharWrapping ? gfx::TextWrap::Char : gfx::TextWrap::Word;
    options.maxLines = static_cast<int>(numberOfLines_);
    // A label held to fewer lines than its text needs says where it was cut.
    if (numberOfLines_ > 0) options.ellipsize = gfx::TextEllipsize::End;
    options.align = alignment_ == NSTextAlignment::Center  ? gfx::TextAlign::Center
                    : alignment_ == NSTextAlignment::Right ? gfx::TextAlign::Right
                                                           : gfx::TextAlign::Left;
    options.underline = underline;
    CGSize size = gfx::MeasureText(text_, font, options);
    // Centres the block: text 40 high in a height of 100 starts 30 down. Text taller than the
    // rectangle starts at its top, and the clip cuts the bottom.
    double y = std::max(0.0, (rect.Height() - size.height) / 2);
    ctx->SetFillColor(textColor_.CGColor());
    gfx::DrawText(*ctx, text_, font, {{rect.X(), rect.Y() + y}, {rect.Width(), size.height}},
                  options);
  }
  ctx->RestoreState();
}

std::string UILabel::dumpDetails() const {
  return ui::detail::Quoted(text_);
}
