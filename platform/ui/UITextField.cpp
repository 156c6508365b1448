// Text fields: the first responder, typing at the caret, focus order and secure entry.
#include "ui/UITextField.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "foundation/NSNotificationCenter.h"
#include "graphics/CGContext.h"
#include "graphics/TextRenderer.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/UIWindow.h"
#include "ui/detail/Text.h"

namespace {
// One slot for the whole program, so at most one field has focus. It is weak: focus does not keep
// a field alive, and once the field is destroyed lock() gives null.
std::weak_ptr<UITextField>& FirstResponder() {
  static std::weak_ptr<UITextField> responder;
  return responder;
}
// Shared by all fields, because a caret is drawn just for the first responder.
bool& CaretLit() {
  static bool lit = true;
  return lit;
}
constexpr const char* SecureBullet = "\u2022";
constexpr double kInset = 4;
// Also counted in layOutText's scroll arithmetic, so the caret still has room after the last
// character.
constexpr double kCaretWidth = 2;
const UIColor& FocusTint() {
  static const UIColor tint = UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
  return tint;
}

// The byte offsets between the text's characters (grapheme clusters: a letter with its accents,
// a flag), from 0 to the text's size. Code points where ICU cannot say.
std::vector<size_t> CharacterBoundaries(const std::string& text) {
  // Starting with 0 gives empty text one boundary; the loops below add just the offsets where
  // characters end.
  std::vector<size_t> out{0};
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status);
  // Checked again below because attaching the text can fail too; either failure leads to the code
  // point fallback.
  if (U_SUCCESS(status)) ubrk_setUText(breaks, utext, &status);
  if (U_SUCCESS(status)) {
    // A UTF-8 text's native indexes are its byte offsets.
    for (int32_t b = ubrk_next(breaks); b != UBRK_DONE; b = ubrk_next(breaks))
      out.push_back(static_cast<size_t>(b));
  } else {
    // A byte whose top bits are 10 continues a code point, so no boundary goes before it. For the
    // bytes C3 A9 61, offset 1 is skipped, and 2 and 3 are added.
    for (size_t i = 1; i <= text.size(); ++i)
      if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
        out.push_back(i);
  }
  ubrk_close(breaks);
  utext_close(utext);
  // Callers rely on the last entry being the text's size. Empty text already ends in 0, so no
  // duplicate is added.
  if (out.back() != text.size()) out.push_back(text.size());
  return out;
}

// Text fit for a one-line field: line breaks and tabs become spaces, other control characters
// and bytes that are not UTF-8 are dropped.
std::string OneLine(const std::string& text) {
  std::string out;
  const char* s = text.data();
  const auto n = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < n;) {
    const int32_t start = i;
    UChar32 c = 0;
    // Moves i past the bytes it read even when they are malformed, in which case c is negative, so
    // the loop cannot stall.
    U8_NEXT(s, i, n, c);
    if (c < 0) continue;
    // The CR is skipped and the LF that follows adds the space: "a\r\nb" becomes "a b", with one
    // space.
    if (c == '\r' && i < n && s[i] == '\n') continue;  // CR LF is one break
    if (c == '\n' || c == '\r' || c == '\t') {
      out += ' ';
      continue;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
    // The original bytes are copied from start to i, so nothing has to be encoded again.
    out.append(s + start, static_cast<size_t>(i - start));
  }
  return out;
}
}  // namespace

UITextField::UITextField() = default;
UITextField::UITextField(const CGRect& frame) : UIControl(frame) {}

// For text set by the program: unlike replaceText, it sends no control event and posts no
// notification.
void UITextField::setText(std::string text) {
  text_ = std::move(text);
  caret_ = text_.size();
  setNeedsDisplay();
}

bool UITextField::textFieldShouldReturn() {
  ui::AssertMainThread();
  // Keeps the field alive if a handler drops the last other reference to it.
  auto self = shared_from_this();
  bool result = true;
  // Loops over a copy, so a handler may add another without upsetting the iteration; the new one
  // first runs at the next return key.
  for (auto handlers = shouldReturn_; auto& h : handlers) result = h(*this);
  return result;
}

