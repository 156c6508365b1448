#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A record kept beside the text-line parsers; nothing creates or reads it. The two 64-bit values
// hold integers.
struct UnreferencedRecord {
  std::optional<std::string> Text;
  std::int64_t Value2 = 0;
  std::int64_t Value3 = 0;
  std::int32_t Integer4 = 0;
  double Number5 = 0;
  double Number6 = 0;
};
