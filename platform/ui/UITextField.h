#pragma once

#include <optional>
#include <vector>

#include "ui/UIControl.h"

class UIFont;
class UIWindow;

// A one-line text field. With secure text entry its text is shown as one bullet per character,
// in drawings and dumps alike; the text itself never leaves the object except through text()
// (never through textToCopy()). Return-key handlers are combined: all run in the order they were
// added and the last one's answer is the result.
// The first responder draws a focus outline and a caret. The caret is a byte offset into the
// text that always stands between whole characters (grapheme clusters): moving and deleting
// step over a character at a time, never into the middle of one.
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

  // Becoming first responder resigns the one before (it is told editing ended).
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  // The field taking the keyboard's input now, if any. A field resigns when it leaves its window.
  static std::shared_ptr<UITextField> firstResponder();
  // The first responder if `window` shows it (in the window, neither it nor a superview
  // hidden): the field keys typed at that window go to.
  static std::shared_ptr<UITextField> firstResponderIn(const UIWindow& window);
  // The enabled fields shown in `window`, in reading order (top to bottom, then left to right).
  static std::vector<std::shared_ptr<UITextField>> fieldsShownIn(UIWindow& window);
  // Tab and Shift+Tab: the next (or previous) shown field becomes first responder, wrapping
  // around; with none focused, the first (or last). False when the window shows no field.
  static bool focusNextField(UIWindow& window, bool forward);

  // What the user typed, as typing does it: text changes, editing-changed is sent and the
  // text-did-change notification is posted. Replaces the whole text; the caret goes to its end.
  void typeText(std::string text);

  enum class CaretMove { Left, Right, Home, End };
  size_t caretOffset() const { return caret_; }
  void moveCaret(CaretMove move);
  // Puts the caret between the characters nearest to `point` (the field's own coordinates).
  void placeCaretAtPoint(CGPoint point);
  // Typing at the caret, sent and posted as typeText does. Line breaks and tabs become spaces
  // and other control characters are dropped (the field holds one line); bytes that are not
  // UTF-8 are dropped too.
  void insertText(const std::string& text);
  void deleteBackward();
  void deleteForward();
  // The text a copy or cut takes: all of it, none from a secure field.
  std::optional<std::string> textToCopy() const;
  // The caret's blink: lit or dark. Headless it stays lit; a desktop window turns it while a
  // field is focused.
  static void setCaretLit(bool lit);
  static bool isCaretLit();

  void drawRect(const CGRect& rect) override;
  std::string dumpDetails() const override;
  std::optional<std::string> displayedText() const override { return shownText(); }
  bool touchEnded(CGPoint point) override;

 private:
  std::string shownText() const;
  // The shown text up to the caret (bullets for a secure field).
  std::string shownTextBeforeCaret() const;
  // Where the text starts and the caret stands, in the field's coordinates.
  struct TextLayout {
    CGRect inner;
    double textX = 0;
    double caretX = 0;
  };
  TextLayout layOutText(const std::string& shown) const;
  void replaceText(std::string text, size_t caret);

  std::string text_;
  std::string placeholder_;
  std::shared_ptr<UIFont> font_;
  UIColor textColor_ = UIColor::blackColor();
  NSTextAlignment alignment_ = NSTextAlignment::Left;
  std::vector<ShouldReturn> shouldReturn_;
  size_t caret_ = 0;
  bool secure_ = false;
};

// Posted (with the field as sender) whenever typing changes a field's text.
inline constexpr const char* UITextFieldTextDidChangeNotification =
    "UITextFieldTextDidChangeNotification";