bool UITextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  auto self = std::dynamic_pointer_cast<UITextField>(shared_from_this());
  // The previous field must resign while the slot still names it, since resignFirstResponder does
  // nothing for a field that is not in the slot.
  if (auto previous = FirstResponder().lock()) previous->resignFirstResponder();
  FirstResponder() = self;
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
  return true;
}

bool UITextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  // Cleared before the event goes out, so an editing-ended handler no longer sees this field as
  // focused, and resigning again from there returns at once.
  FirstResponder().reset();
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventEditingDidEnd);
  return true;
}

std::shared_ptr<UITextField> UITextField::firstResponder() {
  return FirstResponder().lock();
}

std::shared_ptr<UITextField> UITextField::firstResponderIn(const UIWindow& window) {
  auto field = firstResponder();
  if (!field || field->window() != &window) return nullptr;
  // Starts at the field itself and climbs to the root. Only the hidden flag counts here, not
  // alpha.
  for (std::shared_ptr<UIView> v = field; v; v = v->superview())
    if (v->isHidden()) return nullptr;
  return field;
}

bool UITextField::isFirstResponder() const {
  return FirstResponder().lock().get() == this;
}

std::vector<std::shared_ptr<UITextField>> UITextField::fieldsShownIn(UIWindow& window) {
  std::vector<std::pair<CGPoint, std::shared_ptr<UITextField>>> found;
  for (const auto& view : window.shownViews()) {
    auto field = std::dynamic_pointer_cast<UITextField>(view);
    if (field && field->isEnabled())
      found.emplace_back(field->convertPointToView({0, 0}, nullptr), field);
  }
  // Heights are compared exactly, so a field half a point higher comes first even if it is further
  // right. Fields at the same point keep the window's order.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.y != b.first.y) return a.first.y < b.first.y;
    return a.first.x < b.first.x;
  });
  std::vector<std::shared_ptr<UITextField>> fields;
  for (auto& [at, field] : found) fields.push_back(std::move(field));
  return fields;
}

bool UITextField::focusNextField(UIWindow& window, bool forward) {
  auto fields = fieldsShownIn(window);
  if (fields.empty()) return false;
  const auto n = static_cast<long>(fields.size());
  // Not found when nothing is focused or the focused field is not among those shown here; next
  // then keeps its starting value.
  auto current = std::find(fields.begin(), fields.end(), firstResponder());
  long next = forward ? 0 : n - 1;
  // Adding n keeps the dividend from going negative: going back from index 0 of 3 gives (0 - 1 +
  // 3) % 3 = 2.
  if (current != fields.end()) next = ((current - fields.begin()) + (forward ? 1 : -1) + n) % n;
  auto& field = fields[static_cast<size_t>(next)];
  field->becomeFirstResponder();
  field->moveCaret(CaretMove::End);
  return true;
}

void UITextField::typeText(std::string text) {
  // Read before the move below, which may leave the string empty.
  const size_t end = text.size();
  replaceText(std::move(text), end);
}

void UITextField::replaceText(std::string text, size_t caret) {
  text_ = std::move(text);
  // The text and caret are both updated before anyone is told, so handlers see a consistent field.
  // The control event goes out first, then the notification.
  caret_ = std::min(caret, text_.size());
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventEditingChanged);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification,
                                                             this);
}

void UITextField::moveCaret(CaretMove move) {
  const auto bounds = CharacterBoundaries(text_);
  size_t to = caret_;
  switch (move) {
    case CaretMove::Home:
      to = 0;
      break;
    case CaretMove::End:
      to = text_.size();
      break;
    case CaretMove::Left: {
      // The first boundary at or after the caret, then one back. With boundaries 0, 1, 3 and the
      // caret at 3, it goes to 1; at 0 it stays.
      auto it = std::lower_bound(bounds.begin(), bounds.end(), caret_);
      if (it != bounds.begin()) to = *std::prev(it);
      break;
    }
    case CaretMove::Right: {
      // The first boundary beyond the caret; at the end of the text there is none and the caret
      // stays.
      auto it = std::upper_bound(bounds.begin(), bounds.end(), caret_);
      if (it != bounds.end()) to = *it;
      break;
    }
  }
  if (to == caret_) return;
  caret_ = to;
  setNeedsDisplay();
}

