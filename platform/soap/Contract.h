#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

#include "soap/Tags.h"

namespace soap {

// A string literal usable as a template argument (element names in operation tables).
template <std::size_t N>
struct FixedString {
  char data[N]{};
  constexpr FixedString(const char (&text)[N]) { std::copy_n(text, N, data); }
  constexpr std::string_view View() const { return {data, N - 1}; }
};

// A request value with its own element name; unnamed values are called value1, value2, ...
template <class Tag, FixedString Name>
struct Named : Tag {
  static constexpr std::string_view name = Name.View();
};

struct ParamInfo {
  std::string_view name;
  Kind kind;
};

struct ResultInfo {
  Kind kind;
  const RecordType& (*recordType)() = nullptr;
};

struct OperationInfo {
  int position;
  std::string_view name;
  std::span<const ParamInfo> params;
  ResultInfo result;
};

// A service contract as the stack needs it to write requests, read replies and describe itself:
// operations in contract order and every record type that can appear in a reply.
struct ContractDescription {
  std::string_view name;
  std::string_view ns;
  std::span<const OperationInfo> operations;
  std::span<const RecordType& (*const)()> recordTypes;

  // nullptr when the contract has no operation of that name.
  const OperationInfo* Find(std::string_view operation) const;
  // The SOAPAction of an operation: namespace, contract name and operation name.
  std::string Action(const OperationInfo& operation) const;
};

namespace detail {

inline constexpr std::string_view kValueNames[] = {
    "value1",  "value2",  "value3",  "value4",  "value5",  "value6",  "value7",  "value8",
    "value9",  "value10", "value11", "value12", "value13", "value14", "value15", "value16",
    "value17", "value18", "value19", "value20", "value21", "value22", "value23", "value24",
};

template <class P, std::size_t I>
constexpr std::string_view ParamName() {
  if constexpr (requires { P::name; })
    return P::name;
  else
    return kValueNames[I];
}

}  // namespace detail

// One operation of a contract, from its row in the operation table: position, name, result kind
// tag and request value tags in order. Gives the typed request tuple, the descriptor the stack
// reads, and the conversions between typed values and the generic value array.
template <int Pos, FixedString Name, class ResultTag, class... Params>
struct OperationDef {
  static constexpr int position = Pos;
  static constexpr std::string_view name = Name.View();
  static constexpr std::size_t arity = sizeof...(Params);
  using ResultTagType = ResultTag;
  using Result = typename ResultTag::Storage;
  using Request = std::tuple<typename Params::Storage...>;

  static_assert(arity <= std::size(detail::kValueNames));

  static constexpr std::array<ParamInfo, arity> params =
      []<std::size_t... I>(std::index_sequence<I...>) {
    using List = std::tuple<Params...>;
    return std::array<ParamInfo, arity>{
        ParamInfo{detail::ParamName<std::tuple_element_t<I, List>, I>(),
                  std::tuple_element_t<I, List>::kind}...};
  }
  (std::index_sequence_for<Params...>{});

  static constexpr OperationInfo info{Pos, Name.View(), params,
                                      ResultInfo{ResultTag::kind, tag::RecordTypeFn<ResultTag>()}};

  // Texts and arrays go in as they are (absent stays absent), every value kind as a tagged copy.
  static ValueArray ToValues(const Request& request) {
    return std::apply([](const auto&... v) { return ValueArray{Params::ToValue(v)...}; }, request);
  }

  // By position: an element of another kind is sys::InvalidCastException, too few elements
  // sys::IndexOutOfRangeException.
  static Request FromValues(const ValueArray* values) {
    if constexpr (arity == 0) {
      return Request{};
    } else {
      if (!values || values->size() < arity) throw sys::IndexOutOfRangeException();
      return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return Request{Params::Take(Value((*values)[I]))...};
      }
      (std::index_sequence_for<Params...>{});
    }
  }

  // Absent gives an absent record, array or text; an Int32 result must be a tagged Int32.
  static Result ResultFrom(Value&& value) { return ResultTag::Take(std::move(value)); }
};

}  // namespace soap
