#include "ui/UIDatePicker.h"

#include "graphics/CGContext.h"
#include "graphics/TextRenderer.h"
#include "system/Culture.h"
#include "system/DateTime.h"
#include "ui/UIGraphics.h"
#include "ui/detail/Text.h"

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
    auto local = date_.utcDateTime().ToLocalTime();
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
