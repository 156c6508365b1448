#pragma once

#include <optional>

#include "soap/Value.h"
#include "system/Exceptions.h"

// Kind tags: for each wire kind, the C++ type a record member or request value is stored in and
// the conversions to and from the generic Value. Tables of records and operations are written
// in these tags, so one declaration gives the member type, its wire kind and its (un)wrapping.
namespace soap::tag {

template <class T, Kind K>
struct Scalar {
  using Storage = T;
  static constexpr Kind kind = K;
  static Value ToValue(const T& v) { return Value(v); }
  static T Take(Value&& v) { return v.As<T>(); }
};

using Bool = Scalar<bool, Kind::Bool>;
using Char16 = Scalar<char16_t, Kind::Char16>;
using Int16 = Scalar<int16_t, Kind::Int16>;
using Int32 = Scalar<int32_t, Kind::Int32>;
using Int64 = Scalar<int64_t, Kind::Int64>;
using Float = Scalar<float, Kind::Float>;
using Double = Scalar<double, Kind::Double>;
using DateTime = Scalar<sys::DateTime, Kind::DateTime>;
using Decimal = Scalar<sys::Decimal, Kind::Decimal>;
using Guid = Scalar<sys::Guid, Kind::Guid>;

// A reference kind: absent stays absent (std::nullopt), present travels by value.
template <class T, Kind K>
struct Optional {
  using Storage = std::optional<T>;
  static constexpr Kind kind = K;
  static Value ToValue(const Storage& v) { return v ? Value(*v) : Value(); }
  static Storage Take(Value&& v) {
    if (v.IsAbsent()) return std::nullopt;
    return std::move(v.As<T>());
  }
};

using Text = Optional<std::string, Kind::Text>;
using Bytes = Optional<Value::Bytes, Kind::Bytes>;
using GuidArray = Optional<Value::GuidArray, Kind::GuidArray>;
using DoubleArray = Optional<Value::DoubleArray, Kind::DoubleArray>;

[[noreturn]] void ThrowRecordCast(std::string_view actual, std::string_view wanted);

// A nested record, shared; nullptr when absent.
template <class R>
struct One {
  using Storage = std::shared_ptr<R>;
  using Record = R;
  static constexpr Kind kind = Kind::Record;
  static const RecordType& Type() { return RecordTypeOf<R>(); }
  static Value ToValue(const Storage& v) { return v ? Value(RecordValue{v, &Type()}) : Value(); }
  static Storage Take(Value&& v) {
    if (v.IsAbsent()) return nullptr;
    auto& rec = v.As<RecordValue>();
    if (rec.type != &Type()) ThrowRecordCast(rec.type->name, Type().name);
    return std::static_pointer_cast<R>(rec.object);
  }
};

// A one-dimensional array of exactly the record type R; std::nullopt when absent, which is not
// the same as an empty array.
template <class R>
struct Many {
  using Storage = std::optional<std::vector<std::shared_ptr<R>>>;
  using Record = R;
  static constexpr Kind kind = Kind::RecordArray;
  static const RecordType& Type() { return RecordTypeOf<R>(); }
  static Value ToValue(const Storage& v) {
    if (!v) return Value();
    auto items = std::make_shared<std::vector<std::shared_ptr<void>>>(v->begin(), v->end());
    return Value(RecordArrayValue{std::move(items), &Type()});
  }
  static Storage Take(Value&& v) {
    if (v.IsAbsent()) return std::nullopt;
    auto& array = v.As<RecordArrayValue>();
    if (array.elementType != &Type())
      ThrowRecordCast(std::string(array.elementType->name) + "[]", std::string(Type().name) + "[]");
    std::vector<std::shared_ptr<R>> out;
    out.reserve(array.items->size());
    for (const auto& item : *array.items) out.push_back(std::static_pointer_cast<R>(item));
    return out;
  }
};

template <class R, class Tag, auto Member>
void SetMember(void* record, Value&& value) {
  static_cast<R*>(record)->*Member = Tag::Take(std::move(value));
}

template <class Tag>
constexpr auto RecordTypeFn() {
  if constexpr (requires { typename Tag::Record; })
    return &Tag::Type;
  else
    return static_cast<const RecordType& (*)()>(nullptr);
}

template <class R, class Tag, auto Member>
constexpr MemberInfo MakeMember(std::string_view name) {
  return MemberInfo{name, Tag::kind, RecordTypeFn<Tag>(), &SetMember<R, Tag, Member>};
}

template <class R>
std::shared_ptr<void> CreateRecord() {
  return std::make_shared<R>();
}

}  // namespace soap::tag
