#pragma once

#include "foundation/NSDate.h"
#include "ui/UIControl.h"

enum class UIDatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

// A date picker; the user's change sends value-changed.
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

 private:
  std::string shownDate() const;

  UIDatePickerMode mode_ = UIDatePickerMode::DateAndTime;
  NSDate date_ = NSDate::date();
};
