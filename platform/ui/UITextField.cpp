// Text fields: the first responder, typing and secure entry.
#include "ui/UITextField.h"

#include <algorithm>

#include "foundation/NSNotificationCenter.h"
#include "graphics/CGContext.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/detail/Text.h"

namespace {
std::weak_ptr<UITextField>& FirstResponder() {
  static std::weak_ptr<UITextField> responder;
  return responder;
}
constexpr const char* SecureBullet = "\u2022";
}  // namespace

UITextField::UITextField() = default;
UITextField::UITextField(const CGRect& frame) : UIControl(frame) {}

void UITextField::setText(std::string text) {
  text_ = std::move(text);
  setNeedsDisplay();
}

bool UITextField::textFieldShouldReturn() {
  ui::AssertMainThread();
  auto self = shared_from_this();
  bool result = true;
  for (auto handlers = shouldReturn_; auto& h : handlers) result = h(*this);
  return result;
}

bool UITextField::becomeFirstResponder() {
  auto self = std::dynamic_pointer_cast<UITextField>(shared_from_this());
  FirstResponder() = self;
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
  return true;
}

bool UITextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  FirstResponder().reset();
  sendActionsForControlEvents(UIControlEventEditingDidEnd);
  return true;
}

std::shared_ptr<UITextField> UITextField::firstResponder() {
  return FirstResponder().lock();
}

bool UITextField::isFirstResponder() const {
  return FirstResponder().lock().get() == this;
}

void UITextField::typeText(std::string text) {
  text_ = std::move(text);
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventEditingChanged);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification,
                                                             this);
}

std::string UITextField::shownText() const {
  if (!secure_) return text_;
  std::string bullets;
  for (size_t i = 0, n = ui::detail::CharacterCount(text_); i < n; ++i) bullets += SecureBullet;
  return bullets;
}

bool UITextField::touchEnded(CGPoint) {
  if (isEnabled()) becomeFirstResponder();
  return true;
}

void UITextField::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  ctx->SaveState();
  ctx->SetStrokeColor(UIColor::colorWithWhite(0.8, 1).CGColor());
  ctx->StrokeRect({{rect.X() + 0.5, rect.Y() + 0.5}, {rect.Width() - 1, rect.Height() - 1}});
  ctx->RestoreState();
  std::string shown = shownText();
  bool placeholder = shown.empty();
  if (placeholder) shown = placeholder_;
  if (shown.empty()) return;
  CGRect inner{{rect.X() + 4, rect.Y()}, {std::max(0.0, rect.Width() - 8), rect.Height()}};
  ui::detail::DrawLine(*ctx, shown, ui::detail::FontOr(font_, 17)->Spec(), inner, alignment_,
                       placeholder ? UIColor::colorWithWhite(0.7, 1) : textColor_);
}

std::string UITextField::dumpDetails() const {
  return ui::detail::Quoted(shownText());
}
