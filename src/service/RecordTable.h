/*
 * Describes each record as a macro that calls M(member, kind) once per member, so one list of rows
 * yields both the struct and its wire metadata. Records.h and Records.cpp walk FA_SERVICE_RECORDS
 * and paste each name onto FA_RECORD_, so a record needs an entry in both places, and a name
 * listed without a macro here does not compile. The member's spelling also goes into the metadata
 * as text, so a rename reaches beyond the C++ code. The kind is written behind ::soap::tag::, so
 * it must be a tag of that namespace and contain no bare comma.
 */
#pragma once

#include "service/RecordNames.h"

// The one table of the account service's records (their names and order are in RecordNames.h):
// per record, its members in declaration order with their wire kind (a tag of soap/Tags.h).
// Records.h makes the record classes from it, Records.cpp their wire metadata, and the WSDL
// tool the schema. C++ cannot make named members from a constexpr table, hence the macros.
//
// Members the app never reads keep the simplest kind their storage allows: a 128-bit value is
// a Decimal, a reference is a Text, except where a reference holds one of the member records.

// The table reads as rows, which the formatter would fold.
// clang-format off
#define FA_RECORD_ServiceOperation00Item(M) \
  M(Field01, Bool) M(Field02, Int32) M(Field03, Decimal) M(Field04, DateTime) M(Field05, Text) \
  M(Field06, Bool) M(Field07, Int32) M(Field08, Text) M(Field09, Decimal) M(Field10, Int32) \
  M(Field11, Decimal) M(Field12, DateTime) M(Field13, Decimal) M(Field14, Text) \
  M(Field15, Decimal) M(Field16, Int32) M(Field17, Text) M(Field18, Decimal) \
  M(Field19, Decimal) M(Field20, Decimal) M(Field21, Text) M(Field22, Text)

// ServiceOperation02 returns a single record, not an array. Field17 is the only Int16 in this
// table; widening it would change the schema made from these rows.
#define FA_RECORD_ServiceOperation02Result(M) \
  M(Field01, Text) M(Field02, Text) M(Field03, Bool) M(Field04, Bool) M(Field05, Decimal) \
  M(Field06, Decimal) M(Field07, Decimal) M(Field08, Decimal) M(Field09, Int32) \
  M(Field10, Text) M(Field11, Text) M(Field12, Text) M(Field13, Text) M(Field14, Text) \
  M(Field15, Decimal) M(Field16, Text) M(Field17, Int16) M(Field18, Text) M(Field19, Int32) \
  M(Field20, Text) M(Field21, Text) M(Field22, Int32) M(Field23, Int32) M(Field24, Text) \
  M(Field25, Text) M(Field26, Decimal) M(Field27, Int32) M(Field28, Text)

// 67 members, none of them a date or a nested record. Numbers come in three kinds, Int32, Double
// and Decimal, so check the row before calculating with a field.
#define FA_RECORD_ServiceOperation03Item(M) \
  M(Field01, Bool) M(Field02, Bool) M(Field03, Bool) M(Field04, Text) M(Field05, Decimal) \
  M(Field06, Decimal) M(Field07, Text) M(Field08, Bool) M(Field09, Text) M(Field10, Text) \
  M(Field11, Int32) M(Field12, Int32) M(Field13, Double) M(Field14, Decimal) \
  M(Field15, Double) M(Field16, Bool) M(Field17, Bool) M(Field18, Bool) M(Field19, Text) \
  M(Field20, Text) M(Field21, Text) M(Field22, Text) M(Field23, Text) M(Field24, Text) \
  M(Field25, Text) M(Field26, Text) M(Field27, Text) M(Field28, Text) M(Field29, Int32) \
  M(Field30, Decimal) M(Field31, Bool) M(Field32, Text) M(Field33, Text) M(Field34, Text) \
  M(Field35, Text) M(Field36, Text) M(Field37, Text) M(Field38, Text) M(Field39, Decimal) \
  M(Field40, Decimal) M(Field41, Bool) M(Field42, Decimal) M(Field43, Bool) M(Field44, Bool) \
  M(Field45, Decimal) M(Field46, Text) M(Field47, Bool) M(Field48, Decimal) M(Field49, Int32) \
  M(Field50, Double) M(Field51, Double) M(Field52, Text) M(Field53, Int32) M(Field54, Int32) \
  M(Field55, Bool) M(Field56, Int32) M(Field57, Text) M(Field58, Bool) M(Field59, Int32) \
  M(Field60, Text) M(Field61, Bool) M(Field62, Bool) M(Field63, Bool) M(Field64, Bool) \
  M(Field65, Bool) M(Field66, Text) M(Field67, Bool)

