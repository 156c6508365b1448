#pragma once

// The account service's records by name, in declaration order, and declared (their members are
// in RecordTable.h): a unit that only names records does not depend on their members.

// The table reads as rows, which the formatter would fold.
// clang-format off
#define FA_SERVICE_RECORDS(R) \
  R(ServiceOperation00Item) R(ServiceOperation02Result) R(ServiceOperation03Item) \
  R(ServiceOperation04Item) R(ServiceOperation05Item) R(ServiceOperation06Item) \
  R(ServiceOperation08Item) R(ServiceOperation09Item) R(ServiceOperation10Item) \
  R(ServiceOperation11Item) R(ServiceOperation12Item) R(ServiceOperation13Item) \
  R(ServiceOperation14Item) R(ServiceOperation15Item) R(ServiceOperation19Item) \
  R(ServiceOperation20Result) R(ServiceOperation20PartA) R(ServiceOperation20PartB) \
  R(ServiceOperation20PartC) R(LoginResult) R(LoginAccount) R(LoginResultPartA) \
  R(LoginResultPartB) R(InvoiceDetail) R(InvoiceDetailPartA) R(InvoiceDetailPartB) \
  R(InvoiceLineItem) R(InvoiceSummary) R(AccountSummaryItem) R(StatementDocumentChunk) \
  R(StatementRecord)
// clang-format on

#define FA_DECLARE_RECORD(Name) struct Name;
FA_SERVICE_RECORDS(FA_DECLARE_RECORD)
#undef FA_DECLARE_RECORD
