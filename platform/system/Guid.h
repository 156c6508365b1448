#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

// A 128-bit identifier. Bytes are kept in the order of the written form
// (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx). The all-zero value is the empty GUID.
class Guid {
 public:
  using Bytes = std::array<uint8_t, 16>;

  Guid() = default;
  explicit Guid(const Bytes& bytes) : bytes_(bytes) {}

  static Guid Empty() { return Guid(); }
  // Random (version 4) GUID from the system's secure random source.
  static Guid NewGuid();
  // 8-4-4-4-12 hex digits, either case, optionally in braces, surrounding white space
  // allowed. Throws FormatException for anything else.
  static Guid Parse(std::string_view text);
  static bool TryParse(std::string_view text, Guid& result);

  // Lower-case 8-4-4-4-12.
  std::string ToString() const;
  bool IsEmpty() const { return *this == Guid(); }
  const Bytes& ToBytes() const { return bytes_; }

  friend bool operator==(const Guid&, const Guid&) = default;
  friend std::strong_ordering operator<=>(const Guid&, const Guid&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace sys
