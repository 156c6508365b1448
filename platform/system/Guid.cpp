/*
 * Creates, reads and writes 128-bit identifiers in their 36-character hex form. Parse is TryParse
 * plus an exception. TryParse and ToString both walk the bytes in written order, so a parsed value
 * prints back as the same text in lower case.
 */
#include "system/Guid.h"

#include <random>

#include "system/Exceptions.h"

namespace sys {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";
// Where the dashes stand in the 36-character form.
constexpr bool IsDashPosition(size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

Guid Guid::NewGuid() {
  std::random_device source;  // the kernel's random source, not a seeded generator
  Bytes bytes;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t r = source();
    for (size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<uint8_t>(r >> (8 * j));
  }
  // Keeps the low four random bits: 0xB7 becomes 0x47, so the third group starts with 4.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Keeps the low six bits: 0xF1 becomes 0xB1.
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Guid(bytes);
}

bool Guid::TryParse(std::string_view text, Guid& result) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // 38 is the 36 characters plus two braces; a lone brace fails the length check below.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return false;
  Bytes bytes;
  size_t nibble = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsDashPosition(i)) {
      if (text[i] != '-') return false;
      continue;
    }
    int v = HexValue(text[i]);
    if (v < 0) return false;
    // The high digit comes first and assigns the whole byte, so bytes needs no initial value: '4'
    // then 'f' gives 0x40, then 0x4F.
    if (nibble % 2 == 0)
      bytes[nibble / 2] = static_cast<uint8_t>(v << 4);
    else
      bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | v);
    ++nibble;
  }
  // Written only on success, so a failed parse leaves the caller's value alone.
  result = Guid(bytes);
  return true;
}

Guid Guid::Parse(std::string_view text) {
  Guid result;
  if (!TryParse(text, result))
    throw FormatException(
        "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
  return result;
}

std::string Guid::ToString() const {
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(HexDigits[bytes_[i] >> 4]);
    text.push_back(HexDigits[bytes_[i] & 0x0F]);
  }
  return text;
}

}  // namespace sys
