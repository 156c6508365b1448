#pragma once

#include <optional>
#include <string>

// The single row of the store's second table: five texts, all absent in a new record.
struct LocalTextRecord {
  std::optional<std::string> Text1;
  std::optional<std::string> Text2;
  std::optional<std::string> PhoneNumber;
  std::optional<std::string> Text4;
  std::optional<std::string> Text5;

  friend bool operator==(const LocalTextRecord&, const LocalTextRecord&) = default;
};
