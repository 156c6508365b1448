#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agronomy/KeyValueRow.h"

// Reads a text whose lines hold double-quoted fields (an indented key/value document) into rows,
// and finds rows by three fixed keys. Static and stateless; any thread.
class KeyValueTextParser {
 public:
  static constexpr std::u16string_view Key1 = u"station";
  static constexpr std::u16string_view Key2 = u"updated";
  // The same text as the icon key of the weather documents (WeatherDataService::IconKey).
  static constexpr std::u16string_view Key3 = u"icon";

  // One row per line holding exactly two quoted fields (key, value), in line order. Each line is
  // scanned from its first character; a last line without a line feed holds no fields.
  static std::vector<KeyValueRow> Parse(std::u16string_view text);

  // The position of the first row whose key equals the key text exactly, or -1.
  static std::int32_t FindKey1(const std::vector<KeyValueRow>& rows);
  static std::int32_t FindKey2(const std::vector<KeyValueRow>& rows);
  static std::int32_t FindKey3(const std::vector<KeyValueRow>& rows);

 private:
  static std::int32_t FindKey(const std::vector<KeyValueRow>& rows, std::u16string_view key);
};
