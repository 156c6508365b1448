#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace fdn {

// A value inside a parsed JSON document (nlohmann-json). Copies are cheap and share the document,
// which is read-only: any thread may read.
class JsonValue {
 public:
  // Deepest nesting of arrays and objects that Parse accepts. Documents come from outside and
  // serialising (ToString) goes down one call per level, so the bound keeps the stack safe.
  static constexpr std::size_t kMaxDepth = 256;

  // A null value.
  JsonValue();
  // Throws sys::FormatException when the text is not JSON or nests deeper than kMaxDepth.
  static JsonValue Parse(std::string_view text);
  // The same, keeping only the first `maxArrayEntries` entries of every array: the others are
  // skipped as they are read, so a document with a huge array takes no more than its kept part.
  static JsonValue Parse(std::string_view text, std::size_t maxArrayEntries);

  // An object's member: sys::InvalidCastException when this is no object,
  // sys::IndexOutOfRangeException when the member is missing.
  JsonValue operator[](std::string_view key) const;
  // An array's entry: sys::InvalidCastException when this is no array,
  // sys::IndexOutOfRangeException past the end.
  JsonValue operator[](std::size_t index) const;
  // Entries of an array or members of an object; 0 for anything else.
  std::size_t Size() const;
  // False when this is no object.
  bool Has(std::string_view key) const;

  bool IsNull() const;
  bool IsObject() const;
  bool IsArray() const;
  bool IsString() const;
  bool IsNumber() const;
  bool IsBool() const;

  // The value serialised as JSON: 72, 72.5, "text" (with quotes), {"a":1}.
  std::string ToString() const;
  // A string's value; sys::InvalidCastException for any other kind.
  std::string AsString() const;
  // A number, or a string holding a number in the invariant format ("72.5");
  // sys::FormatException for a string that holds no number, sys::InvalidCastException otherwise.
  double ToDouble() const;
  // sys::InvalidCastException when this is no boolean.
  bool AsBool() const;

 private:
  JsonValue(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node);

  std::shared_ptr<const nlohmann::json> root_;
  const nlohmann::json* node_ = nullptr;
};

}  // namespace fdn
