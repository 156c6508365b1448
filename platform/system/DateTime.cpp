/*
 * Does date and duration arithmetic on 64-bit tick counts of 100 nanoseconds, which for a DateTime
 * start at 0001-01-01. Calendar fields are worked out from the ticks on demand through a pair of
 * day-number conversions. The current time comes from a fixed value if one is set and otherwise
 * from the system clock, and ICU supplies the offset between local time and UTC. Adding to a date
 * throws when the result leaves the range, while time zone conversion clamps to it.
 */
#include "system/DateTime.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

#include "system/Exceptions.h"

namespace sys {

namespace {

constexpr int64_t DaysTo1970 = 719'162;  // days from 0001-01-01 to 1970-01-01
constexpr int64_t UnixEpochTicks = DaysTo1970 * TimeSpan::TicksPerDay;

// Days since 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last.
  y -= m <= 2;
  // Rounds down for negative years too, where plain division would round toward zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March is month 0 and February 11; (153 * month + 2) / 5 is the number of days before it, such
  // as 31 for April.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days. For 1970-01-01 the year is 1969, era 4, with 135080 days
  // into it: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

// The inverse of DaysFromCivil, with the same March-based year and 400-year eras.
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days first, so that dividing by 365 gives the right year even on the last
  // day of a leap year or of the era.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the calendar year they belong to.
  return {static_cast<int>(y + (m <= 2)), m, d};
}

int64_t SpanTicks(double value, int64_t ticksPerUnit) {
  double ticks = std::round(value * static_cast<double>(ticksPerUnit));
  // 2^63 is exactly representable; anything at or beyond it (or NaN) does not fit.
  if (!(ticks > -9.223372036854775808e18 && ticks < 9.223372036854775808e18))
    throw OverflowException("TimeSpan overflowed because the duration is too long.");
  return static_cast<int64_t>(ticks);
}

void CheckTicks(int64_t ticks) {
  if (ticks < 0 || ticks > DateTime::MaxTicks)
    throw ArgumentOutOfRangeException(
        "The added or subtracted value results in an un-representable DateTime.");
}

// Near either end of the range, a zone offset could push a time outside it; conversions stop at
// the limit instead of throwing.
int64_t Clamp(int64_t ticks) {
  return std::clamp<int64_t>(ticks, 0, DateTime::MaxTicks);
}

// Milliseconds since 1970 for ICU.
double ToUDate(int64_t ticks) {
  return static_cast<double>((ticks - UnixEpochTicks) / TimeSpan::TicksPerMillisecond);
}

// Offset of local time from UTC at the given instant; `ticksAreLocal` says the ticks are a
// local wall-clock time (a skipped or repeated hour takes the earlier offset).
int64_t LocalOffsetTicks(int64_t ticks, bool ticksAreLocal) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  UErrorCode status = U_ZERO_ERROR;
  int32_t raw = 0;
  int32_t dst = 0;
  auto* basic = dynamic_cast<icu::BasicTimeZone*>(zone.get());
  // Only BasicTimeZone lets the caller choose how a skipped or repeated hour is read; other zones
  // use ICU's default choice.
  if (ticksAreLocal && basic)
    basic->getOffsetFromLocal(ToUDate(ticks), UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst,
                              status);
  else
    zone->getOffset(ToUDate(ticks), ticksAreLocal, raw, dst, status);
  // Without an offset from ICU, local time is treated as equal to UTC.
  if (U_FAILURE(status)) return 0;
  return static_cast<int64_t>(raw + dst) * TimeSpan::TicksPerMillisecond;
}

// Guards g_fixedNow, which any thread may read through Now and UtcNow.
std::mutex g_clockMutex;
std::optional<DateTime> g_fixedNow;

}  // namespace

TimeSpan TimeSpan::FromDays(double days) {
  return TimeSpan(SpanTicks(days, TicksPerDay));
}
TimeSpan TimeSpan::FromHours(double hours) {
  return TimeSpan(SpanTicks(hours, TicksPerHour));
}
TimeSpan TimeSpan::FromMinutes(double minutes) {
  return TimeSpan(SpanTicks(minutes, TicksPerMinute));
}
TimeSpan TimeSpan::FromSeconds(double seconds) {
  return TimeSpan(SpanTicks(seconds, TicksPerSecond));
}
TimeSpan TimeSpan::FromMilliseconds(double ms) {
  return TimeSpan(SpanTicks(ms, TicksPerMillisecond));
}

TimeSpan operator+(TimeSpan a, TimeSpan b) {
  int64_t r = 0;
  // Signed overflow is undefined in C++, so the builtin detects it before a wrong sum can be used.
  if (__builtin_add_overflow(a.Ticks(), b.Ticks(), &r))
    throw OverflowException("TimeSpan overflowed because the duration is too long.");
  return TimeSpan(r);
}

TimeSpan operator-(TimeSpan a, TimeSpan b) {
  int64_t r = 0;
  if (__builtin_sub_overflow(a.Ticks(), b.Ticks(), &r))
    throw OverflowException("TimeSpan overflowed because the duration is too long.");
  return TimeSpan(r);
}

TimeSpan TimeSpan::operator-() const {
  // Going through the checked subtraction makes the most negative span throw, as it has no
  // positive counterpart.
  return TimeSpan(0) - *this;
}

