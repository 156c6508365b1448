#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

// A 128-bit decimal: 96-bit unsigned coefficient, scale 0..28 (the power of ten it is divided
// by) and a sign. Addition, subtraction and comparison are exact and keep scale the way amounts
// are written (100.00 + 50.00 = 150.00; 1.0 == 1.00). Results that do not fit lose low digits
// (rounded half to even) while the scale allows, otherwise OverflowException; nothing wraps.
// Zero is never negative. A plain value type, safe to copy between threads.
class Decimal {
 public:
  static constexpr int MaxScale = 28;

  Decimal() = default;
  Decimal(int64_t value);  // NOLINT(google-explicit-constructor): amounts mix with integers

  // Parts as stored: coefficient = hi:mid:lo (96 bits).
  static Decimal FromParts(uint32_t lo, uint32_t mid, uint32_t hi, bool negative, int scale);

  // Invariant text: optional surrounding white space, optional sign, digits with an optional
  // '.' fraction. Throws FormatException for other text, OverflowException when too large.
  // More than 28 fraction digits are rounded half to even.
  static Decimal Parse(std::string_view text);
  static bool TryParse(std::string_view text, Decimal& result);

  // Invariant text keeping the scale ("-0.0100").
  std::string ToString() const;

  // Half to even to a whole number: 100.5 -> 100, 101.5 -> 102, 0.4 -> 0.
  static Decimal Round(Decimal value);

  // Exact quotient when it has one (scale grows as needed: 135 / 2 = 67.5), otherwise as many
  // digits as fit, rounded half to even. Throws DivideByZeroException.
  Decimal DivideBy(int64_t divisor) const;

  int Scale() const { return scale_; }
  bool IsNegative() const { return negative_; }
  bool IsZero() const { return lo_ == 0 && mid_ == 0 && hi_ == 0; }
  uint32_t Lo() const { return lo_; }
  uint32_t Mid() const { return mid_; }
  uint32_t Hi() const { return hi_; }
  double ToDouble() const;

  Decimal operator-() const;
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator/(const Decimal& a, int64_t divisor) { return a.DivideBy(divisor); }
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }

  // Value comparison: scale does not matter.
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

 private:
  uint32_t lo_ = 0;
  uint32_t mid_ = 0;
  uint32_t hi_ = 0;
  uint8_t scale_ = 0;
  bool negative_ = false;
};

}  // namespace sys
