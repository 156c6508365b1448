/*
 * Converts between the wall clock and a count of seconds from one fixed UTC reference, built on
 * first use.
 */
#include "foundation/NSDate.h"

namespace {
const sys::DateTime& ReferenceDate() {
  static const sys::DateTime reference(2001, 1, 1, 0, 0, 0, sys::DateTimeKind::Utc);
  return reference;
}
}  // namespace

NSDate NSDate::date() {
  return NSDate((sys::DateTime::UtcNow() - ReferenceDate()).TotalSeconds());
}

sys::DateTime NSDate::utcDateTime() const {
  return ReferenceDate().AddSeconds(seconds_);
}