bool DateTime::IsLeapYear(int year) {
  // 2000 is a leap year, 1900 is not.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    throw ArgumentOutOfRangeException("Month must be between one and twelve.");
  return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second,
                   DateTimeKind kind)
    : kind_(kind) {
  // The month is tested before DaysInMonth is called, so a bad month gets this message and not the
  // one from there.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    throw ArgumentOutOfRangeException(
        "Year, Month, and Day parameters describe an un-representable DateTime.");
  // Moves the day count from 1970 to year 1, so 0001-01-01 at midnight is tick 0.
  int64_t days = DaysFromCivil(year, month, day) + DaysTo1970;
  ticks_ = days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
           minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond;
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind) {
  // The factory, and with it all arithmetic and conversions here, keeps ticks within 0..MaxTicks;
  // the field getters rely on ticks not being negative.
  if (ticks < 0 || ticks > MaxTicks)
    throw ArgumentOutOfRangeException(
        "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
  DateTime d;
  d.ticks_ = ticks;
  d.kind_ = kind;
  return d;
}

// A fixed time that isn't marked as UTC is taken as local time and converted.
DateTime DateTime::UtcNow() {
  if (auto fixed = Clock::FixedNow())
    return fixed->Kind() == DateTimeKind::Utc
               ? *fixed
               : FromTicks(fixed->Ticks(), DateTimeKind::Local).ToUniversalTime();
  auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  auto ticks =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(
          since1970);
  return FromTicks(UnixEpochTicks + ticks.count(), DateTimeKind::Utc);
}

DateTime DateTime::Now() {
  if (auto fixed = Clock::FixedNow())
    return fixed->Kind() == DateTimeKind::Utc ? fixed->ToLocalTime()
                                              : FromTicks(fixed->Ticks(), DateTimeKind::Local);
  return UtcNow().ToLocalTime();
}

DateTime DateTime::Today() {
  return Now().Date();
}

DateTime DateTime::Date() const {
  // The remainder is the time of day, so removing it gives midnight; the kind is kept.
  return FromTicks(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_);
}

int DateTime::Year() const {
  return CivilFromDays(ticks_ / TimeSpan::TicksPerDay - DaysTo1970).year;
}
int DateTime::Month() const {
  return CivilFromDays(ticks_ / TimeSpan::TicksPerDay - DaysTo1970).month;
}
int DateTime::Day() const {
  return CivilFromDays(ticks_ / TimeSpan::TicksPerDay - DaysTo1970).day;
}
int DateTime::Hour() const {
  return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24);
}
int DateTime::Minute() const {
  return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60);
}
int DateTime::Second() const {
  return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60);
}
int DateTime::Millisecond() const {
  return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000);
}

// Day 0 gives 1 for Monday, so the enum must run from Sunday as 0 to Saturday as 6.
sys::DayOfWeek DateTime::DayOfWeek() const {
  // 0001-01-01 was a Monday.
  return static_cast<sys::DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
  int64_t days = ticks_ / TimeSpan::TicksPerDay;
  // Adds 1 so that 1 January is day 1.
  return static_cast<int>(days - (DaysFromCivil(Year(), 1, 1) + DaysTo1970)) + 1;
}

DateTime DateTime::AddDays(double days) const {
  // This and the next three methods round to whole milliseconds before adding: AddSeconds(0.0004)
  // is 0.4 ms and changes nothing. Use Add for finer steps.
  return Add(TimeSpan::FromMilliseconds(std::round(days * 86'400'000.0)));
}
DateTime DateTime::AddHours(double hours) const {
  return Add(TimeSpan::FromMilliseconds(std::round(hours * 3'600'000.0)));
}
DateTime DateTime::AddMinutes(double minutes) const {
  return Add(TimeSpan::FromMilliseconds(std::round(minutes * 60'000.0)));
}
DateTime DateTime::AddSeconds(double seconds) const {
  return Add(TimeSpan::FromMilliseconds(std::round(seconds * 1'000.0)));
}

DateTime DateTime::Add(TimeSpan span) const {
  int64_t ticks = 0;
  // On overflow the sum is unusable, so -1 is passed to raise the same exception as any other
  // result out of range.
  if (__builtin_add_overflow(ticks_, span.Ticks(), &ticks)) CheckTicks(-1);
  CheckTicks(ticks);
  return FromTicks(ticks, kind_);
}

DateTime DateTime::ToUniversalTime() const {
  // Any kind but Utc, so an unspecified one too, is read as local time. At an offset of +2 hours,
  // 12:00 becomes 10:00.
  if (kind_ == DateTimeKind::Utc) return *this;
  return FromTicks(Clamp(ticks_ - LocalOffsetTicks(ticks_, true)), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
  // Here an unspecified kind is read as UTC, the opposite of ToUniversalTime.
  if (kind_ == DateTimeKind::Local) return *this;
  return FromTicks(Clamp(ticks_ + LocalOffsetTicks(ticks_, false)), DateTimeKind::Local);
}

// Passing std::nullopt brings the system clock back.
void Clock::SetFixedNow(std::optional<DateTime> now) {
  std::lock_guard lock(g_clockMutex);
  g_fixedNow = now;
}

// Returns a copy made under the lock, so callers can convert it after the lock is released.
std::optional<DateTime> Clock::FixedNow() {
  std::lock_guard lock(g_clockMutex);
  return g_fixedNow;
}

}  // namespace sys
