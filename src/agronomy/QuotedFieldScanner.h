#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Character and line scanning over 16-bit text: positions and lengths count UTF-16 units, the
// first at 0. Every operation is static and stateless, so any thread may call. A start position
// at or past the end is allowed; a negative one is not (it gives -1 or nothing). A search that
// finds nothing gives -1, and there is nothing to return gives the empty text or list.
class QuotedFieldScanner {
 public:
  static constexpr char16_t Lf = u'\n';
  static constexpr char16_t Cr = u'\r';
  static constexpr char16_t Quote = u'"';

  // The first position at or after start holding c, or -1.
  static std::int32_t IndexOfChar(std::u16string_view text, std::int32_t start, char16_t c);
  // The first position at or after start holding any member of set, or -1.
  static std::int32_t IndexOfAnyChar(std::u16string_view text, std::int32_t start,
                                     std::u16string_view set);
  // As IndexOfChar, but a line feed ends the search first (so searching for LF gives -1).
  static std::int32_t IndexOfCharInLine(std::u16string_view text, std::int32_t start, char16_t c);
  // The characters from start up to the first LF or CR; a last line that the end of text ends is
  // returned as it stands.
  static std::u16string GetLine(std::u16string_view text, std::int32_t start);
  // The double-quoted fields of the line that starts at start (no escapes; a quote without a
  // partner on its line gives no field). A line that no LF ends gives no fields.
  static std::vector<std::u16string> GetQuotedFields(std::u16string_view text, std::int32_t start);
  // Maximal runs of characters other than TAB, LF, CR, space, '"', '{', '}' and ','; a run that
  // the end of text ends is a token too.
  static std::vector<std::u16string> Tokenize(std::u16string_view text);
};
