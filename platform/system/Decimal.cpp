#include "system/Decimal.h"

#include <array>
#include <charconv>

#include "system/Exceptions.h"

namespace sys {

namespace {

using u128 = unsigned __int128;

// Unsigned 256-bit integer: wide enough for a 96-bit coefficient scaled by 10^28 and for sums
// of two such values, so every intermediate result is exact.
struct Wide {
  std::array<uint64_t, 4> limb{};  // little-endian

  static Wide From(u128 v) {
    Wide w;
    w.limb[0] = static_cast<uint64_t>(v);
    w.limb[1] = static_cast<uint64_t>(v >> 64);
    return w;
  }

  bool IsZero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
  bool FitsIn96() const { return limb[3] == 0 && limb[2] == 0 && (limb[1] >> 32) == 0; }

  // Returns false when the product no longer fits in 256 bits.
  bool MulSmall(uint64_t m) {
    u128 carry = 0;
    for (auto& l : limb) {
      u128 p = static_cast<u128>(l) * m + carry;
      l = static_cast<uint64_t>(p);
      carry = p >> 64;
    }
    return carry == 0;
  }

  void AddSmall(uint64_t a) {
    u128 carry = a;
    for (auto& l : limb) {
      if (carry == 0) break;
      u128 s = static_cast<u128>(l) + carry;
      l = static_cast<uint64_t>(s);
      carry = s >> 64;
    }
  }

  uint64_t DivSmall(uint64_t d)  // returns remainder
  {
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
      u128 cur = (rem << 64) | limb[i];
      limb[i] = static_cast<uint64_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<uint64_t>(rem);
  }

  friend Wide operator+(const Wide& a, const Wide& b) {
    Wide r;
    u128 carry = 0;
    for (size_t i = 0; i < 4; ++i) {
      u128 s = static_cast<u128>(a.limb[i]) + b.limb[i] + carry;
      r.limb[i] = static_cast<uint64_t>(s);
      carry = s >> 64;
    }
    return r;
  }

  // a - b for a >= b.
  friend Wide operator-(const Wide& a, const Wide& b) {
    Wide r;
    uint64_t borrow = 0;
    for (size_t i = 0; i < 4; ++i) {
      uint64_t bi = b.limb[i] + borrow;
      uint64_t nextBorrow = (bi < borrow) || (a.limb[i] < bi) ? 1 : 0;
      r.limb[i] = a.limb[i] - bi;
      borrow = nextBorrow;
    }
    return r;
  }

