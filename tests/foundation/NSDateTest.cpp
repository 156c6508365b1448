/*
 * Checks NSDate's conversion of second counts to UTC and its reading of the current time from
 * sys::Clock.
 */
#include <gtest/gtest.h>

#include <optional>

#include "foundation/NSDate.h"

TEST(NSDateTest, CountsSecondsFromTheStartOf2001InUtc) {
  // One day, one hour and half a second lead to 2 January, 01:00:00.5.
  const auto date = NSDate::dateWithTimeIntervalSinceReferenceDate(86400 + 3600.5);
  EXPECT_EQ(date.utcDateTime(), sys::DateTime(2001, 1, 2, 1, 0, 0, sys::DateTimeKind::Utc) +
                                    sys::TimeSpan::FromMilliseconds(500));
  EXPECT_EQ(NSDate::dateWithTimeIntervalSinceReferenceDate(-86400).utcDateTime().Year(), 2000);

  sys::Clock::SetFixedNow(sys::DateTime(2024, 2, 25, 12, 0, 0, sys::DateTimeKind::Utc));
  EXPECT_EQ(NSDate::date().utcDateTime(),
            sys::DateTime(2024, 2, 25, 12, 0, 0, sys::DateTimeKind::Utc));
  // Gives up the fixed time, which would otherwise carry over into later tests.
  sys::Clock::SetFixedNow(std::nullopt);
}
