#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "system/DateTime.h"
#include "system/Decimal.h"

namespace sys {

// Locale-aware text for numbers, dates and money over ICU. The current locale starts as ICU's
// default, which comes from the environment (LC_ALL, LANG); SetCurrent changes it for the whole
// process. All members are thread-safe.
class Culture {
 public:
  // An ICU locale name such as "en_US" or "de_DE".
  static void SetCurrent(const std::string& localeName);
  static std::string CurrentName();

  // Up to 15 significant digits with the locale's decimal separator and no grouping; whole
  // numbers without decimals (290), exponent form outside 1e-5..1e15 ("1E+15").
  static std::string FormatDouble(double value);
  static std::string InvariantFormatDouble(double value);
  // Plain digits, no grouping.
  static std::string FormatInt(int64_t value);
  // Keeps the scale, locale decimal separator, no grouping.
  static std::string FormatDecimal(const Decimal& value);
  // Currency text of the locale for the given ISO 4217 currency (en_US: "$170.00").
  static std::string FormatMoney(const Decimal& value, std::string_view currency = "USD");

  // Surrounding white space, a sign, group separators in the whole part, the locale's decimal
  // separator and an exponent are accepted ("41,5" is 41.5 under de_DE). Throws
  // FormatException for other text, OverflowException beyond the double range.
  static double ParseDouble(std::string_view text);
  static bool TryParseDouble(std::string_view text, double& result);
  // What a person types: white space, a sign, digits, the locale's decimal separator and an
  // exponent (FormatDouble writes one for tiny values). No group separators, so "41.5868"
  // under de_DE is refused rather than read as 415868.
  static bool TryParseDoubleWithoutGrouping(std::string_view text, double& result);
  // The invariant form for numbers that cross the app's edge (files, feeds, addresses):
  // surrounding white space, a sign, a decimal point and an exponent; no grouping.
  static double InvariantParseDouble(std::string_view text);
  static bool InvariantTryParseDouble(std::string_view text, double& result);
  // Same text rules without an exponent.
  static Decimal ParseDecimal(std::string_view text);
  static bool TryParseDecimal(std::string_view text, Decimal& result);
  // Invariant: surrounding white space and a sign; OverflowException outside -32768..32767.
  static int16_t InvariantParseInt16(std::string_view text);

  // The locale's short date with the full year (en_US: 3/7/2015; de_DE: 07.03.2015).
  static std::string FormatShortDate(const DateTime& date);
  // Reads that form back as a date at midnight, kind unspecified; throws FormatException.
  static DateTime ParseShortDate(std::string_view text);
};

}  // namespace sys
