#pragma once

#include "ui/NSString.h"
#include "ui/UIView.h"

class UIFont;

// A label: one or more lines of text drawn centred vertically in its bounds. Default font is the
// 17-point system font, colour black, one line, truncating at the tail.
class UILabel : public UIView {
 public:
  UILabel();
  explicit UILabel(const CGRect& frame);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::optional<NSAttributedString>& attributedText() const { return attributed_; }
  // Also sets text to the attributed string's characters.
  void setAttributedText(NSAttributedString text);
  const std::shared_ptr<UIFont>& font() const { return font_; }
  void setFont(std::shared_ptr<UIFont> font);
  const UIColor& textColor() const { return textColor_; }
  void setTextColor(const UIColor& color) {
    textColor_ = color;
    setNeedsDisplay();
  }
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
  }
  // 0 means as many lines as the text needs.
  long numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(long lines) {
    numberOfLines_ = lines;
    setNeedsDisplay();
  }
  NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    setNeedsDisplay();
  }

  // 0, the default: the text is set in the font's size. Above 0: a one-line text wider than the
  // label is set in the largest whole size down to this one at which it fits, and only a text
  // too wide even then is cut with an ellipsis (what a column of figures needs in any locale).
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double size) {
    minimumFontSize_ = size;
    setNeedsDisplay();
  }
  // The font the text is drawn in at the label's present width: the font, or the shrunk one.
  std::shared_ptr<UIFont> displayedFont() const;

  void drawRect(const CGRect& rect) override;
  std::string dumpDetails() const override;
  std::optional<std::string> displayedText() const override { return text_; }

 private:
  std::string text_;
  std::optional<NSAttributedString> attributed_;
  std::shared_ptr<UIFont> font_;
  UIColor textColor_ = UIColor::blackColor();
  NSTextAlignment alignment_ = NSTextAlignment::Left;
  long numberOfLines_ = 1;
  NSLineBreakMode lineBreakMode_ = NSLineBreakMode::TruncatingTail;
  double minimumFontSize_ = 0;
};
