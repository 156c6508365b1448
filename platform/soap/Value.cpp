/*
 * Names the kind a value holds and turns a failed unwrap into an exception that tells both what
 * was held and what was asked for.
 */
#include "soap/Value.h"

#include "soap/Tags.h"
#include "system/Exceptions.h"

namespace soap {

std::string_view KindName(Kind kind) {
  // Indexed by the enum's number, so the names must stay in the declaration order of Kind.
  static constexpr std::string_view kNames[] = {
      "Bool",    "Char16", "Int16", "Int32", "Int64",     "Float",       "Double", "DateTime",
      "Decimal", "Guid",   "Text",  "Bytes", "GuidArray", "DoubleArray", "Record", "RecordArray",
  };
  return kNames[static_cast<size_t>(kind)];
}

Kind Value::GetKind() const {
  // Index 0 is the absent state, so a bool at index 1 gives 0, which is Kind::Bool.
  return static_cast<Kind>(v_.index() - 1);
}

std::string Value::Describe() const {
  if (IsAbsent()) return "absent";
  if (auto* r = std::get_if<RecordValue>(&v_)) return "record " + std::string(r->type->name);
  if (auto* a = std::get_if<RecordArrayValue>(&v_))
    return "array of " + std::string(a->elementType->name);
  return std::string(KindName(GetKind()));
}

void Value::ThrowCast(const std::string& actual, std::string_view wanted) {
  throw sys::InvalidCastException("Cannot use a value of kind " + actual + " as " +
                                  std::string(wanted) + ".");
}

void tag::ThrowRecordCast(std::string_view actual, std::string_view wanted) {
  throw sys::InvalidCastException("Cannot use a value of type " + std::string(actual) + " as " +
                                  std::string(wanted) + ".");
}

}  // namespace soap
