/*
 * Walks a text line by line, lets QuotedFieldScanner pull out each line's quoted fields and keeps
 * the pairs as rows, which the key searches then scan in order.
 */
#include "agronomy/KeyValueTextParser.h"

#include "agronomy/QuotedFieldScanner.h"

std::vector<KeyValueRow> KeyValueTextParser::Parse(std::u16string_view text) {
  std::vector<KeyValueRow> rows;
  std::int32_t pos = 0;
  while (static_cast<std::size_t>(pos) < text.size()) {
    auto fields = QuotedFieldScanner::GetQuotedFields(text, pos);
    // The line "icon": "rain", gives a row; a line with an unquoted number or an opening brace as
    // its value has one field and is skipped.
    if (fields.size() == 2) {
      KeyValueRow row;
      row.Key = std::move(fields[0]);
      row.Value = std::move(fields[1]);
      rows.push_back(std::move(row));
    }
    const std::int32_t lf = QuotedFieldScanner::IndexOfChar(text, pos, QuotedFieldScanner::Lf);
    if (lf == -1) break;
    // The next line from its first character on: a line may open with its key's quote.
    pos = lf + 1;
  }
  return rows;
}

std::int32_t KeyValueTextParser::FindKey1(const std::vector<KeyValueRow>& rows) {
  return FindKey(rows, Key1);
}

std::int32_t KeyValueTextParser::FindKey2(const std::vector<KeyValueRow>& rows) {
  return FindKey(rows, Key2);
}

std::int32_t KeyValueTextParser::FindKey3(const std::vector<KeyValueRow>& rows) {
  return FindKey(rows, Key3);
}

std::int32_t KeyValueTextParser::FindKey(const std::vector<KeyValueRow>& rows,
                                         std::u16string_view key) {
  // The first of duplicate keys wins; callers must test for -1 before indexing.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Key && *rows[i].Key == key) return static_cast<std::int32_t>(i);
  return -1;
}
