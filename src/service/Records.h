#pragma once

#include "service/RecordTable.h"
#include "soap/Tags.h"

// The records of the account service: plain data, filled by the SOAP stack while it reads a
// reply and only read afterwards (so safe to read from any thread once published). Every
// member starts at its zero value: absent texts, arrays and records, false, 0, the zero
// date-time, the empty GUID. An absent array (std::nullopt) is not the same as an empty one.

// An array of records as a record member or result: absent, or the records in wire order.
template <class R>
using RecordList = std::optional<std::vector<std::shared_ptr<R>>>;

#define FA_RECORD_MEMBER(Member, Kind) ::soap::tag::Kind::Storage Member{};
#define FA_DEFINE_RECORD(Name)         \
  struct Name {                        \
    FA_RECORD_##Name(FA_RECORD_MEMBER) \
  };
FA_SERVICE_RECORDS(FA_DEFINE_RECORD)
#undef FA_DEFINE_RECORD
#undef FA_RECORD_MEMBER

#define FA_DECLARE_RECORD_TYPE(Name) \
  template <>                        \
  const soap::RecordType& soap::RecordTypeOf<Name>();
FA_SERVICE_RECORDS(FA_DECLARE_RECORD_TYPE)
#undef FA_DECLARE_RECORD_TYPE

// Every record type in declaration order, for the contract description and the WSDL.
extern const soap::RecordType& (*const kServiceRecordTypes[31])();
