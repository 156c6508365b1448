#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "system/DateTime.h"
#include "system/Decimal.h"
#include "system/Guid.h"

namespace soap {

// What a value on the wire can be. Records and arrays of records carry their record type.
enum class Kind : uint8_t {
  Bool,
  Char16,
  Int16,
  Int32,
  Int64,
  Float,
  Double,
  DateTime,
  Decimal,
  Guid,
  Text,
  Bytes,
  GuidArray,
  DoubleArray,
  Record,
  RecordArray,
};

std::string_view KindName(Kind kind);

class Value;
struct RecordType;

// One member of a record type: its element name, kind and how to store a decoded value into a
// record object. The setter unwraps with the kind check of Value.
struct MemberInfo {
  std::string_view name;
  Kind kind;
  // For Record and RecordArray members: the member's record type (a function, since record
  // types refer to each other in any order).
  const RecordType& (*recordType)() = nullptr;
  void (*set)(void* record, Value&& value) = nullptr;
};

// A record type as the stack sees it: name, members in declaration order and a factory for a
// new, zero-valued object. Defined once per record by the record table of the service.
struct RecordType {
  std::string_view name;
  std::span<const MemberInfo> members;
  std::shared_ptr<void> (*create)() = nullptr;
};

// Specialised for each record class by its table.
template <class R>
const RecordType& RecordTypeOf();

struct RecordValue {
  std::shared_ptr<void> object;
  const RecordType* type = nullptr;
};

struct RecordArrayValue {
  std::shared_ptr<const std::vector<std::shared_ptr<void>>> items;
  const RecordType* elementType = nullptr;
};

// The generic value the client, its channel and the stack pass around: absent, a text, a byte
// array, a GUID or double array, a record, an array of records, or a tagged copy of a value of
// a value kind. Unwrapping checks the kind: asking for another kind throws
// sys::InvalidCastException. Cheap to move; records and record arrays are shared, not copied.
class Value {
 public:
  using Bytes = std::vector<uint8_t>;
  using GuidArray = std::vector<sys::Guid>;
  using DoubleArray = std::vector<double>;

  Value() = default;
  explicit Value(bool v) : v_(v) {}
  explicit Value(char16_t v) : v_(v) {}
  explicit Value(int16_t v) : v_(v) {}
  explicit Value(int32_t v) : v_(v) {}
  explicit Value(int64_t v) : v_(v) {}
  explicit Value(float v) : v_(v) {}
  explicit Value(double v) : v_(v) {}
  explicit Value(sys::DateTime v) : v_(v) {}
  explicit Value(sys::Decimal v) : v_(v) {}
  explicit Value(sys::Guid v) : v_(v) {}
  explicit Value(std::string v) : v_(std::move(v)) {}
  explicit Value(Bytes v) : v_(std::move(v)) {}
  explicit Value(GuidArray v) : v_(std::move(v)) {}
  explicit Value(DoubleArray v) : v_(std::move(v)) {}
  explicit Value(RecordValue v) : v_(std::move(v)) {}
  explicit Value(RecordArrayValue v) : v_(std::move(v)) {}

  bool IsAbsent() const { return std::holds_alternative<std::monostate>(v_); }
  // Kind of a present value; meaningless for an absent one.
  Kind GetKind() const;
  // "absent", "Int32", "record InvoiceSummary", ... for messages and tests.
  std::string Describe() const;

  // Unwrap as T; throws sys::InvalidCastException for an absent value or another kind.
  template <class T>
  const T& As() const {
    if (const T* p = std::get_if<T>(&v_)) return *p;
    ThrowCast(Describe(), KindName(KindOf<T>()));
  }
  template <class T>
  T& As() {
    if (T* p = std::get_if<T>(&v_)) return *p;
    ThrowCast(Describe(), KindName(KindOf<T>()));
  }
  template <class T>
  bool Holds() const {
    return std::holds_alternative<T>(v_);
  }

 private:
  using Storage = std::variant<std::monostate, bool, char16_t, int16_t, int32_t, int64_t, float,
                               double, sys::DateTime, sys::Decimal, sys::Guid, std::string, Bytes,
                               GuidArray, DoubleArray, RecordValue, RecordArrayValue>;

  template <class T>
  static constexpr Kind KindOf() {
    // Variant index 0 is "absent", so kinds follow in declaration order.
    return static_cast<Kind>(IndexOf<T>() - 1);
  }
  template <class T, std::size_t I = 0>
  static constexpr std::size_t IndexOf() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Storage>, T>)
      return I;
    else
      return IndexOf<T, I + 1>();
  }
  [[noreturn]] static void ThrowCast(const std::string& actual, std::string_view wanted);

  Storage v_;
};

using ValueArray = std::vector<Value>;

}  // namespace soap
