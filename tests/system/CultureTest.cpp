/*
 * Checks how numbers, money and dates turn into text and back under the en_US, de_DE and fr_FR
 * locales. The current culture is shared state: a test sets it first, and the format and parse
 * calls that follow depend on it, while the Invariant calls must not. Tests mostly walk tables of
 * cases, switching locale as they go, and the fixture restores the culture afterwards. Refusals
 * are checked in two forms, as exceptions from the Parse calls and as false from the TryParse
 * calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "system/Culture.h"
#include "system/Exceptions.h"

using sys::Culture;
using sys::Decimal;

namespace {

class CultureTest : public ::testing::Test {
 protected:
  // The chosen culture outlives a test, so it is saved here and put back in TearDown; otherwise a
  // test ending in fr_FR would change what the next one sees.
  void SetUp() override { previous_ = Culture::CurrentName(); }
  void TearDown() override { Culture::SetCurrent(previous_); }

 private:
  std::string previous_;
};

}  // namespace

TEST_F(CultureTest, DoublesPrintWithUpToFifteenSignificantDigits) {
  struct Case {
    double value;
    const char* us;
    const char* de;
  };
  // Fifteen digits hide binary noise: 0.1 + 0.2 is 0.30000000000000004 and prints as 0.3, while
  // 72.3f widened to double is really 72.3000030517578125 and shows it. Exponents begin at 1E+15
  // and at 0.00001, and negative zero loses its sign.
  const Case cases[] = {
      {290, "290", "290"},
      {305.0, "305", "305"},
      {static_cast<double>(72.3f), "72.3000030517578", "72,3000030517578"},
      {-1.5, "-1.5", "-1,5"},
      {0.1 + 0.2, "0.3", "0,3"},
      {123456.789, "123456.789", "123456,789"},
      {0.0001, "0.0001", "0,0001"},
      {0.00001, "1E-05", "1E-05"},
      {1e15, "1E+15", "1E+15"},
      {999999999999999.0, "999999999999999", "999999999999999"},
      {123456789012345678.0, "1.23456789012346E+17", "1,23456789012346E+17"},
      {-0.0, "0", "0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
  };
  for (const auto& c : cases) {
    Culture::SetCurrent("en_US");
    EXPECT_EQ(Culture::FormatDouble(c.value), c.us);
    Culture::SetCurrent("de_DE");
    EXPECT_EQ(Culture::FormatDouble(c.value), c.de);
    // The culture is still de_DE here, so a decimal point in the result shows that the invariant
    // form ignores it.
    EXPECT_EQ(Culture::InvariantFormatDouble(c.value), c.us);
  }
}

TEST_F(CultureTest, IntegersAndDecimalsPrintPlainly) {
  Culture::SetCurrent("de_DE");
  // Integers get no group separators, although money in the same locale does.
  EXPECT_EQ(Culture::FormatInt(-1234567), "-1234567");
  EXPECT_EQ(Culture::FormatInt(INT64_MIN), "-9223372036854775808");
  // The scale of the decimal survives: -1234.50 keeps its last zero.
  EXPECT_EQ(Culture::FormatDecimal(Decimal::Parse("-1234.50")), "-1234,50");
  Culture::SetCurrent("en_US");
  EXPECT_EQ(Culture::FormatDecimal(Decimal::Parse("67.5")), "67.5");
}

TEST_F(CultureTest, MoneyFollowsTheLocale) {
  Culture::SetCurrent("en_US");
  EXPECT_EQ(Culture::FormatMoney(Decimal::Parse("170.00")), "$170.00");
  // One decimal is padded to two, and thousands are grouped.
  EXPECT_EQ(Culture::FormatMoney(Decimal::Parse("1234.5")), "$1,234.50");
  EXPECT_EQ(Culture::FormatMoney(Decimal::Parse("-12.3")), "-$12.30");
  // Rounding half to even, as Decimal::Round does, would give $0.00 here.
  EXPECT_EQ(Culture::FormatMoney(Decimal::Parse("0.005")), "$0.01");  // half a cent goes up
  EXPECT_EQ(Culture::FormatMoney(Decimal::Parse("0.0049")), "$0.00");
  // Exact beyond double precision.
  EXPECT_EQ(Culture::FormatMoney(Decimal::Parse("12345678901234567.89")),
            "$12,345,678,901,234,567.89");
  Culture::SetCurrent("de_DE");
  // The locale decides the separators and where the symbol stands, not the currency: without a
  // code it stays the dollar even in de_DE. A no-break space keeps amount and symbol together.
  EXPECT_EQ(Culture::FormatMoney(Decimal::Parse("170.00")), "170,00\u00A0$");
  EXPECT_EQ(Culture::FormatMoney(Decimal::Parse("1234.5"), "EUR"), "1.234,50\u00A0€");
  // A currency code of two letters is refused.
  EXPECT_THROW(Culture::FormatMoney(Decimal(1), "US"), sys::ArgumentException);
}

TEST_F(CultureTest, ParsesDoublesInTheCurrentLocale) {
  struct Case {
    const char* locale;
    const char* text;
    double value;
  };
  // In " -1.234,5e2 " under de_DE the point is dropped as grouping and the comma is the decimal
  // mark, so -1234.5 times 100 gives -123450. A value too small for a double, such as 1e-400,
  // reads as 0 and is no failure.
  const Case cases[] = {
      {"de_DE", "41,5", 41.5},
      {"de_DE", " -1.234,5e2 ", -123450},
      {"de_DE", "41.5", 415},  // the point groups digits there
      {"en_US", "41.5", 41.5},
      {"en_US", "+1,234.5", 1234.5},
      {"en_US", "\t-3E-2\n", -0.03},
      {"en_US", ".5", 0.5},
      {"en_US", "7.", 7},
      {"en_US", "1e-400", 0},
      {"fr_FR", "1 234,5", 1234.5},  // a typed space for the locale's narrow space
      {"fr_FR", "1\u202F234,5", 1234.5},
      {"en_US", "-87.123456789012345", -87.123456789012345},
  };
  for (const auto& c : cases) {
    Culture::SetCurrent(c.locale);
    // No case expects -1, so a parse that returned true without storing a value would show.
    double value = -1;
    EXPECT_TRUE(Culture::TryParseDouble(c.text, value)) << c.locale << " '" << c.text << "'";
    EXPECT_EQ(value, c.value) << c.locale << " '" << c.text << "'";
  }
}

TEST_F(CultureTest, RejectsTextThatIsNotADouble) {
  Culture::SetCurrent("en_US");
  // A group separator needs digits on both sides, so ",5", "1," and "1,,2" fail. "NaN" is refused
  // although FormatDouble prints it, so that value does not round-trip.
  for (const char* text : {"", "  ", "abc", "1..2", "1.2.3", "--1", "+-1", "1e", "1e+", ",5", "1,",
                           "1,,2", "1 2", "0x10", "12abc", "NaN"}) {
    EXPECT_THROW(Culture::ParseDouble(text), sys::FormatException) << '\'' << text << '\'';
    double untouched = 9;
    EXPECT_FALSE(Culture::TryParseDouble(text, untouched));
    EXPECT_EQ(untouched, 9);
  }
  // Well-formed text that is too large raises a different exception from malformed text.
  EXPECT_THROW(Culture::ParseDouble("1e400"), sys::OverflowException);
  EXPECT_THROW(Culture::ParseDouble("-1e400"), sys::OverflowException);
}

TEST_F(CultureTest, InvariantDoublesReadTheSameUnderEveryLocale) {
  struct Case {
    const char* text;
    double value;  // NAN: refused
  };
  const Case cases[] = {
      {"42.0308", 42.0308},
      {" -93.6319 ", -93.6319},
      {"+1e3", 1000},
      {"2.5E-1", 0.25},
      {"7", 7},
      {"42,0308", NAN},
      {"1,234.5", NAN},
      {"1.234,5", NAN},
      {"1 234", NAN},
      {"", NAN},
      {"NaN", NAN},
      {"0x10", NAN},
  };
  // "42,0308" is a fine number to a German reader, so running the table under de_DE and fr_FR
  // reveals any leak of the current culture into the invariant parser.
  for (const char* locale : {"en_US", "de_DE", "fr_FR"}) {
    Culture::SetCurrent(locale);
    for (const auto& c : cases) {
      double value = -1;
      const bool read = Culture::InvariantTryParseDouble(c.text, value);
      // NAN equals nothing, itself included, so the marker for a refusal has to be tested with
      // isnan.
      EXPECT_EQ(read, !std::isnan(c.value)) << locale << " '" << c.text << "'";
      if (!read) {
        EXPECT_THROW(Culture::InvariantParseDouble(c.text), sys::FormatException) << c.text;
        continue;
      }
      EXPECT_EQ(value, c.value) << locale << " '" << c.text << "'";
      EXPECT_EQ(Culture::InvariantParseDouble(c.text), c.value) << locale << " '" << c.text << "'";
    }
  }
  EXPECT_THROW(Culture::InvariantParseDouble("1e400"), sys::OverflowException);
}

TEST_F(CultureTest, TypedNumbersTakeTheLocaleDecimalSeparatorAndNoGrouping) {
  struct Case {
    const char* locale;
    const char* text;
    double value;  // NAN: refused
  };
  // TryParseDouble reads "41.5" as 415 under de_DE. Here a separator that is not the decimal one
  // is refused instead, so a mistyped 41.5868 cannot silently become 415868. Exponents are still
  // taken: "4e1" is 40.
  const Case cases[] = {
      {"en_US", "41.5868", 41.5868}, {"en_US", " -93.625 ", -93.625},
      {"en_US", "41", 41},           {"en_US", "41,5", NAN},
      {"en_US", "1,234.5", NAN},     {"en_US", "4e1", 40},
      {"de_DE", "41,5868", 41.5868}, {"de_DE", "-93,625", -93.625},
      {"de_DE", "41.5868", NAN},     {"de_DE", "1.234,5", NAN},
      {"fr_FR", "41,5", 41.5},       {"fr_FR", "41.5", NAN},
      {"fr_FR", "1 234,5", NAN},     {"fr_FR", "", NAN},
  };
  for (const auto& c : cases) {
    Culture::SetCurrent(c.locale);
    double value = -1;
    const bool read = Culture::TryParseDoubleWithoutGrouping(c.text, value);
    EXPECT_EQ(read, !std::isnan(c.value)) << c.locale << " '" << c.text << "'";
    if (read) {
      EXPECT_EQ(value, c.value) << c.locale << " '" << c.text << "'";
    }
  }
}

TEST_F(CultureTest, ParsesDecimalsInTheCurrentLocale) {
  Culture::SetCurrent("de_DE");
  EXPECT_EQ(Culture::ParseDecimal("85,5").ToString(), "85.5");
  EXPECT_EQ(Culture::ParseDecimal(" -1.234,50 ").ToString(), "-1234.50");
  // Unlike doubles, decimals take no exponent.
  EXPECT_THROW(Culture::ParseDecimal("1e3"), sys::FormatException);
  EXPECT_THROW(Culture::ParseDecimal("x"), sys::FormatException);
  Culture::SetCurrent("en_US");
  EXPECT_EQ(Culture::ParseDecimal("50").ToString(), "50");
  Decimal d;
  // The digits are valid but exceed the largest Decimal, about 7.9E+28; the Try form reports that
  // as false rather than throwing.
  EXPECT_FALSE(Culture::TryParseDecimal("99999999999999999999999999999999", d));
  EXPECT_TRUE(Culture::TryParseDecimal("1,000.25", d));
  EXPECT_EQ(d.ToString(), "1000.25");
}

TEST_F(CultureTest, ParsesSixteenBitIntegersInTheInvariantForm) {
  Culture::SetCurrent("de_DE");
  struct Case {
    const char* text;
    int16_t value;
  };
  // Both ends of the 16-bit range must pass, and leading zeros do not mean octal.
  for (const Case& c : {Case{"0", 0}, Case{" 1 ", 1}, Case{"+7", 7}, Case{"-32768", -32768},
                        Case{"32767", 32767}, Case{"0007", 7}}) {
    EXPECT_EQ(Culture::InvariantParseInt16(c.text), c.value) << c.text;
  }
  // The last text exceeds even 64 bits and must still count as overflow, not as a format error.
  for (const char* text : {"32768", "-32769", "99999999999999999999"})
    EXPECT_THROW(Culture::InvariantParseInt16(text), sys::OverflowException) << text;
  for (const char* text : {"", "-", "1.0", "1,000", "x1", "1 2"})
    EXPECT_THROW(Culture::InvariantParseInt16(text), sys::FormatException) << text;
}

TEST_F(CultureTest, ShortDatesUseTheLocaleFormWithTheFullYear) {
  // The time of day is there to show that the short form drops it.
  sys::DateTime march7(2015, 3, 7, 18, 30, 0);
  Culture::SetCurrent("en_US");
  EXPECT_EQ(Culture::FormatShortDate(march7), "3/7/2015");
  EXPECT_EQ(Culture::ParseShortDate("3/7/2015"), sys::DateTime(2015, 3, 7));
  EXPECT_EQ(Culture::ParseShortDate(" 12/31/1999 "), sys::DateTime(1999, 12, 31));
  EXPECT_EQ(Culture::ParseShortDate("3/7/15"),
            sys::DateTime(2015, 3, 7));  // two-digit years as people type them
  // The Gregorian rules are carried back before 1582; a switch to the Julian calendar would shift
  // this day.
  EXPECT_EQ(Culture::FormatShortDate(sys::DateTime(1066, 10, 14)),
            "10/14/1066");  // no calendar switch
  EXPECT_EQ(Culture::ParseShortDate("10/14/1066"), sys::DateTime(1066, 10, 14));
  Culture::SetCurrent("de_DE");
  EXPECT_EQ(Culture::FormatShortDate(march7), "07.03.2015");
  EXPECT_EQ(Culture::ParseShortDate("07.03.2015"), sys::DateTime(2015, 3, 7));
  // Parsing accepts day and month without the leading zeros that formatting writes.
  EXPECT_EQ(Culture::ParseShortDate("7.3.2015"), sys::DateTime(2015, 3, 7));
}

TEST_F(CultureTest, RejectsTextThatIsNotAShortDate) {
  Culture::SetCurrent("en_US");
  // "2/30/2015" and "13/1/2015" have the right shape but name no real day; they must fail, not
  // roll over into the next month or year.
  for (const char* text :
       {"", "yesterday", "2/30/2015", "13/1/2015", "3/7/2015 junk", "3-7-2015", "07.03.2015"})
    EXPECT_THROW(Culture::ParseShortDate(text), sys::FormatException) << text;
}