// Under the rule above, a Decimal the app does not read may stand for some other 128-bit value, so
// the kind of Field01 alone does not prove that it is an amount.
#define FA_RECORD_ServiceOperation04Item(M) \
  M(Field01, Decimal) M(Field02, Double)

// The first seven members are texts and start absent, so a reader has to allow for a text the
// reply left out.
#define FA_RECORD_ServiceOperation05Item(M) \
  M(Field01, Text) M(Field02, Text) M(Field03, Text) M(Field04, Text) M(Field05, Text) \
  M(Field06, Text) M(Field07, Text) M(Field08, Bool) M(Field09, Decimal)

// Shared by ServiceOperation06 and ServiceOperation07, whose requests differ by two trailing
// Guids. A change here alters the replies of both.
#define FA_RECORD_ServiceOperation06Item(M) \
  M(Field01, Text) M(Field02, Bool) M(Field03, Text) M(Field04, Text) M(Field05, Text) \
  M(Field06, Text) M(Field07, Text) M(Field08, Text) M(Field09, Text) M(Field10, Bool) \
  M(Field11, Decimal) M(Field12, Text) M(Field13, Text) M(Field14, Bool)

// Field07 and Field09 are Double with the Decimal Field08 between them, so these neighbours cannot
// be handled alike.
#define FA_RECORD_ServiceOperation08Item(M) \
  M(Field01, Text) M(Field02, Text) M(Field03, Text) M(Field04, Text) M(Field05, Text) \
  M(Field06, Text) M(Field07, Double) M(Field08, Decimal) M(Field09, Double) M(Field10, Text) \
  M(Field11, Text) M(Field12, Text) M(Field13, Text) M(Field14, Text)

// The request passes a Guid but no member here has that kind; matching an item against it would
// first need a member changed to Guid.
#define FA_RECORD_ServiceOperation09Item(M) \
  M(Field01, Decimal) M(Field02, Int32) M(Field03, Decimal) M(Field04, Decimal) \
  M(Field05, Text)

#define FA_RECORD_ServiceOperation10Item(M) \
  M(Field01, Text) M(Field02, Bool) M(Field03, Text) M(Field04, Bool) M(Field05, Text) \
  M(Field06, Text) M(Field07, Text) M(Field08, Decimal) M(Field09, Text) M(Field10, Decimal) \
  M(Field11, Bool)

// Only two members, but still a record of its own, because Many holds records and not bare values.
#define FA_RECORD_ServiceOperation11Item(M) \
  M(Field01, Decimal) M(Field02, Text)

// Field12 to Field14 repeat the Double, Decimal, Double run of ServiceOperation08Item, there at
// Field07 to Field09.
#define FA_RECORD_ServiceOperation12Item(M) \
  M(Field01, Text) M(Field02, Text) M(Field03, Text) M(Field04, Text) M(Field05, Bool) \
  M(Field06, Text) M(Field07, Bool) M(Field08, Decimal) M(Field09, Text) M(Field10, Text) \
  M(Field11, Text) M(Field12, Double) M(Field13, Decimal) M(Field14, Double) M(Field15, Text) \
  M(Field16, Bool) M(Field17, Text) M(Field18, Text)

// Field04 and Field10 start at the zero date-time, so a reader must tell that value from a real
// date.
#define FA_RECORD_ServiceOperation13Item(M) \
  M(Field01, Bool) M(Field02, Bool) M(Field03, Bool) M(Field04, DateTime) M(Field05, Bool) \
  M(Field06, Decimal) M(Field07, Int32) M(Field08, Bool) M(Field09, Bool) M(Field10, DateTime) \
  M(Field11, Decimal) M(Field12, Decimal) M(Field13, Decimal) M(Field14, Text) \
  M(Field15, Int32) M(Field16, Decimal) M(Field17, Decimal)

// ServiceOperation14 and ServiceOperation15 take the same request kinds, but their items part at
// Field03, an Int32 here and a Decimal there.
#define FA_RECORD_ServiceOperation14Item(M) \
  M(Field01, DateTime) M(Field02, Decimal) M(Field03, Int32) M(Field04, DateTime) \
  M(Field05, Decimal) M(Field06, Text) M(Field07, Decimal) M(Field08, Bool) M(Field09, Double) \
  M(Field10, Decimal) M(Field11, Decimal) M(Field12, Double) M(Field13, Double) \
  M(Field14, DateTime) M(Field15, Decimal) M(Field16, Decimal) M(Field17, Decimal)

