/*
 * Builds, places, draws and closes a modal alert box. show() passes the alert to the application,
 * which has layoutForWindow() place it and then lists it as visible. That layout fills box_ and
 * buttonRects_, which drawRect() and buttonIndexAtPoint() read, so it has to come first. A chosen
 * button goes through clickButtonAtIndex(), which tells the delegate and then dismisses the alert.
 * visible_ guards both ends: showing a visible alert or dismissing a hidden one does nothing.
 */
#include "ui/UIAlertView.h"

#include "graphics/CGContext.h"
#include "graphics/TextRenderer.h"
#include "ui/UIApplication.h"
#include "ui/UIGraphics.h"
#include "ui/detail/Text.h"

namespace {
constexpr double BoxWidth = 270;
constexpr double Inset = 16;
constexpr double ButtonHeight = 44;
const gfx::FontSpec TitleFont{17, true};
const gfx::FontSpec MessageFont{13, false};
const gfx::FontSpec ButtonFont{17, false};

// Layout and drawing both take their options from here, so text wraps the same way when measured
// and when drawn. The width is 270 - 2 * 16 = 238.
gfx::TextOptions Wrapped() {
  gfx::TextOptions o;
  o.wrap = gfx::TextWrap::Word;
  o.width = BoxWidth - 2 * Inset;
  o.align = gfx::TextAlign::Center;
  return o;
}
// A message longer than an alert can show (a 10 MB fault string from a server) is cut before
// anything measures or lays it out.
std::string Shortened(std::string message) {
  std::string kept = ui::detail::FirstCharacters(message, UIAlertView::kMaxMessageCharacters);
  // Equal byte sizes mean that nothing was cut, so the message goes back without an ellipsis.
  if (kept.size() == message.size()) return message;
  return kept + "\u2026";
}
}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message,
                         std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)),
      message_(Shortened(std::move(message))),
      delegate_(std::move(delegate)) {
  // The cancel title goes in first, which is what makes its index 0. A title that is present but
  // empty still makes a button.
  if (cancelButtonTitle) {
    hasCancel_ = true;
    buttons_.push_back(*cancelButtonTitle);
  }
  for (auto& b : otherButtonTitles) buttons_.push_back(std::move(b));
}

std::shared_ptr<UIAlertView> UIAlertView::initWithTitle(
    std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles) {
  return std::make_shared<UIAlertView>(std::move(title), std::move(message), std::move(delegate),
                                       std::move(cancelButtonTitle), std::move(otherButtonTitles));
}

long UIAlertView::defaultButtonIndex() const {
  if (buttons_.empty()) return -1;
  // Cancel plus OK gives 1; a lone cancel button, or others without a cancel button, give 0.
  return hasCancel_ && buttons_.size() > 1 ? 1 : 0;
}

void UIAlertView::show() {
  ui::AssertMainThread();
  if (visible_) return;
  visible_ = true;
  // shared_from_this() needs the alert to be owned by a shared_ptr already, as initWithTitle()
  // arranges.
  UIApplication::sharedApplication().alertShown(
      std::static_pointer_cast<UIAlertView>(shared_from_this()));
}

// Both arguments are ignored and the delegate is not told; only clickButtonAtIndex() reports a
// button.
void UIAlertView::dismissWithClickedButtonIndex(long, bool) {
  ui::AssertMainThread();
  if (!visible_) return;
  visible_ = false;
  // Holds the alert until the call ends, because alertDismissed() drops the reference in the
  // application's visible list.
  auto keep = shared_from_this();
  UIApplication::sharedApplication().alertDismissed(*this);
}

void UIAlertView::clickButtonAtIndex(long buttonIndex) {
  if (!visible_) return;
  auto keep = shared_from_this();
  // The alert is still visible while the delegate runs. If the delegate dismisses it itself, the
  // call below finds visible_ false and returns; if the delegate is gone, the alert still closes.
  if (auto delegate = delegate_.lock()) delegate->clickedButtonAtIndex(*this, buttonIndex);
  dismissWithClickedButtonIndex(buttonIndex, true);
}

