#pragma once

#include "graphics/CGGeometry.h"

#include <map>
#include <memory>
#include <string>

class UIFont;

// UIKit's string drawing additions over a UTF-8 text. sizeWithFont: is the size that
// drawInRect:withFont: fills for one line, so a text drawn into a rectangle of its measured size
// fits it. Drawing uses the current context's fill colour (main thread, while drawing).
class NSString {
 public:
  NSString() = default;
  NSString(std::string text) : text_(std::move(text)) {}
  NSString(const char* text) : text_(text) {}

  const std::string& str() const { return text_; }
  size_t length() const;  // in UTF-16 code units, as NSString counts

  CGSize sizeWithFont(const std::shared_ptr<UIFont>& font) const;
  // The point size a one-line text is set in to fit `width`: the font's own when it fits, else
  // the largest whole size down to `minimumSize` at which it does (`minimumSize` when none does).
  double fontSizeToFitWidth(const std::shared_ptr<UIFont>& font, double width,
                            double minimumSize) const;
  // Wraps at word boundaries within the rectangle's width and clips to its height.
  CGSize drawInRect(const CGRect& rect, const std::shared_ptr<UIFont>& font) const;
  CGSize drawAtPoint(CGPoint point, const std::shared_ptr<UIFont>& font) const;

 private:
  std::string text_;
};

// Text with integer-valued attributes over the whole string (what labels here need).
struct NSAttributedString {
  std::string string;
  std::map<std::string, long> attributes;
};

// Attribute key: a non-zero value underlines the text.
inline constexpr const char* NSUnderlineStyleAttributeName = "NSUnderline";
