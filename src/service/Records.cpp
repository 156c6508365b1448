/*
 * Defines, for each record, the function that returns its wire metadata, and lists those functions
 * in record order. The list's size of 31 is written by hand: one more record fails to compile, one
 * fewer leaves a null entry at the end.
 */
#include "service/Records.h"

// Relies on the Self alias of the enclosing function; the trailing comma separates the array
// elements.
#define FA_MEMBER_INFO(Member, Kind) \
  ::soap::tag::MakeMember<Self, ::soap::tag::Kind, &Self::Member>(#Member),

// Both constants are static, so the returned reference and its view of kMembers stay valid.
#define FA_DEFINE_RECORD_TYPE(Name)                                                           \
  template <>                                                                                 \
  const soap::RecordType& soap::RecordTypeOf<Name>() {                                        \
    using Self = Name;                                                                        \
    static constexpr soap::MemberInfo kMembers[] = {FA_RECORD_##Name(FA_MEMBER_INFO)};        \
    static constexpr soap::RecordType kType{#Name, kMembers, &soap::tag::CreateRecord<Name>}; \
    return kType;                                                                             \
  }
FA_SERVICE_RECORDS(FA_DEFINE_RECORD_TYPE)
#undef FA_DEFINE_RECORD_TYPE
#undef FA_MEMBER_INFO

#define FA_RECORD_TYPE_FN(Name) &soap::RecordTypeOf<Name>,
const soap::RecordType& (*const kServiceRecordTypes[31])() = {
    FA_SERVICE_RECORDS(FA_RECORD_TYPE_FN)};
#undef FA_RECORD_TYPE_FN
