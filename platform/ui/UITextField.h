#pragma once

#include "ui/UIControl.h"

class UIFont;

// A one-line text field. With secure text entry its text is shown as one bullet per character,
// in drawings and dumps alike; the text itself never leaves the object except through text().
// Return-key handlers are combined: all run in the order they were added and the last one's
// answer is the result.
class UITextField : public UIControl {
 public:
  using ShouldReturn = std::function<bool(UITextField&)>;

  UITextField();
  explicit UITextField(const CGRect& frame);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
  }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure) {
    secure_ = secure;
    setNeedsDisplay();
  }
  const std::shared_ptr<UIFont>& font() const { return font_; }
  void setFont(std::shared_ptr<UIFont> font) {
    font_ = std::move(font);
    setNeedsDisplay();
  }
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

  void addShouldReturn(ShouldReturn handler) { shouldReturn_.push_back(std::move(handler)); }
  // The return key: runs the handlers; true when there are none.
  bool textFieldShouldReturn();

  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  // The field taking the keyboard's input now, if any.
  static std::shared_ptr<UITextField> firstResponder();

  // What the user typed, as typing does it: text changes, editing-changed is sent and the
  // text-did-change notification is posted.
  void typeText(std::string text);

  void drawRect(const CGRect& rect) override;
  std::string dumpDetails() const override;
  std::optional<std::string> displayedText() const override { return shownText(); }
  bool touchEnded(CGPoint point) override;

 private:
  std::string shownText() const;

  std::string text_;
  std::string placeholder_;
  std::shared_ptr<UIFont> font_;
  UIColor textColor_ = UIColor::blackColor();
  NSTextAlignment alignment_ = NSTextAlignment::Left;
  std::vector<ShouldReturn> shouldReturn_;
  bool secure_ = false;
};

// Posted (with the field as sender) whenever typing changes a field's text.
inline constexpr const char* UITextFieldTextDidChangeNotification =
    "UITextFieldTextDidChangeNotification";
