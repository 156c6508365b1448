/*
 * Turns pointer movement and scroll lines into whole wheel rows, and rows into a date. A drag
 * saves its starting date and point, and each move is worked out afresh from them, so rounding
 * does not build up along the way. Moves only set the date; the end of the drag sends
 * value-changed. Scrolling steps from the present date and goes through pickDate, which sets the
 * date before it sends, so handlers read the new one.
 */
#include "ui/UIDatePicker.h"

#include <cmath>
#include <utility>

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

NSDate UIDatePicker::dateRowsAway(NSDate date, long rows) const {
  try {
    const sys::DateTime utc = date.utcDateTime();
    const bool time = mode_ == UIDatePickerMode::Time || mode_ == UIDatePickerMode::CountDownTimer;
    // Minutes are added in UTC, days to the local clock time, which is then converted back. So
    // 09:00 stays 09:00 even over a day of 23 or 25 hours.
    const sys::DateTime moved =
        time
            ? utc.AddMinutes(static_cast<double>(rows))
            : sys::DateTime::FromTicks(utc.ToLocalTime().AddDays(static_cast<double>(rows)).Ticks(),
                                       sys::DateTimeKind::Local)
                  .ToUniversalTime();
    return NSDate::dateWithTimeIntervalSinceReferenceDate(
        (moved - NSDate().utcDateTime()).TotalSeconds());
  } catch (const std::exception&) {
    return date;  // past the calendar's ends: the wheel stops
  }
}

void UIDatePicker::beginDrag(CGPoint at) {
  spinning_ = true;
  spinStartDate_ = date_;
  spinFrom_ = at;
}

// With rows 32 high, a drag 80 up gives -80 / 32 = -2.5, which lround takes to -3, so the date
// moves three rows later.
void UIDatePicker::moveDrag(CGPoint to) {
  if (!spinning_) return;
  // Dragging up brings the later days into the middle.
  const NSDate date = dateRowsAway(spinStartDate_, -std::lround((to.y - spinFrom_.y) / RowHeight));
  if (!(date == date_)) setDate(date, false);
}

void UIDatePicker::endDrag(CGPoint at) {
  moveDrag(at);
  // The flag is cleared before handlers run, and an end without a begin sends nothing.
  if (!std::exchange(spinning_, false)) return;
  // A drag that comes back to its starting date sends nothing.
  if (!(date_ == spinStartDate_)) sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIDatePicker::scrollBy(CGPoint, CGPoint lines) {
  const NSDate date = dateRowsAway(date_, std::lround(lines.y));
  if (!(date == date_)) pickDate(date);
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
