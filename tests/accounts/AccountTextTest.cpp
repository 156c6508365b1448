/*
 * Checks how money and dates become text under several locales, and how an account balance is
 * summed from its buckets. The text tests switch the current culture, which is shared state, and
 * their fixture puts it back afterwards. The balance test builds a record from decimal strings and
 * compares decimals, so formatting plays no part in it.
 */
#include <gtest/gtest.h>

#include "accounts/AccountHomePageController.h"
#include "accounts/AccountText.h"
#include "service/Records.h"
#include "system/Culture.h"

namespace {

sys::Decimal D(const char* text) {
  return sys::Decimal::Parse(text);
}

class AccountTextTest : public ::testing::Test {
 protected:
  // The tests end with de_DE or fr_FR as the current culture; a later test in the same process
  // that expects "$170.00" would then read the amount with a decimal comma.
  void TearDown() override { sys::Culture::SetCurrent("en_US"); }
};

TEST_F(AccountTextTest, MoneyIsInDollarsWhateverTheLocale) {
  struct Case {
    const char* locale;
    const char* amount;
    const char* shown;
  };
  // The locale moves the separators and the dollar sign but converts nothing. Amounts are shown to
  // the cent, so 1234567.891 ends in .89.
  const Case cases[] = {
      {"en_US", "170.00", "$170.00"},
      {"en_US", "-15.5", "-$15.50"},
      {"en_US", "1234567.891", "$1,234,567.89"},
      {"de_DE", "170.00", "170,00\u00a0$"},
      {"fr_FR", "0", "0,00\u00a0$US"},
  };
  for (const auto& c : cases) {
    sys::Culture::SetCurrent(c.locale);
    EXPECT_EQ(AccountText::Money(D(c.amount)), c.shown) << c.locale << " " << c.amount;
  }
}

TEST_F(AccountTextTest, DateIsMonthDayYearWithoutLeadingZerosOrTime) {
  sys::Culture::SetCurrent("de_DE");
  EXPECT_EQ(AccountText::Date(sys::DateTime(2015, 3, 7, 23, 59, 0)), "3/7/2015");
  EXPECT_EQ(AccountText::Date(sys::DateTime(2024, 2, 28)), "2/28/2024");
  EXPECT_EQ(AccountText::Date(sys::DateTime(9999, 12, 31)), "12/31/9999");
}

TEST(AccountBalance, BucketsLessUnappliedCreditsWithoutPrepaid) {
  struct Case {
    const char *future, *current, *oneToThirty, *thirtyToSixty, *sixtyToNinety, *ninetyAndOver,
        *unapplied, *prepaid, *balance;
  };
  // In the first row 100 + 50 + 25 + 0 + 0 + 10 - 15 = 170, and the 40.00 of prepaid credit stays
  // out of it.
  const Case cases[] = {
      {"100.00", "50.00", "25.00", "0", "0", "10.00", "15.00", "40.00", "170.00"},
      // A negative unapplied credit is subtracted as it comes, so it raises the balance.
      {"100.00", "50.00", "25.00", "0", "0", "10.00", "-15.00", "40.00", "200.00"},
      // Exact decimal sums: no binary rounding creeps in.
      {"0.1", "0.2", "0", "0", "0", "0", "0.3", "0", "0.0"},
      {"79228162514264337593543950.335", "0", "0", "0", "0", "0", "0.001", "0",
       "79228162514264337593543950.334"},
  };
  for (const auto& c : cases) {
    AccountSummaryItem item;
    item.Future = D(c.future);
    item.Current = D(c.current);
    item.OneToThirty = D(c.oneToThirty);
    item.ThirtyToSixty = D(c.thirtyToSixty);
    item.SixtyToNinety = D(c.sixtyToNinety);
    item.NinetyAndOver = D(c.ninetyAndOver);
    item.UnappliedCredits = D(c.unapplied);
    item.PrepaidCredits = D(c.prepaid);
    EXPECT_EQ(AccountHomePageController::Balance(item), D(c.balance)) << c.balance;
  }
}

}  // namespace
