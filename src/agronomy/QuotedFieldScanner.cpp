/*
 * Searches UTF-16 text by position and cuts lines, quoted fields and tokens out of it. The
 * searches share one bounds check and report -1 for no match, which the cutting methods turn into
 * an end of text or an empty result.
 */
#include "agronomy/QuotedFieldScanner.h"

namespace {

// The colon is not a separator, so "a":1 splits into a and :1.
constexpr std::u16string_view kTokenSeparators = u"\t\n\r \"{},";

bool StartsPastEnd(std::u16string_view text, std::int32_t start) {
  // The sign is tested first because a negative start would become a huge value in the cast. A
  // start equal to the size passes and finds nothing.
  return start < 0 || static_cast<std::size_t>(start) > text.size();
}

}  // namespace

std::int32_t QuotedFieldScanner::IndexOfChar(std::u16string_view text, std::int32_t start,
                                             char16_t c) {
  return IndexOfAnyChar(text, start, std::u16string_view(&c, 1));
}

std::int32_t QuotedFieldScanner::IndexOfAnyChar(std::u16string_view text, std::int32_t start,
                                                std::u16string_view set) {
  if (StartsPastEnd(text, start)) return -1;
  const auto at = text.find_first_of(set, static_cast<std::size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<std::int32_t>(at);
}

std::int32_t QuotedFieldScanner::IndexOfCharInLine(std::u16string_view text, std::int32_t start,
                                                   char16_t c) {
  if (StartsPastEnd(text, start)) return -1;
  for (auto i = static_cast<std::size_t>(start); i < text.size(); ++i) {
    // Tested before the match, so the search cannot run into the next line.
    if (text[i] == Lf) return -1;
    if (text[i] == c) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::u16string QuotedFieldScanner::GetLine(std::u16string_view text, std::int32_t start) {
  if (StartsPastEnd(text, start)) return {};
  // Stopping at either character keeps the CR of a CR LF ending out of the line.
  const std::int32_t end = IndexOfAnyChar(text, start, u"\n\r");
  const std::size_t stop = end == -1 ? text.size() : static_cast<std::size_t>(end);
  return std::u16string(text.substr(static_cast<std::size_t>(start), stop - start));
}

std::vector<std::u16string> QuotedFieldScanner::GetQuotedFields(std::u16string_view text,
                                                                std::int32_t start) {
  std::vector<std::u16string> fields;
  // Without a line feed this is -1 and the loop adds nothing.
  const std::int32_t lineEnd = IndexOfChar(text, start, Lf);
  for (std::int32_t i = start; i < lineEnd; ++i) {
    const std::int32_t open = IndexOfCharInLine(text, i, Quote);
    if (open == -1) continue;
    const std::int32_t close = IndexOfCharInLine(text, open + 1, Quote);
    if (close == -1) continue;
    // In "icon": "rain", the quotes at 0 and 5 give the four characters from 1, and the search
    // resumes at 7. Two adjacent quotes give an empty field, which still counts.
    fields.emplace_back(text.substr(open + 1, close - open - 1));
    // The character after the closing quote (a colon or comma) is passed over by the loop.
    i = close + 1;
  }
  return fields;
}

std::vector<std::u16string> QuotedFieldScanner::Tokenize(std::u16string_view text) {
  std::vector<std::u16string> tokens;
  std::u16string token;
  for (char16_t c : text) {
    if (kTokenSeparators.find(c) == std::u16string_view::npos) {
      token.push_back(c);
      continue;
    }
    if (!token.empty()) tokens.push_back(std::move(token));
    // A moved-from string has unspecified content, so it is cleared before the next run.
    token.clear();
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}