  friend std::strong_ordering operator<=>(const Wide& a, const Wide& b) {
    for (int i = 3; i >= 0; --i) {
      if (a.limb[i] != b.limb[i]) return a.limb[i] <=> b.limb[i];
    }
    return std::strong_ordering::equal;
  }
  friend bool operator==(const Wide&, const Wide&) = default;
};

Wide CoefficientOf(const Decimal& d) {
  return Wide::From((static_cast<u128>(d.Hi()) << 64) | (static_cast<u128>(d.Mid()) << 32) |
                    d.Lo());
}

Wide ScaledUp(Wide w, int by) {
  for (int i = 0; i < by; ++i) w.MulSmall(10);  // at most 96 bits * 10^28: always fits
  return w;
}

// Divides by 10^k rounding half to even. `sticky` says the true value lies a little above `w`
// (lost digits below it), which matters only for an exact half.
Wide DropDigits(Wide w, int k, bool sticky) {
  if (k == 0) return w;
  uint64_t last = 0;
  for (int i = 0; i < k; ++i) {
    sticky = sticky || last != 0;
    last = w.DivSmall(10);
  }
  bool odd = (w.limb[0] & 1) != 0;
  if (last > 5 || (last == 5 && (sticky || odd))) w.AddSmall(1);
  return w;
}

// Builds the decimal for the exact value w / 10^scale (plus a sticky remainder), shedding low
// digits while the coefficient or scale is too large. Overflow when even scale 0 does not fit.
Decimal Fit(const Wide& w, int scale, bool negative, bool sticky = false) {
  int k = scale > Decimal::MaxScale ? scale - Decimal::MaxScale : 0;
  for (;; ++k) {
    if (k > scale)
      throw OverflowException("Value was either too large or too small for a Decimal.");
    Wide r = DropDigits(w, k, sticky);
    if (!r.FitsIn96()) continue;
    bool zero = r.IsZero();
    return Decimal::FromParts(static_cast<uint32_t>(r.limb[0]),
                              static_cast<uint32_t>(r.limb[0] >> 32),
                              static_cast<uint32_t>(r.limb[1]), negative && !zero, scale - k);
  }
}

Decimal AddSigned(const Decimal& a, const Decimal& b, bool negateB) {
  int scale = std::max(a.Scale(), b.Scale());
  Wide x = ScaledUp(CoefficientOf(a), scale - a.Scale());
  Wide y = ScaledUp(CoefficientOf(b), scale - b.Scale());
  bool xNeg = a.IsNegative();
  bool yNeg = b.IsNegative() != negateB;
  if (xNeg == yNeg) return Fit(x + y, scale, xNeg);
  if (x >= y) return Fit(x - y, scale, xNeg);
  return Fit(y - x, scale, yNeg);
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

enum class ParseStatus { Ok, Format, Overflow };

ParseStatus ParseInvariant(std::string_view text, Decimal& out) {
  size_t i = 0;
  size_t end = text.size();
  while (i < end && IsSpace(text[i])) ++i;
  while (end > i && IsSpace(text[end - 1])) --end;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Up to 76 digits fit a Wide; 29 whole digits are the most a Decimal holds, so anything
  // beyond that many significant digits only matters as a sticky non-zero remainder.
  constexpr int MaxKept = 70;
  Wide value;
  int kept = 0;
  int scale = 0;
  bool sticky = false;
  bool anyDigit = false;
  bool inFraction = false;
  int wholeDigits = 0;
  for (; i < end; ++i) {
    char c = text[i];
    if (c == '.' && !inFraction) {
      inFraction = true;
      continue;
    }
    if (c < '0' || c > '9') return ParseStatus::Format;
    anyDigit = true;
    int digit = c - '0';
    if (!inFraction) {
      if (kept == 0 && digit == 0) continue;  // leading zero
      if (++wholeDigits > 29) return ParseStatus::Overflow;
    }
    if (kept < MaxKept) {
      value.MulSmall(10);
      value.AddSmall(static_cast<uint64_t>(digit));
      if (kept > 0 || digit != 0) ++kept;
      if (inFraction) ++scale;
    } else if (digit != 0) {
      sticky = true;
    }
  }
  if (!anyDigit) return ParseStatus::Format;
  try {
    out = Fit(value, scale, negative, sticky);
  } catch (const OverflowException&) {
    return ParseStatus::Overflow;
  }
  return ParseStatus::Ok;
}

}  // namespace

Decimal::Decimal(int64_t value) : negative_(value < 0) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  lo_ = static_cast<uint32_t>(magnitude);
  mid_ = static_cast<uint32_t>(magnitude >> 32);
}

Decimal Decimal::FromParts(uint32_t lo, uint32_t mid, uint32_t hi, bool negative, int scale) {
  if (scale < 0 || scale > MaxScale)
    throw ArgumentOutOfRangeException("Decimal's scale value must be between 0 and 28, inclusive.");
  Decimal d;
  d.lo_ = lo;
  d.mid_ = mid;
  d.hi_ = hi;
  d.scale_ = static_cast<uint8_t>(scale);
  d.negative_ = negative && !d.IsZero();
  return d;
}

Decimal Decimal::Parse(std::string_view text) {
  Decimal result;
  switch (ParseInvariant(text, result)) {
    case ParseStatus::Ok:
      return result;
    case ParseStatus::Overflow:
      throw OverflowException("Value was either too large or too small for a Decimal.");
    case ParseStatus::Format:
      break;
  }
  throw FormatException();
}

bool Decimal::TryParse(std::string_view text, Decimal& result) {
  Decimal parsed;
  if (ParseInvariant(text, parsed) != ParseStatus::Ok) return false;
  result = parsed;
  return true;
}

std::string Decimal::ToString() const {
  Wide w = CoefficientOf(*this);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + w.DivSmall(10)));
  } while (!w.IsZero());
  if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
  if (scale_ > 0) digits.insert(digits.size() - scale_, 1, '.');
  if (negative_) digits.insert(0, 1, '-');
  return digits;
}

Decimal Decimal::Round(Decimal value) {
  return Fit(DropDigits(CoefficientOf(value), value.Scale(), false), 0, value.IsNegative());
}

Decimal Decimal::DivideBy(int64_t divisor) const {
  if (divisor == 0) throw DivideByZeroException();
  bool negative = negative_ != (divisor < 0);
  uint64_t d = divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);

  // Long division, one more decimal digit at a time while the quotient has room.
  Wide q = CoefficientOf(*this);
  u128 rem = q.DivSmall(d);
  int scale = scale_;
  while (rem != 0 && scale < MaxScale) {
    Wide next = q;
    next.MulSmall(10);
    u128 r10 = rem * 10;
    next.AddSmall(static_cast<uint64_t>(r10 / d));
    if (!next.FitsIn96()) break;
    q = next;
    rem = r10 % d;
    ++scale;
  }
  u128 twice = rem * 2;
  bool odd = (q.limb[0] & 1) != 0;
  if (twice > d || (twice == d && odd)) q.AddSmall(1);
  return Fit(q, scale, negative);
}

double Decimal::ToDouble() const {
  // Through the text: from_chars rounds correctly (dividing by a power of ten would not) and,
  // unlike strtod, ignores the C locale.
  std::string text = ToString();
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Decimal Decimal::operator-() const {
  return FromParts(lo_, mid_, hi_, !negative_, scale_);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  return AddSigned(a, b, false);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  return AddSigned(a, b, true);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.IsNegative() != b.IsNegative())
    return a.IsNegative() ? std::strong_ordering::less : std::strong_ordering::greater;
  int scale = std::max(a.Scale(), b.Scale());
  auto magnitude = ScaledUp(CoefficientOf(a), scale - a.Scale()) <=>
                   ScaledUp(CoefficientOf(b), scale - b.Scale());
  return a.IsNegative() ? 0 <=> magnitude : magnitude;
}

}  // namespace sys
