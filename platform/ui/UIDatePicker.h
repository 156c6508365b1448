#pragma once

#include "foundation/NSDate.h"
#include "ui/UIControl.h"

enum class UIDatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

// A date picker; the user's change sends value-changed. Its wheel's rows are days in the local
// calendar (a day stays a day across a change of summer time), minutes when it picks a time. A
// drag spins it by rows of RowHeight, following the pointer quietly and sending value-changed
// once where it ends; the wheel turns it a row per line, sending value-changed each turn. It
// stops at the calendar's ends.
class UIDatePicker : public UIControl {
 public:
  UIDatePicker();
  explicit UIDatePicker(const CGRect& frame);

  UIDatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(UIDatePickerMode mode) { mode_ = mode; }
  void setDatePickerMode(int mode) { mode_ = static_cast<UIDatePickerMode>(mode); }
  NSDate date() const { return date_; }
  void setDate(NSDate date, bool animated);
  void setDate(NSDate date) { setDate(date, false); }
  // As the user does it: sets the date and sends value-changed.
  void pickDate(NSDate date);

  void drawRect(const CGRect& rect) override;
  std::string dumpDetails() const override;
  bool takesDrag() const override { return true; }
  void beginDrag(CGPoint at) override;
  void moveDrag(CGPoint to) override;
  void endDrag(CGPoint at) override;
  bool takesScroll() const override { return true; }
  void scrollBy(CGPoint at, CGPoint lines) override;

  // The height of a row of the wheel, as a picker's usual rows.
  static constexpr double RowHeight = 32;

 private:
  std::string shownDate() const;
  // The date `rows` rows of the wheel from `date`; `date` itself past the calendar's ends.
  NSDate dateRowsAway(NSDate date, long rows) const;

  UIDatePickerMode mode_ = UIDatePickerMode::DateAndTime;
  NSDate date_ = NSDate::date();
  // Of the spin under way: the date and the press where it began.
  NSDate spinStartDate_;
  CGPoint spinFrom_{};
  bool spinning_ = false;
};
