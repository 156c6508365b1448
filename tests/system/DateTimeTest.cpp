/*
 * Checks date arithmetic on ticks of 100 nanoseconds, the calendar fields derived from them, time
 * spans, the replaceable clock and conversion between UTC and local time. Equality compares ticks
 * and not the kind, so expected values are often built without a kind and the kind is checked on
 * its own. Tests that fix the clock use the fixture that releases it, and those with expected
 * local times hold a ZoneScope for Chicago.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "ZoneScope.h"
#include "system/DateTime.h"
#include "system/Exceptions.h"

using sys::DateTime;
using sys::DateTimeKind;
using sys::TimeSpan;

namespace {

class FixedClock : public ::testing::Test {
 protected:
  // The fixed time is shared by the whole process; left set, it would freeze the clock for later
  // tests.
  void TearDown() override { sys::Clock::SetFixedNow(std::nullopt); }
};

}  // namespace

TEST(DateTime, TicksCountFromTheFirstOfJanuaryOfYearOne) {
  EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
  // 719162 days lie between the two dates, and 719162 times 864000000000 ticks a day gives this
  // number.
  EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), 621355968000000000);
  // MaxTicks is the last tick of that final second, 9999999 ticks after its start.
  EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59).Ticks(), DateTime::MaxTicks - 9999999);
  DateTime d(2024, 2, 29, 13, 45, 30);
  EXPECT_EQ(d.Year(), 2024);
  EXPECT_EQ(d.Month(), 2);
  EXPECT_EQ(d.Day(), 29);
  EXPECT_EQ(d.Hour(), 13);
  EXPECT_EQ(d.Minute(), 45);
  EXPECT_EQ(d.Second(), 30);
  EXPECT_EQ(d.DayOfWeek(), sys::DayOfWeek::Thursday);
  // January's 31 days plus 29 in February make 60.
  EXPECT_EQ(d.DayOfYear(), 60);
  EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), sys::DayOfWeek::Monday);
  EXPECT_EQ(DateTime(2026, 12, 15).DayOfWeek(), sys::DayOfWeek::Tuesday);
}

TEST(DateTime, FieldsRoundTripAcrossCenturiesAndLeapDays) {
  // The years cover the leap rules: 100, 1900 and 2100 are divisible by 100 but not by 400 and
  // have no leap day, while 400, 1600 and 2000 have one.
  for (int year : {1, 4, 100, 400, 1582, 1600, 1900, 1999, 2000, 2100, 9999}) {
    for (int month = 1; month <= 12; ++month) {
      int last = DateTime::DaysInMonth(year, month);
      for (int day : {1, last}) {
        DateTime d(year, month, day);
        ASSERT_EQ(d.Year(), year);
        ASSERT_EQ(d.Month(), month);
        ASSERT_EQ(d.Day(), day);
        // The last supported day has no successor, and AddDays(1) would throw.
        if (!(year == 9999 && month == 12 && day == 31)) {
          ASSERT_EQ(d.AddDays(1).Ticks() - d.Ticks(), TimeSpan::TicksPerDay);
        }
      }
    }
  }
  EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DateTime::DaysInMonth(2000, 2), 29);
}

TEST(DateTime, RejectsDatesThatDoNotExist) {
  struct Case {
    int y, mo, d, h, mi, s;
  };
  // Each case breaks one field and keeps the others valid, so a throw can be put down to that
  // field.
  const Case cases[] = {{2023, 2, 29, 0, 0, 0}, {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0},
                        {2024, 13, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},
                        {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, -1}};
  for (const auto& c : cases)
    EXPECT_THROW(DateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), sys::ArgumentOutOfRangeException)
        << c.y << '-' << c.mo << '-' << c.d;
  EXPECT_THROW(DateTime::FromTicks(-1), sys::ArgumentOutOfRangeException);
  EXPECT_THROW(DateTime(9999, 12, 31).AddDays(1), sys::ArgumentOutOfRangeException);
  EXPECT_THROW(DateTime(1, 1, 1).AddSeconds(-1), sys::ArgumentOutOfRangeException);
}

TEST(DateTime, AddingAndDifferences) {
  DateTime start(2026, 12, 15, 18, 30, 0, DateTimeKind::Local);
  DateTime end = start.AddDays(7);
  // The expected value has no Local kind, yet it compares equal; the next check shows that AddDays
  // kept the kind.
  EXPECT_EQ(end, DateTime(2026, 12, 22, 18, 30, 0));
  EXPECT_EQ(end.Kind(), DateTimeKind::Local);
  EXPECT_EQ((end - start).Days(), 7);
  // Half a day after 18:30 is 06:30 the next morning.
  EXPECT_EQ(start.AddDays(0.5).Hour(), 6);
  EXPECT_EQ(start.AddDays(-15).Month(), 11);
  EXPECT_EQ(start.AddSeconds(90).Minute(), 31);
  EXPECT_EQ(start.AddSeconds(0.0004).Ticks(), start.Ticks());  // whole milliseconds
  // 0.6 milliseconds round up to one, where 0.4 above rounded down to none.
  EXPECT_EQ(start.AddSeconds(0.0006).Millisecond(), 1);
  EXPECT_EQ(start.Date(), DateTime(2026, 12, 15));
  EXPECT_EQ(start.Date().Kind(), DateTimeKind::Local);
  EXPECT_EQ(start + TimeSpan::FromHours(6), DateTime(2026, 12, 16, 0, 30, 0));
}

TEST(TimeSpan, WholeDaysTruncateTowardZero) {
  DateTime a(2026, 12, 15, 12, 0, 0);
  DateTime b(2026, 12, 17, 11, 59, 59);
  // The gap is one second short of two days. Rounding down instead of toward zero would make the
  // reverse difference -2.
  EXPECT_EQ((b - a).Days(), 1);
  EXPECT_EQ((a - b).Days(), -1);
  EXPECT_DOUBLE_EQ(TimeSpan::FromDays(-1.5).TotalDays(), -1.5);
  EXPECT_EQ(TimeSpan::FromDays(-1.5).Days(), -1);
  EXPECT_EQ(TimeSpan::FromHours(-1.5).Hours(), -1);
  EXPECT_EQ(TimeSpan::FromMinutes(90).Hours(), 1);
  // One second is 10,000,000 ticks.
  EXPECT_EQ(TimeSpan::FromSeconds(1.5).Ticks(), 15'000'000);
  EXPECT_THROW(TimeSpan::FromDays(1e20), sys::OverflowException);
  EXPECT_THROW(TimeSpan::FromDays(std::nan("")), sys::OverflowException);
  EXPECT_THROW(TimeSpan(INT64_MAX) + TimeSpan(1), sys::OverflowException);
  // The smallest 64-bit value has no positive counterpart, so negating it must throw.
  EXPECT_THROW(-TimeSpan(INT64_MIN), sys::OverflowException);
}

TEST_F(FixedClock, NowAndTodayReadTheFixedClock) {
  sys::Clock::SetFixedNow(DateTime(2026, 12, 15, 9, 41, 0));
  EXPECT_EQ(DateTime::Now(), DateTime(2026, 12, 15, 9, 41, 0));
  // A fixed time given without a kind is taken as local time.
  EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
  EXPECT_EQ(DateTime::Today(), DateTime(2026, 12, 15));
  EXPECT_EQ(DateTime::Today().Hour(), 0);

  // Releasing the clock brings back real time, so the checks below can only bound it; they need a
  // machine clock set to 2024 or later.
  sys::Clock::SetFixedNow(std::nullopt);
  DateTime before = DateTime::UtcNow();
  EXPECT_GE(before.Year(), 2024);
  EXPECT_LE(before, DateTime::UtcNow());
}

TEST_F(FixedClock, FixedInstantIsSeenInTheLocalZone) {
  ZoneScope zone("America/Chicago");
  // The instant is fixed as UTC, so Now has to convert it: 03:00 less six hours is 21:00 the
  // evening before. Today therefore falls on the 14th while UTC is already on the 15th.
  sys::Clock::SetFixedNow(DateTime(2026, 12, 15, 3, 0, 0, DateTimeKind::Utc));
  EXPECT_EQ(DateTime::UtcNow(), DateTime(2026, 12, 15, 3, 0, 0));
  EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
  EXPECT_EQ(DateTime::Now(), DateTime(2026, 12, 14, 21, 0, 0));  // UTC-6 in winter
  EXPECT_EQ(DateTime::Today(), DateTime(2026, 12, 14));
}

TEST(DateTime, ConvertsBetweenUtcAndLocalTimeWithDaylightSaving) {
  ZoneScope zone("America/Chicago");
  struct Case {
    DateTime utc;
    DateTime local;
  };
  // One case in winter and one in summer prove that the offset follows the date; the third crosses
  // into the previous year.
  const Case cases[] = {
      {DateTime(2026, 1, 15, 18, 0, 0), DateTime(2026, 1, 15, 12, 0, 0)},  // CST, UTC-6
      {DateTime(2026, 7, 15, 17, 0, 0), DateTime(2026, 7, 15, 12, 0, 0)},  // CDT, UTC-5
      {DateTime(2026, 1, 1, 3, 0, 0), DateTime(2025, 12, 31, 21, 0, 0)},
  };
  for (const auto& c : cases) {
    // The table's values carry no kind, so the ticks are stamped as UTC before converting.
    DateTime local = DateTime::FromTicks(c.utc.Ticks(), DateTimeKind::Utc).ToLocalTime();
    EXPECT_EQ(local, c.local);
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    DateTime back = local.ToUniversalTime();
    EXPECT_EQ(back, c.utc);
    EXPECT_EQ(back.Kind(), DateTimeKind::Utc);
  }
  // Unspecified counts as local going to UTC and as UTC going to local.
  EXPECT_EQ(DateTime(2026, 1, 15, 12, 0, 0).ToUniversalTime(), DateTime(2026, 1, 15, 18, 0, 0));
  EXPECT_EQ(DateTime(2026, 1, 15, 18, 0, 0).ToLocalTime(), DateTime(2026, 1, 15, 12, 0, 0));
  // Converting a value already of the target kind changes nothing.
  DateTime utc(2026, 1, 15, 18, 0, 0, DateTimeKind::Utc);
  EXPECT_EQ(utc.ToUniversalTime(), utc);
  // The extreme values clamp instead of leaving the range.
  EXPECT_EQ(DateTime::FromTicks(0, DateTimeKind::Utc).ToLocalTime().Ticks(), 0);
}