#define FA_RECORD_ServiceOperation15Item(M) \
  M(Field01, DateTime) M(Field02, Decimal) M(Field03, Decimal) M(Field04, Int32) \
  M(Field05, Int32) M(Field06, Bool) M(Field07, DateTime) M(Field08, Decimal) \
  M(Field09, Decimal) M(Field10, Double)

// The first five kinds equal those of ServiceOperation20PartA, then the numbers drift: the first
// DateTime is Field06 here and Field07 there. Do not copy between the two by field number.
#define FA_RECORD_ServiceOperation19Item(M) \
  M(Field01, Decimal) M(Field02, Text) M(Field03, Bool) M(Field04, Text) M(Field05, Decimal) \
  M(Field06, DateTime) M(Field07, Decimal) M(Field08, Text) M(Field09, Decimal) \
  M(Field10, Decimal) M(Field11, Decimal) M(Field12, Bool) M(Field13, Decimal) \
  M(Field14, Decimal) M(Field15, DateTime) M(Field16, Bool) M(Field17, Bool) \
  M(Field18, Decimal) M(Field19, DateTime) M(Field20, Decimal) M(Field21, Decimal) \
  M(Field22, Decimal) M(Field23, Decimal) M(Field24, Text) M(Field25, Decimal) \
  M(Field26, Decimal) M(Field27, DateTime) M(Field28, Decimal) M(Field29, Text) \
  M(Field30, Decimal)

// This record comes before its parts in FA_SERVICE_RECORDS, so its struct is defined while theirs
// are only declared. That works as long as the storage of One and Many does not need the complete
// type.
#define FA_RECORD_ServiceOperation20Result(M) \
  M(Field01, One<ServiceOperation20PartA>) M(Field02, Many<ServiceOperation20PartB>) \
  M(Field03, One<ServiceOperation20PartC>)

// Held as a single record that starts absent, so test Field01 of the parent before reading through
// it.
#define FA_RECORD_ServiceOperation20PartA(M) \
  M(Field01, Decimal) M(Field02, Text) M(Field03, Bool) M(Field04, Text) M(Field05, Decimal) \
  M(Field06, Text) M(Field07, DateTime) M(Field08, Decimal) M(Field09, Text) \
  M(Field10, Decimal) M(Field11, Decimal) M(Field12, Decimal) M(Field13, Bool) \
  M(Field14, Decimal) M(Field15, Decimal) M(Field16, Text) M(Field17, DateTime) \
  M(Field18, Bool) M(Field19, Bool) M(Field20, Decimal) M(Field21, Text) M(Field22, DateTime) \
  M(Field23, Decimal) M(Field24, Decimal) M(Field25, Decimal) M(Field26, Decimal) \
  M(Field27, Decimal) M(Field28, Text) M(Field29, Decimal) M(Field30, Decimal) \
  M(Field31, DateTime) M(Field32, Decimal) M(Field33, Text) M(Field34, Decimal)

// Opens with the same four kinds as ServiceOperation20PartC; Field05 is the first to differ, a
// Decimal here and a Text there.
#define FA_RECORD_ServiceOperation20PartB(M) \
  M(Field01, Decimal) M(Field02, DateTime) M(Field03, Decimal) M(Field04, Text) \
  M(Field05, Decimal)

#define FA_RECORD_ServiceOperation20PartC(M) \
  M(Field01, Decimal) M(Field02, DateTime) M(Field03, Decimal) M(Field04, Text) \
  M(Field05, Text) M(Field06, Bool) M(Field07, Decimal) M(Field08, Text) M(Field09, Decimal) \
  M(Field10, DateTime) M(Field11, Decimal) M(Field12, Int32) M(Field13, Decimal) \
  M(Field14, Decimal) M(Field15, Bool) M(Field16, Decimal) M(Field17, Decimal) \
  M(Field18, Text)

// Named members take a numbered place, so Accounts is the first and Field02 follows it. An absent
// Accounts array differs from an empty one, and a reader has to handle both.
#define FA_RECORD_LoginResult(M) \
  M(Accounts, Many<LoginAccount>) M(Field02, One<LoginResultPartA>) \
  M(Field03, Many<LoginResultPartB>)

// AccountId has the kind that SearchInvoices, GetAccountSummary and GetStatements take for
// accountId, so it can be passed on without conversion.
#define FA_RECORD_LoginAccount(M) \
  M(Field01, Text) M(AccountId, Guid) M(AccountName, Text) M(Field04, Bool) \
  M(Field05, Decimal) M(Field06, Decimal)

