/*
 * Supplies the operation list as a macro that takes another macro, OP, and calls it once per
 * operation with the position, the name, the result kind and then the request values. Each user
 * passes its own OP, so the operation types and the begin/end members come from the same rows and
 * stay in step. A user that keeps the kinds in its expansion, as service_ops does, must have their
 * names in scope. Two value lists stand apart because operations 16 and 24 share one, and 17 and
 * 25 the other.
 */
#pragma once

// The account service contract: its 32 operations in contract order, each with its result kind
// and its request values in order (a value without a name of its own travels as valueN, N its
// position). This table drives the operation types (AccountServiceContract.h), the channel, the
// client and the WSDL; it names records only as text, so it does not depend on their members.
#define FA_OP16_VALUES                                                                        \
  Guid, DateTime, Guid, Guid, Guid, Guid, Guid, Decimal, Decimal, Decimal, Guid, Guid, Bytes, \
      DateTime, Guid, Text, Decimal, Decimal, Text
// Twelve values for operations 17 and 25, so an edit here changes both requests. Operation 22
// writes out its own list: it has one Guid fewer at the front and ends with a Char16 and a Bool.
#define FA_OP17_VALUES \
  Guid, Guid, Guid, Double, Double, Bool, Double, Guid, DateTime, Guid, DateTime, Guid

// The preprocessor splits arguments at commas and knows nothing of angle brackets, so Named<Text,
// "userName"> reaches OP as two arguments. That works because the request values land in
// __VA_ARGS__, which puts the commas back; a result kind must stay free of commas, as it fills one
// named parameter. ServiceOperation01 has no request values, hence the __VA_OPT__ in
// FA_OPERATION_TYPE. Value order matters beyond the wire: AccountReplyLimits reads pageSize at
// index 11 of SearchInvoices and chunkSize at index 3 of GetStatementDocumentChunk, counted from
// 0, with a static_assert on each name.
#define FA_ACCOUNT_SERVICE_OPERATIONS(OP)                                                        \
  OP(0, ServiceOperation00, Many<ServiceOperation00Item>, Bool, Int32, Guid, Bool, Guid, Int32,  \
     Int32, GuidArray)                                                                           \
  OP(1, ServiceOperation01, Text)                                                                \
  OP(2, ServiceOperation02, One<ServiceOperation02Result>, Int32, Int32)                         \
  OP(3, ServiceOperation03, Many<ServiceOperation03Item>, Guid, Text, Bool, Bool)                \
  OP(4, ServiceOperation04, Many<ServiceOperation04Item>, Guid, Int32, GuidArray, DoubleArray)   \
  OP(5, ServiceOperation05, Many<ServiceOperation05Item>, DateTime, Int32, Int32)                \
  OP(6, ServiceOperation06, Many<ServiceOperation06Item>, DateTime, Int32, Int32, Guid, Guid)    \
  OP(7, ServiceOperation07, Many<ServiceOperation06Item>, DateTime, Int32, Int32)                \
  OP(8, ServiceOperation08, Many<ServiceOperation08Item>, Int32, Int32)                          \
  OP(9, ServiceOperation09, Many<ServiceOperation09Item>, Guid)                                  \
  OP(10, ServiceOperation10, Many<ServiceOperation10Item>, Text)                                 \
  OP(11, ServiceOperation11, Many<ServiceOperation11Item>, Int32, Int32)                         \
  OP(12, ServiceOperation12, Many<ServiceOperation12Item>, Int32, Int32, DateTime)               \
  OP(13, ServiceOperation13, Many<ServiceOperation13Item>, Guid)                                 \
  OP(14, ServiceOperation14, Many<ServiceOperation14Item>, DateTime, Int32, Int32)               \
  OP(15, ServiceOperation15, Many<ServiceOperation15Item>, DateTime, Int32, Int32)               \
  OP(16, ServiceOperation16, Int32, FA_OP16_VALUES)                                              \
  OP(17, ServiceOperation17, Int32, FA_OP17_VALUES)                                              \
  OP(18, ServiceOperation18, Int32, Guid, Guid, Decimal, Text, DateTime)                         \
  OP(19, ServiceOperation19, Many<ServiceOperation19Item>, Int32, Int32, Text, Guid, Guid, Guid, \
     Guid, Guid)                                                                                 \
  OP(20, ServiceOperation20, One<ServiceOperation20Result>, Guid)                                \
  OP(21, ServiceOperation21, Int32, Guid, Bool, DateTime, Guid)                                  \
  OP(22, ServiceOperation22, Int32, Guid, Guid, Double, Double, Bool, Double, Guid, DateTime,    \
     Guid, DateTime, Guid, Char16, Bool)                                                         \
  OP(23, ServiceOperation23, Int32, Guid, DateTime, Guid, Guid, Guid, Guid, Guid, Guid, Decimal, \
     Decimal, Decimal, Guid, Text, Decimal, Decimal, Bool, Bool, Bool, DateTime, Guid, Guid,     \
     DateTime, Guid)                                                                             \
  OP(24, ServiceOperation24, Int32, FA_OP16_VALUES)                                              \
  OP(25, ServiceOperation25, Int32, FA_OP17_VALUES)                                              \
  OP(26, Login, One<LoginResult>, Named<Text, "userName">, Named<Text, "password">)              \
  OP(27, GetInvoiceDetail, One<InvoiceDetail>, Named<GuidArray, "invoiceIds">)                   \
  OP(28, SearchInvoices, Many<InvoiceSummary>, Guid, Named<Guid, "accountId">, Text, DateTime,   \
     Int32, Bool, Bool, Bool, Bool, Text, Int32, Named<Int32, "pageSize">,                       \
     Named<Int32, "rowOffset">, Bool, DateTime, DateTime, Bool, Decimal, Decimal, Text, Bool,    \
     Guid)                                                                                       \
  OP(29, GetAccountSummary, Many<AccountSummaryItem>, Guid, Named<Guid, "accountId">,            \
     Named<DateTime, "periodStart">, Named<DateTime, "periodEnd">)                               \
  OP(30, GetStatementDocumentChunk, Many<StatementDocumentChunk>, Named<Guid, "statementId">,    \
     Guid, Named<Int64, "byteOffset">, Named<Int64, "chunkSize">)                                \
  OP(31, GetStatements, Many<StatementRecord>, Named<Guid, "accountId">, Int32, Int32,           \
     Named<DateTime, "startDate">)
