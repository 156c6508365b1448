#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace sys {

// A signed span of time in 100-nanosecond ticks.
class TimeSpan {
 public:
  static constexpr int64_t TicksPerMillisecond = 10'000;
  static constexpr int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
  static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
  static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
  static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}

  // Rounded to the nearest tick; OverflowException when out of range or not a number.
  static TimeSpan FromDays(double days);
  static TimeSpan FromHours(double hours);
  static TimeSpan FromMinutes(double minutes);
  static TimeSpan FromSeconds(double seconds);
  static TimeSpan FromMilliseconds(double milliseconds);

  constexpr int64_t Ticks() const { return ticks_; }
  // Whole units, truncated toward zero (-1.5 days has Days() == -1).
  constexpr int Days() const { return static_cast<int>(ticks_ / TicksPerDay); }
  constexpr int Hours() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
  constexpr int Minutes() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
  constexpr int Seconds() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
  double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
  double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
  double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
  double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
  double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }

  // OverflowException instead of wrapping.
  friend TimeSpan operator+(TimeSpan a, TimeSpan b);
  friend TimeSpan operator-(TimeSpan a, TimeSpan b);
  TimeSpan operator-() const;

  friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;

 private:
  int64_t ticks_ = 0;
};

enum class DateTimeKind { Unspecified, Utc, Local };

// 0 = Sunday.
enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A date and time of day in 100-nanosecond ticks since 0001-01-01 00:00 (proleptic Gregorian)
// up to 9999-12-31, with a kind telling whether it is UTC, local or unspecified. Comparisons
// look at the ticks only. Local time follows the time zone of the environment (TZ) through ICU.
class DateTime {
 public:
  static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

  constexpr DateTime() = default;
  // Throws ArgumentOutOfRangeException for a date or time that does not exist.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
           DateTimeKind kind = DateTimeKind::Unspecified);

  static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
  // Now and Today read the wall clock unless Clock fixes it.
  static DateTime Now();
  static DateTime UtcNow();
  static DateTime Today();
  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  int64_t Ticks() const { return ticks_; }
  DateTimeKind Kind() const { return kind_; }
  DateTime Date() const;
  TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Millisecond() const;
  sys::DayOfWeek DayOfWeek() const;
  int DayOfYear() const;

  // Rounded to the nearest millisecond; ArgumentOutOfRangeException outside years 1..9999.
  DateTime AddDays(double days) const;
  DateTime AddHours(double hours) const;
  DateTime AddMinutes(double minutes) const;
  DateTime AddSeconds(double seconds) const;
  DateTime Add(TimeSpan span) const;

  // Unspecified counts as local for ToUniversalTime and as UTC for ToLocalTime.
  DateTime ToUniversalTime() const;
  DateTime ToLocalTime() const;

  friend DateTime operator+(DateTime a, TimeSpan b) { return a.Add(b); }
  friend DateTime operator-(DateTime a, TimeSpan b) { return a.Add(-b); }
  friend TimeSpan operator-(DateTime a, DateTime b) { return TimeSpan(a.ticks_ - b.ticks_); }
  friend bool operator==(DateTime a, DateTime b) { return a.ticks_ == b.ticks_; }
  friend std::strong_ordering operator<=>(DateTime a, DateTime b) { return a.ticks_ <=> b.ticks_; }

 private:
  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// The wall clock behind DateTime::Now/UtcNow/Today. Tests and the script driver fix it so a
// date rule gives the same answer on any day. Thread-safe.
class Clock {
 public:
  // A fixed value of kind Utc is taken as that UTC instant; any other kind as local time.
  // std::nullopt returns to the system clock.
  static void SetFixedNow(std::optional<DateTime> now);
  static std::optional<DateTime> FixedNow();
};

}  // namespace sys