void UITextField::insertText(const std::string& text) {
  std::string line = OneLine(text);
  // Input made up entirely of dropped characters changes nothing, so no event is sent.
  if (line.empty()) return;
  std::string changed = text_;
  changed.insert(caret_, line);
  replaceText(std::move(changed), caret_ + line.size());
}

void UITextField::deleteBackward() {
  if (caret_ == 0) return;
  const size_t end = caret_;
  // Moving left finds where the character starts; the bytes between there and the old caret are
  // erased. In "aé" with the caret at 3, it moves to 1 and two bytes go.
  moveCaret(CaretMove::Left);
  std::string changed = text_;
  changed.erase(caret_, end - caret_);
  replaceText(std::move(changed), caret_);
}

void UITextField::deleteForward() {
  const size_t start = caret_;
  // Moves over the character just to measure it; replaceText then puts the caret back at start. An
  // unmoved caret means there is nothing after it.
  moveCaret(CaretMove::Right);
  if (caret_ == start) return;
  std::string changed = text_;
  changed.erase(start, caret_ - start);
  replaceText(std::move(changed), start);
}

std::optional<std::string> UITextField::textToCopy() const {
  // No value, as distinct from the empty string that an empty plain field gives.
  if (secure_) return std::nullopt;
  return text_;
}

void UITextField::setCaretLit(bool lit) {
  if (CaretLit() == lit) return;
  CaretLit() = lit;
  if (auto field = firstResponder()) field->setNeedsDisplay();
}

bool UITextField::isCaretLit() {
  return CaretLit();
}

std::string UITextField::shownText() const {
  if (!secure_) return text_;
  std::string bullets;
  for (size_t i = 0, n = ui::detail::CharacterCount(text_); i < n; ++i) bullets += SecureBullet;
  return bullets;
}

std::string UITextField::shownTextBeforeCaret() const {
  std::string before = text_.substr(0, caret_);
  if (!secure_) return before;
  std::string bullets;
  for (size_t i = 0, n = ui::detail::CharacterCount(before); i < n; ++i) bullets += SecureBullet;
  return bullets;
}

UITextField::TextLayout UITextField::layOutText(const std::string& shown) const {
  CGRect b = bounds();
  TextLayout layout;
  layout.inner = {{kInset, 0}, {std::max(0.0, b.Width() - 2 * kInset), b.Height()}};
  const auto& font = ui::detail::FontOr(font_, 17)->Spec();
  const double width = gfx::MeasureText(shown, font).width;
  const double before = gfx::MeasureText(shownTextBeforeCaret(), font).width;
  const double room = layout.inner.Width();
  layout.textX = layout.inner.X();
  // With room 100 and text 150 wide, a caret at the end shifts the text by 150 + 2 - 100 = 52; a
  // caret at the start shifts it by 0. Alignment matters only when the text and caret fit. The
  // test also keeps the clamp's upper bound above its lower one.
  if (width + kCaretWidth > room) {
    // Longer than the field: the text scrolls so that the caret stays in view.
    layout.textX -= std::clamp(before + kCaretWidth - room, 0.0, width + kCaretWidth - room);
  } else if (alignment_ == NSTextAlignment::Center) {
    layout.textX += (room - width) / 2;
  } else if (alignment_ == NSTextAlignment::Right) {
    layout.textX += room - width;
  }
  layout.caretX = layout.textX + before;
  return layout;
}