#define FA_RECORD_LoginResultPartA(M) \
  M(Field01, Bool) M(Field02, Decimal) M(Field03, Decimal) M(Field04, Decimal)

// Starts with a Bool like LoginResultPartA, but LoginResult holds this one as an array and that
// one as a single record.
#define FA_RECORD_LoginResultPartB(M) \
  M(Field01, Bool) M(Field02, Text) M(Field03, Decimal) M(Field04, Text) M(Field05, Text)

// One InvoiceDetail answers the whole invoiceIds array of GetInvoiceDetail. That operation has no
// limits of its own in AccountReplyLimits, so the general ones apply: up to 2000 records in each
// of Field01 and LineItems, and 4194304 bytes for the reply.
#define FA_RECORD_InvoiceDetail(M) \
  M(Field01, Many<InvoiceDetailPartA>) M(Field02, One<InvoiceDetailPartB>) \
  M(LineItems, Many<InvoiceLineItem>)

// The widest record, with 96 members. Field85 is the only Int64 in this table; storing it in 32
// bits would lose values above 2147483647.
#define FA_RECORD_InvoiceDetailPartA(M) \
  M(Field01, Bool) M(Field02, Decimal) M(Field03, Bool) M(Field04, Decimal) \
  M(Field05, Decimal) M(Field06, Decimal) M(Field07, Decimal) M(Field08, Decimal) \
  M(Field09, Text) M(Field10, Decimal) M(Field11, Text) M(Field12, Text) M(Field13, Text) \
  M(Field14, Text) M(Field15, Text) M(Field16, Text) M(Field17, Text) M(Field18, Bool) \
  M(Field19, Decimal) M(Field20, Text) M(Field21, Bool) M(Field22, DateTime) M(Field23, Bool) \
  M(Field24, Bool) M(Field25, Bool) M(Field26, Decimal) M(Field27, Decimal) M(Field28, Bool) \
  M(Field29, Decimal) M(Field30, Int32) M(Field31, DateTime) M(Field32, Decimal) \
  M(Field33, Int32) M(Field34, Int32) M(Field35, Bool) M(Field36, Decimal) \
  M(Field37, DateTime) M(Field38, Decimal) M(Field39, Text) M(Field40, Decimal) \
  M(Field41, Text) M(Field42, Text) M(Field43, Decimal) M(Field44, Text) M(Field45, Decimal) \
  M(Field46, Text) M(Field47, Text) M(Field48, Text) M(Field49, Text) M(Field50, Text) \
  M(Field51, Text) M(Field52, Text) M(Field53, Text) M(Field54, Text) M(Field55, Text) \
  M(Field56, Text) M(Field57, Text) M(Field58, Decimal) M(Field59, Text) M(Field60, Text) \
  M(Field61, Text) M(Field62, DateTime) M(Field63, Decimal) M(Field64, Bool) \
  M(Field65, Decimal) M(Field66, Bool) M(Field67, Decimal) M(Field68, Decimal) \
  M(Field69, Decimal) M(Field70, Bool) M(Field71, Decimal) M(Field72, DateTime) \
  M(Field73, Bool) M(Field74, Decimal) M(Field75, Decimal) M(Field76, Decimal) \
  M(Field77, Decimal) M(Field78, Decimal) M(Field79, Bool) M(Field80, Decimal) \
  M(Field81, Decimal) M(Field82, Decimal) M(Field83, Text) M(Field84, Text) M(Field85, Int64) \
  M(Field86, Decimal) M(Field87, Text) M(Field88, Decimal) M(Field89, Decimal) \
  M(Field90, Bool) M(Field91, Decimal) M(Field92, Text) M(Field93, Int32) M(Field94, Bool) \
  M(Field95, Decimal) M(Field96, Decimal)

// Field01 and Field02 are the only Float members in this table. Single precision cannot hold each
// whole number above 16777216 (16777217 becomes 16777216), so do not use them for exact sums.
#define FA_RECORD_InvoiceDetailPartB(M) \
  M(Field01, Float) M(Field02, Float) M(Field03, Text) M(Field04, Double) M(Field05, Text) \
  M(Field06, Decimal) M(Field07, Text)

