/*
 * Checks a decimal type that holds a 96-bit whole coefficient, a sign and a scale of 0 to 28
 * decimal places. Values go in as text and mostly come back through ToString, because that shows
 * the scale, which comparison ignores. Two limits drive most edge cases: the largest coefficient
 * and the largest scale. A result that has too many decimals is rounded half to even, while one
 * whose whole part does not fit throws.
 */
#include <gtest/gtest.h>

#include "system/Decimal.h"
#include "system/Exceptions.h"

using sys::Decimal;

namespace {

// Building from text keeps every digit and the scale; a double literal would already have lost
// them.
Decimal D(const char* text) {
  return Decimal::Parse(text);
}

// This is 2^96 - 1, the largest coefficient.
const char* MaxValue = "79228162514264337593543950335";

}  // namespace

TEST(Decimal, AdditionAndSubtractionKeepTheLargerScale) {
  struct Case {
    const char* a;
    const char* b;
    const char* sum;
    const char* difference;
  };
  // The result takes the larger scale of the two operands even when its decimals are zeros: 100.00
  // minus 50 is 50.00, and 0.10 plus -0.10 is 0.00.
  const Case cases[] = {
      {"100.00", "50.00", "150.00", "50.00"},
      {"100.00", "50", "150.00", "50.00"},
      {"1.5", "-2.25", "-0.75", "3.75"},
      {"0.10", "-0.10", "0.00", "0.20"},
      {"-7", "-3", "-10", "-4"},
      // 28 significant digits stay exact.
      {"1234567890123456789012345678", "1", "1234567890123456789012345679",
       "1234567890123456789012345677"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000002",
       "0.0000000000000000000000000003", "-0.0000000000000000000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    EXPECT_EQ((D(c.a) + D(c.b)).ToString(), c.sum);
    EXPECT_EQ((D(c.a) - D(c.b)).ToString(), c.difference);
  }
}

TEST(Decimal, ZeroResultIsNeverNegative) {
  Decimal zero = D("-1.50") + D("1.50");
  EXPECT_FALSE(zero.IsNegative());
  EXPECT_EQ(zero.ToString(), "0.00");
  // Negating zero must not leave a sign behind either.
  EXPECT_EQ((-Decimal()).ToString(), "0");
}

TEST(Decimal, SumTooPreciseForTheCoefficientDropsLowDigitsHalfToEven) {
  // 28 digits at scale 27 plus a larger whole part cannot keep all 27 decimals.
  Decimal sum = D("1.0000000000000000000000000005") + D("10");
  EXPECT_EQ(sum.ToString(), "11.000000000000000000000000000");  // ...0005 is a tie -> even
  // The digit before the dropped 5 is an odd 1 here, so the tie goes up to 2.
  EXPECT_EQ((D("1.0000000000000000000000000015") + D("10")).ToString(),
            "11.000000000000000000000000002");
}

TEST(Decimal, OverflowThrowsInsteadOfWrapping) {
  EXPECT_THROW(D(MaxValue) + Decimal(1), sys::OverflowException);
  // The sign is held apart from the coefficient, so the range is the same on both sides of zero.
  EXPECT_THROW(-D(MaxValue) - Decimal(1), sys::OverflowException);
  EXPECT_EQ((D(MaxValue) - Decimal(1)).ToString(), "79228162514264337593543950334");
  EXPECT_THROW(D("79228162514264337593543950336"), sys::OverflowException);
  EXPECT_THROW(D("100000000000000000000000000000000"), sys::OverflowException);
}

TEST(Decimal, ComparisonIsByValue) {
  // These are equal although ToString gives different text for each.
  EXPECT_EQ(D("1.0"), D("1.00"));
  EXPECT_EQ(D("0"), D("-0.000"));
  EXPECT_LT(D("-2"), D("-1.99"));
  EXPECT_LT(D("-0.01"), D("0"));
  EXPECT_GT(D("10"), D("9.999999999999999999999999999"));
  EXPECT_EQ(D("10"), D("9.9999999999999999999999999999"));  // 29 digits round up to 10
  EXPECT_LT(D("79228162514264337593543950334"), D(MaxValue));
}

TEST(Decimal, DivisionByAnIntegerIsExactWhenPossible) {
  EXPECT_EQ(((D("85") + D("50")) / 2).ToString(), "67.5");
  // Division keeps the scale it was given and adds decimals only when needed: 150.00 / 2 stays at
  // two, while -1 / 8 grows to three.
  EXPECT_EQ((D("150.00") / 2).ToString(), "75.00");
  EXPECT_EQ((D("-1") / 8).ToString(), "-0.125");
  EXPECT_EQ((D("1") / -4).ToString(), "-0.25");
  EXPECT_EQ((D("1") / 3).ToString(), "0.3333333333333333333333333333");
  EXPECT_EQ((D("2") / 3).ToString(), "0.6666666666666666666666666667");
  // One digit before the point and 28 after make 29 digits, which still fit because 333... lies
  // below the largest coefficient.
  EXPECT_EQ((D("10") / 3).ToString(), "3.3333333333333333333333333333");
  // The true quotient falls short of 2^33 by about 1.1E-19. A nineteenth decimal would push the
  // coefficient past its maximum, so eighteen remain and the value rounds to a whole number.
  EXPECT_EQ((D(MaxValue) / INT64_MIN).ToString(), "-8589934592.000000000000000000");
  EXPECT_THROW(D("1") / 0, sys::DivideByZeroException);
}

TEST(Decimal, RoundsHalfToEvenToAWholeNumber) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Ties go to the even neighbour on both sides of zero: 100.5 gives 100, 101.5 gives 102 and -2.5
  // gives -2. Anything past the half, such as 0.51, goes up.
  const Case cases[] = {
      {"100.5", "100"}, {"101.5", "102"}, {"0.4", "0"},
      {"0.5", "0"},     {"0.51", "1"},    {"-2.5", "-2"},
      {"-3.5", "-4"},   {"-0.4", "0"},    {"2.4999999999999999999999999999", "2"},
      {"42", "42"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decimal::Round(D(c.in)).ToString(), c.out) << c.in;
  EXPECT_FALSE(Decimal::Round(D("-0.4")).IsNegative());
}

TEST(Decimal, InvariantTextRoundTripsWithItsScale) {
  // Trailing zeros are part of the value's form: -0.0100 is coefficient 100 at scale 4.
  for (const char* text : {"-0.0100", "0", "0.00", "150.00", "79228162514264337593543950335",
                           "-7.9228162514264337593543950335", "0.0000000000000000000000000001"})
    EXPECT_EQ(D(text).ToString(), text);
  Decimal d = D("-0.0100");
  EXPECT_EQ(d.Scale(), 4);
  EXPECT_TRUE(d.IsNegative());
  EXPECT_EQ(D("  +12.50 ").ToString(), "12.50");
  EXPECT_EQ(D(".5").ToString(), "0.5");
  // Leading zeros carry no scale and disappear.
  EXPECT_EQ(D("007").ToString(), "7");
}

TEST(Decimal, ParseRoundsFractionDigitsBeyondTheMaximumScale) {
  // Here 1.5 units of the last place go up to 2, and in the next check 2.5 units go down to 2,
  // both to the even digit.
  EXPECT_EQ(D("0.00000000000000000000000000015").ToString(), "0.0000000000000000000000000002");
  EXPECT_EQ(D("0.00000000000000000000000000025").ToString(), "0.0000000000000000000000000002");
  // The far-off 1 puts this just above a tie, so it rounds up to 3: discarded digits count however
  // far out they are.
  EXPECT_EQ(
      D("0.000000000000000000000000000250000000000000000000000000000000000000000000001").ToString(),
      "0.0000000000000000000000000003");
  EXPECT_EQ(D("1.23456789012345678901234567890").ToString(), "1.2345678901234567890123456789");
}

TEST(Decimal, ParseRejectsText) {
  // Grouping and exponents are refused here, though the Culture parsers for doubles accept both.
  for (const char* text :
       {"", " ", "-", ".", "1.2.3", "1,000", "1e5", "abc", "--1", "12a", "0x10", "1 2"}) {
    EXPECT_THROW(D(text), sys::FormatException) << '"' << text << '"';
    Decimal untouched(5);
    EXPECT_FALSE(Decimal::TryParse(text, untouched));
    EXPECT_EQ(untouched, Decimal(5));
  }
  Decimal d;
  EXPECT_TRUE(Decimal::TryParse("3.25", d));
  EXPECT_EQ(d.ToString(), "3.25");
  // Overflow makes TryParse return false, just as malformed text does.
  EXPECT_FALSE(Decimal::TryParse("79228162514264337593543950336", d));
}

TEST(Decimal, PartsAndConversions) {
  // Three 32-bit parts with every bit set make the largest coefficient.
  Decimal d = Decimal::FromParts(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, true, 0);
  EXPECT_EQ(d.ToString(), std::string("-") + MaxValue);
  EXPECT_EQ(d.Lo(), 0xFFFFFFFFu);
  EXPECT_EQ(d.Hi(), 0xFFFFFFFFu);
  // 29 is one above the largest scale.
  EXPECT_THROW(Decimal::FromParts(1, 0, 0, false, 29), sys::ArgumentOutOfRangeException);
  // The magnitude of this value does not fit a signed 64-bit integer, so it cannot be had by plain
  // negation.
  EXPECT_EQ(Decimal(INT64_MIN).ToString(), "-9223372036854775808");
  // The comparison is exact, so the conversion must land on the same double as the literal.
  EXPECT_EQ(D("72.3").ToDouble(), 72.3);
  EXPECT_EQ(D("-0.1").ToDouble(), -0.1);
  EXPECT_EQ(Decimal().ToString(), "0");
}
