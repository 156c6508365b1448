/*
 * Checks that the service's record types start out empty or zero, that the tables describing their
 * members have the expected order and kinds, and that the WSDL kept under docs equals the text
 * AccountServiceWsdl returns. The contract lists one function per record that yields its table,
 * while RecordTypeOf fetches a single table by type. Members are found by position, so the tests
 * pin the order as well as the counts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "service/AccountServiceContract.h"
#include "service/Records.h"

namespace {

TEST(Records, DefaultConstructedRecordsHoldZeroValues) {
  // With no braces here, plain numbers and flags would hold indeterminate values unless the record
  // initializes them itself, so these checks rest on the record's own initializers.
  InvoiceSummary invoice;
  EXPECT_EQ(invoice.InvoiceNumber, 0);
  EXPECT_EQ(invoice.Balance, sys::Decimal(0));
  EXPECT_EQ(invoice.Total, sys::Decimal(0));
  EXPECT_TRUE(invoice.InvoiceId.IsEmpty());
  EXPECT_EQ(invoice.InvoiceDate.Ticks(), 0);
  EXPECT_FALSE(invoice.Field01);
  EXPECT_FALSE(invoice.Field04.has_value());

  AccountSummaryItem summary;
  for (const sys::Decimal* amount :
       {&summary.UnappliedCredits, &summary.Current, &summary.Future, &summary.NinetyAndOver,
        &summary.OneToThirty, &summary.PrepaidCredits, &summary.SixtyToNinety,
        &summary.ThirtyToSixty})
    EXPECT_EQ(*amount, sys::Decimal(0));
}

TEST(Records, AbsentArraysDifferFromEmptyOnes) {
  LoginResult login;
  EXPECT_FALSE(login.Accounts.has_value());
  // emplace() without arguments makes an array that is present but has no elements, the state an
  // absent one must stay distinct from.
  login.Accounts.emplace();
  EXPECT_TRUE(login.Accounts.has_value());
  EXPECT_TRUE(login.Accounts->empty());

  EXPECT_FALSE(InvoiceDetail().LineItems.has_value());
  EXPECT_FALSE(StatementDocumentChunk().ChunkData.has_value());
  EXPECT_EQ(InvoiceDetail().Field02, nullptr);
}

TEST(Records, DecimalMembersKeepValueAndScale) {
  StatementRecord statement;
  // The 29 significant digits are more than a double can hold, so a detour through floating point
  // would change the text.
  statement.Amount = sys::Decimal::Parse("7922816251426433759354395.0335");
  EXPECT_EQ(statement.Amount.ToString(), "7922816251426433759354395.0335");
  // Both trailing zeros must survive: a type that kept the value without its scale would print
  // 170.
  statement.Amount = sys::Decimal::Parse("170.00");
  EXPECT_EQ(statement.Amount.ToString(), "170.00");
}

// Member counts and a few kinds that are easy to get wrong in the table.
TEST(Records, TableHasEveryRecordWithItsMembersInOrder) {
  const std::pair<std::string_view, size_t> expected[] = {
      {"ServiceOperation00Item", 22},
      {"ServiceOperation02Result", 28},
      {"ServiceOperation03Item", 67},
      {"ServiceOperation04Item", 2},
      {"ServiceOperation05Item", 9},
      {"ServiceOperation06Item", 14},
      {"ServiceOperation08Item", 14},
      {"ServiceOperation09Item", 5},
      {"ServiceOperation10Item", 11},
      {"ServiceOperation11Item", 2},
      {"ServiceOperation12Item", 18},
      {"ServiceOperation13Item", 17},
      {"ServiceOperation14Item", 17},
      {"ServiceOperation15Item", 10},
      {"ServiceOperation19Item", 30},
      {"ServiceOperation20Result", 3},
      {"ServiceOperation20PartA", 34},
      {"ServiceOperation20PartB", 5},
      {"ServiceOperation20PartC", 18},
      {"LoginResult", 3},
      {"LoginAccount", 6},
      {"LoginResultPartA", 4},
      {"LoginResultPartB", 5},
      {"InvoiceDetail", 3},
      {"InvoiceDetailPartA", 96},
      {"InvoiceDetailPartB", 7},
      {"InvoiceLineItem", 53},
      {"InvoiceSummary", 34},
      {"AccountSummaryItem", 8},
      {"StatementDocumentChunk", 14},
      {"StatementRecord", 19},
  };
  const auto& types = AccountServiceContract().recordTypes;
  // Fatal, because the loop indexes expected with positions taken from types and would run past
  // its end if types were longer.
  ASSERT_EQ(types.size(), std::size(expected));
  for (size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i]().name, expected[i].first);
    EXPECT_EQ(types[i]().members.size(), expected[i].second) << expected[i].first;
  }

  const auto& summary = soap::RecordTypeOf<AccountSummaryItem>();
  std::vector<std::string_view> names;
  for (const auto& m : summary.members) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"UnappliedCredits", "Current", "Future",
                                                  "NinetyAndOver", "OneToThirty", "PrepaidCredits",
                                                  "SixtyToNinety", "ThirtyToSixty"}));

  // Positions count from 0: members[31] is the thirty-second entry of InvoiceSummary and
  // members[84] the eighty-fifth of InvoiceDetailPartA, matching Field32 and Field85 in the
  // static_asserts below.
  EXPECT_EQ(soap::RecordTypeOf<ServiceOperation02Result>().members[16].kind, soap::Kind::Int16);
  EXPECT_EQ(soap::RecordTypeOf<InvoiceSummary>().members[31].kind, soap::Kind::Char16);
  EXPECT_EQ(soap::RecordTypeOf<InvoiceDetailPartB>().members[0].kind, soap::Kind::Float);
  EXPECT_EQ(soap::RecordTypeOf<InvoiceDetailPartB>().members[1].kind, soap::Kind::Float);
  EXPECT_EQ(soap::RecordTypeOf<InvoiceDetailPartA>().members[84].kind, soap::Kind::Int64);
  static_assert(std::is_same_v<decltype(InvoiceDetailPartA::Field85), int64_t>);
  static_assert(std::is_same_v<decltype(InvoiceSummary::Field32), char16_t>);
}

TEST(Wsdl, CheckedInDocumentMatchesTheTables) {
  std::ifstream in(FIELDAPP_SOURCE_DIR "/docs/AccountService.wsdl", std::ios::binary);
  ASSERT_TRUE(in) << "docs/AccountService.wsdl is missing";
  std::stringstream text;
  text << in.rdbuf();
  // Comparing inside EXPECT_TRUE keeps a failure down to the hint; EXPECT_EQ would also print both
  // documents.
  EXPECT_TRUE(text.str() == AccountServiceWsdl())
      << "docs/AccountService.wsdl is out of date: run account-wsdl docs/AccountService.wsdl";
}

}  // namespace
