#pragma once

#include <string>

#include "system/DateTime.h"
#include "system/Decimal.h"

// The text forms of amounts and dates on the account screens, in the current locale.
// Thread-safe.
struct AccountText {
  // Amounts are the business's, in US dollars, whatever the device's locale: the locale decides
  // separators and symbol placement only (de_DE shows "170,00 $").
  static constexpr const char* Currency = "USD";
  static constexpr const char* DateSeparator = "/";

  static std::string Money(const sys::Decimal& amount);
  // Month, day and year as plain integers: 7 March 2015 is "3/7/2015". No time of day.
  static std::string Date(const sys::DateTime& date);
};