void UITextField::placeCaretAtPoint(CGPoint point) {
  const std::string shown = shownText();
  // Laid out with the present caret, so the scroll offset matches what is on screen when the point
  // is compared.
  const TextLayout layout = layOutText(shown);
  const auto& font = ui::detail::FontOr(font_, 17)->Spec();
  size_t best = 0;
  double bestDistance = INFINITY;
  for (size_t offset : CharacterBoundaries(text_)) {
    std::string before = text_.substr(0, offset);
    // Prefixes are measured as they are drawn, in bullets, or the touch would land by the widths
    // of the hidden letters.
    if (secure_) {
      const size_t n = ui::detail::CharacterCount(before);
      before.clear();
      for (size_t i = 0; i < n; ++i) before += SecureBullet;
    }
    const double x = layout.textX + gfx::MeasureText(before, font).width;
    // Strictly less, so on a tie the earlier offset wins.
    if (std::abs(x - point.x) < bestDistance) {
      bestDistance = std::abs(x - point.x);
      best = offset;
    }
  }
  if (best == caret_) return;
  caret_ = best;
  setNeedsDisplay();
}

bool UITextField::touchEnded(CGPoint point) {
  if (!isEnabled()) return true;
  // Focus comes first: if an editing-began handler changes the text, the caret is then placed in
  // the new text.
  becomeFirstResponder();
  placeCaretAtPoint(point);
  return true;
}

void UITextField::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  const bool focused = isFirstResponder();
  ctx->SaveState();
  if (focused) {
    ctx->SetStrokeColor(FocusTint().CGColor());
    ctx->SetLineWidth(2);
    // Inset by half the line width, so the whole stroke stays inside the rectangle.
    ctx->StrokeRect({{rect.X() + 1, rect.Y() + 1}, {rect.Width() - 2, rect.Height() - 2}});
  } else {
    ctx->SetStrokeColor(UIColor::colorWithWhite(0.8, 1).CGColor());
    ctx->StrokeRect({{rect.X() + 0.5, rect.Y() + 0.5}, {rect.Width() - 1, rect.Height() - 1}});
  }
  ctx->RestoreState();
  std::string shown = shownText();
  const bool placeholder = shown.empty();
  const auto& font = ui::detail::FontOr(font_, 17)->Spec();
  if (!focused) {
    if (placeholder) shown = placeholder_;
    if (shown.empty()) return;
    CGRect inner{{rect.X() + kInset, rect.Y()},
                 {std::max(0.0, rect.Width() - 2 * kInset), rect.Height()}};
    ui::detail::DrawLine(*ctx, shown, font, inner, alignment_,
                         placeholder ? UIColor::colorWithWhite(0.7, 1) : textColor_);
    return;
  }
  // Editing: the whole text, scrolled to keep the caret in view, and the caret.
  const TextLayout layout = layOutText(shown);
  // An empty field has no text to measure, so a sample letter gives the caret its height.
  const double lineHeight = gfx::MeasureText(placeholder ? "X" : shown, font).height;
  const double y = (bounds().Height() - lineHeight) / 2;
  ctx->SaveState();
  // Keeps scrolled text out of the side insets and off the outline there.
  ctx->ClipToRect(layout.inner);
  if (placeholder && !placeholder_.empty()) {
    ui::detail::DrawLine(*ctx, placeholder_, font, layout.inner, alignment_,
                         UIColor::colorWithWhite(0.7, 1));
  } else if (!placeholder) {
    ctx->SetFillColor(textColor_.CGColor());
    const double width = gfx::MeasureText(shown, font).width;
    gfx::DrawText(*ctx, shown, font, {{layout.textX, y}, {width, lineHeight}});
  }
  if (CaretLit()) {
    ctx->SetFillColor(FocusTint().CGColor());
    // Right-aligned text puts a caret at its end exactly on the inner edge, where the clip would
    // hide it; it is pulled in by its own width.
    const double x = std::clamp(layout.caretX, layout.inner.X(), layout.inner.MaxX() - kCaretWidth);
    ctx->FillRect({{std::round(x), std::round(y)}, {kCaretWidth, std::round(lineHeight)}});
  }
  ctx->RestoreState();
}

std::string UITextField::dumpDetails() const {
  return ui::detail::Quoted(shownText());
}