// 53 members per line, with neither a Guid nor a DateTime among them. If the app comes to need a
// 128-bit id from a line, that member's kind has to change from Decimal to Guid here first.
#define FA_RECORD_InvoiceLineItem(M) \
  M(Field01, Text) M(Field02, Decimal) M(Field03, Bool) M(Field04, Bool) M(Field05, Bool) \
  M(Field06, Decimal) M(Field07, Decimal) M(Field08, Decimal) M(Field09, Int32) \
  M(Field10, Decimal) M(Field11, Decimal) M(Field12, Bool) M(Field13, Int32) M(Field14, Text) \
  M(Field15, Decimal) M(Field16, Bool) M(Field17, Decimal) M(Field18, Decimal) \
  M(Field19, Bool) M(Field20, Text) M(Field21, Text) M(Field22, Text) M(Field23, Text) \
  M(Field24, Text) M(Field25, Text) M(Field26, Text) M(Field27, Decimal) M(Field28, Text) \
  M(Field29, Text) M(Field30, Text) M(Field31, Int32) M(Field32, Bool) M(Field33, Decimal) \
  M(Field34, Decimal) M(Field35, Double) M(Field36, Decimal) M(Field37, Int32) \
  M(Field38, Decimal) M(Field39, Decimal) M(Field40, Bool) M(Field41, Int32) M(Field42, Text) \
  M(Field43, Text) M(Field44, Text) M(Field45, Double) M(Field46, Int32) M(Field47, Decimal) \
  M(Field48, Double) M(Field49, Decimal) M(Field50, Decimal) M(Field51, Int32) \
  M(Field52, Int32) M(Field53, Bool)

// The numbering skips 02 and 12 to 15, the places of Balance and of InvoiceDate to Total. Field32
// is the only Char16 in this table. A reply may carry as many of these as the request's pageSize:
// 25 allows 25 records, and a negative size allows none.
#define FA_RECORD_InvoiceSummary(M) \
  M(Field01, Bool) M(Balance, Decimal) M(Field03, Decimal) M(Field04, Text) M(Field05, Text) \
  M(Field06, Text) M(Field07, DateTime) M(Field08, Text) M(Field09, DateTime) \
  M(Field10, Int32) M(Field11, Text) M(InvoiceDate, DateTime) M(InvoiceId, Guid) \
  M(InvoiceNumber, Int32) M(Total, Decimal) M(Field16, Text) M(Field17, Bool) M(Field18, Text) \
  M(Field19, Text) M(Field20, Int32) M(Field21, Decimal) M(Field22, Text) M(Field23, Decimal) \
  M(Field24, Bool) M(Field25, DateTime) M(Field26, Bool) M(Field27, Text) M(Field28, DateTime) \
  M(Field29, Decimal) M(Field30, Bool) M(Field31, Decimal) M(Field32, Char16) M(Field33, Text) \
  M(Field34, Bool)

// The members are not in order of age: NinetyAndOver comes before OneToThirty, and SixtyToNinety
// before ThirtyToSixty. All eight are Decimal, so the compiler would not notice two swapped in a
// positional initializer; set and read them by name.
#define FA_RECORD_AccountSummaryItem(M) \
  M(UnappliedCredits, Decimal) M(Current, Decimal) M(Future, Decimal) \
  M(NinetyAndOver, Decimal) M(OneToThirty, Decimal) M(PrepaidCredits, Decimal) \
  M(SixtyToNinety, Decimal) M(ThirtyToSixty, Decimal)

// ChunkData travels as base64, which sets the reply's size limit. For a chunkSize of 65536 the
// base64 takes (65536 + 2) / 3 * 4 = 87384 bytes, and the limit is twice that plus 65536, or
// 240304 bytes.
#define FA_RECORD_StatementDocumentChunk(M) \
  M(Field01, Bool) M(Field02, DateTime) M(Field03, Text) M(Field04, Text) M(Field05, Text) \
  M(Field06, Decimal) M(Field07, DateTime) M(Field08, Decimal) M(Field09, Int32) \
  M(ChunkData, Bytes) M(Field11, Decimal) M(Field12, Decimal) M(Field13, Decimal) \
  M(Field14, Decimal)

// StatementId has the kind that GetStatementDocumentChunk takes for statementId. StatementDate
// stands between two other dates, Field16 and Field18, so take care to pick the right one.
#define FA_RECORD_StatementRecord(M) \
  M(Field01, Text) M(Field02, Decimal) M(Field03, Text) M(Field04, DateTime) M(Field05, Text) \
  M(Field06, Bool) M(Field07, DateTime) M(Field08, DateTime) M(Amount, Decimal) \
  M(Field10, Bool) M(Field11, Bool) M(Field12, Bool) M(Field13, Decimal) M(Field14, Decimal) \
  M(Field15, Bool) M(Field16, DateTime) M(StatementDate, DateTime) M(Field18, DateTime) \
  M(StatementId, Guid)
// clang-format on
