#pragma once

#include "system/DateTime.h"

// A point in time as seconds since 2001-01-01 00:00:00 UTC (Foundation's reference date).
class NSDate {
 public:
  NSDate() = default;
  static NSDate dateWithTimeIntervalSinceReferenceDate(double seconds) { return NSDate(seconds); }
  // Now, on the wall clock the app reads (a fixed clock in tests and scripts).
  static NSDate date();
  double timeIntervalSinceReferenceDate() const { return seconds_; }
  // The same instant as a UTC date and time.
  sys::DateTime utcDateTime() const;
  friend bool operator==(const NSDate&, const NSDate&) = default;

 private:
  explicit NSDate(double seconds) : seconds_(seconds) {}
  double seconds_ = 0;
};