void UIAlertView::layoutForWindow(CGSize windowSize) {
  // Title, message and buttons never change, so only a new window size moves the box; every
  // render of the window lays the alert out, and its picture is kept until then.
  if (laidOutFor_ && *laidOutFor_ == windowSize) return;
  laidOutFor_ = windowSize;
  setNeedsDisplay();  // the box and buttons are placed anew
  // The view covers the whole window, not just the box, so drawRect() can dim everything behind
  // it. With its origin at 0, 0, box_ and buttonRects_ are also window coordinates.
  setFrame({{0, 0}, windowSize});
  double textHeight = Inset;
  if (!title_.empty()) textHeight += gfx::MeasureText(title_, TitleFont, Wrapped()).height + 4;
  if (!message_.empty()) textHeight += gfx::MeasureText(message_, MessageFont, Wrapped()).height;
  textHeight += Inset;
  // Exactly two buttons share one row, 135 wide each. Any other number is stacked at full width,
  // so three take 132 in height.
  bool sideBySide = buttons_.size() == 2;
  double buttonsHeight =
      sideBySide ? ButtonHeight : ButtonHeight * static_cast<double>(buttons_.size());
  double height = textHeight + buttonsHeight;
  // Example: in a 320 x 480 window, an alert with no texts and one button is 16 + 16 + 44 = 76
  // high, so its box starts at (25, 202).
  box_ = {{(windowSize.width - BoxWidth) / 2, (windowSize.height - height) / 2},
          {BoxWidth, height}};
  // Rebuilt in the order of buttons_, so that index i means the same button in both vectors.
  buttonRects_.clear();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (sideBySide)
      buttonRects_.push_back(
          {{box_.X() + BoxWidth / 2 * static_cast<double>(i), box_.Y() + textHeight},
           {BoxWidth / 2, ButtonHeight}});
    else
      buttonRects_.push_back(
          {{box_.X(), box_.Y() + textHeight + ButtonHeight * static_cast<double>(i)},
           {BoxWidth, ButtonHeight}});
  }
}

std::optional<long> UIAlertView::buttonIndexAtPoint(CGPoint point) const {
  // Before the first layout there are no rectangles, so no point hits a button.
  for (size_t i = 0; i < buttonRects_.size(); ++i)
    if (buttonRects_[i].Contains(point)) return static_cast<long>(i);
  return std::nullopt;
}

void UIAlertView::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  ctx->SaveState();
  ctx->SetFillColor({0, 0, 0, 0.4});
  ctx->FillRect(rect);
  ctx->SetFillColor({0.97, 0.97, 0.97, 1});
  ctx->FillRect(box_);
  // Walks down the box with the same inset, measured heights and 4-point gap as layoutForWindow().
  // Change both together, or the text no longer fits the space above the buttons.
  double y = box_.Y() + Inset;
  ctx->SetFillColor({0, 0, 0, 1});
  if (!title_.empty()) {
    auto size = gfx::MeasureText(title_, TitleFont, Wrapped());
    gfx::DrawText(*ctx, title_, TitleFont,
                  {{box_.X() + Inset, y}, {BoxWidth - 2 * Inset, size.height}}, Wrapped());
    y += size.height + 4;
  }
  if (!message_.empty()) {
    auto size = gfx::MeasureText(message_, MessageFont, Wrapped());
    gfx::DrawText(*ctx, message_, MessageFont,
                  {{box_.X() + Inset, y}, {BoxWidth - 2 * Inset, size.height}}, Wrapped());
  }
  ctx->SetStrokeColor({0.8, 0.8, 0.8, 1});
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const auto& r = buttonRects_[i];
    ctx->StrokeRect(r);
    gfx::TextOptions centred;
    centred.width = r.Width();
    centred.align = gfx::TextAlign::Center;
    centred.wrap = gfx::TextWrap::Word;
    // Button rows have a fixed height, so a long title is held to one line.
    centred.maxLines = 1;
    auto size = gfx::MeasureText(buttons_[i], ButtonFont, centred);
    ctx->SetFillColor({0, 122.0 / 255, 1, 1});
    gfx::DrawText(*ctx, buttons_[i], ButtonFont,
                  {{r.X(), r.Y() + (r.Height() - size.height) / 2}, {r.Width(), size.height}},
                  centred);
  }
  ctx->RestoreState();
}

std::string UIAlertView::describe() const {
  std::string out =
      "alert " + ui::detail::Quoted(title_) + " " + ui::detail::Quoted(message_) + " [";
  for (size_t i = 0; i < buttons_.size(); ++i)
    out += (i ? ", " : "") + ui::detail::Quoted(buttons_[i]);
  return out + "]";
}
