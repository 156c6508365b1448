// Date pickers and the date value they hold.
#include "ui/UIDatePicker.h"

#include "graphics/CGContext.h"
#include "graphics/TextRenderer.h"
#include "system/Culture.h"
#include "system/DateTime.h"
#include "ui/UIGraphics.h"
#include "ui/detail/Text.h"

namespace {
const sys::DateTime& ReferenceDate() {
  static const sys::DateTime reference(2001, 1, 1, 0, 0, 0, sys::DateTimeKind::Utc);
  return reference;
}
}  // namespace

NSDate NSDate::date() {
  return NSDate((sys::DateTime::UtcNow() - ReferenceDate()).TotalSeconds());
}

UIDatePicker::UIDatePicker() = default;
UIDatePicker::UIDatePicker(const CGRect& frame) : UIControl(frame) {}

void UIDatePicker::setDate(NSDate date, bool) {
  date_ = date;
  setNeedsDisplay();
}

void UIDatePicker::pickDate(NSDate date) {
  setDate(date, true);
  sendActionsForControlEvents(UIControlEventValueChanged);
}

std::string UIDatePicker::shownDate() const {
  try {
    auto local = ReferenceDate().AddSeconds(date_.timeIntervalSinceReferenceDate()).ToLocalTime();
    return sys::Culture::FormatShortDate(local);
  } catch (const std::exception&) {
    return {};
  }
}

void UIDatePicker::drawRect(const CGRect& rect) {
  if (auto* ctx = UIGraphicsGetCurrentContext())
    ui::detail::DrawLine(*ctx, shownDate(), gfx::FontSpec{21, false}, rect, NSTextAlignment::Center,
                         UIColor::blackColor());
}

std::string UIDatePicker::dumpDetails() const {
  return ui::detail::Quoted(shownDate());
}
