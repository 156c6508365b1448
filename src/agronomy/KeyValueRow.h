#pragma once

#include <optional>
#include <string>

// One key/value line of a quoted-field text (KeyValueTextParser). A plain value; both texts are
// absent until set.
struct KeyValueRow {
  std::optional<std::u16string> Key;
  std::optional<std::u16string> Value;

  friend bool operator==(const KeyValueRow&, const KeyValueRow&) = default;
};
