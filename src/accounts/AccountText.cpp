/*
 * Formats money and dates for display through Culture, with the fixed currency and date separator
 * that the header declares.
 */
#include "accounts/AccountText.h"

#include "system/Culture.h"

std::string AccountText::Money(const sys::Decimal& amount) {
  return sys::Culture::FormatMoney(amount, Currency);
}

std::string AccountText::Date(const sys::DateTime& date) {
  using sys::Culture;
  return Culture::FormatInt(date.Month()) + DateSeparator + Culture::FormatInt(date.Day()) +
         DateSeparator + Culture::FormatInt(date.Year());
}
