/*
 * Feeds literal text to the parser and compares whole row vectors, so a missing, extra or
 * reordered row fails. The key lookups run on rows built by hand and so do not depend on parsing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agronomy/KeyValueTextParser.h"

namespace {

KeyValueRow Row(std::u16string key, std::u16string value) {
  KeyValueRow row;
  row.Key = std::move(key);
  row.Value = std::move(value);
  return row;
}

using Rows = std::vector<KeyValueRow>;

TEST(KeyValueTextParserTest, ReadsOneRowPerLineWithTwoFields) {
  const std::u16string text =
      u"{\n"
      u"  \"station\": \"Ames\",\n"
      u"  \"a\", \"b\", \"c\"\n"
      u"  \"lonely\"\n"
      u"\"updated\": \"10:15\"\n"
      u"}\n";
  // The brace lines hold no quoted field, the "a" line three and the "lonely" line one, so of the
  // six lines the second and the fifth become rows.
  EXPECT_EQ(KeyValueTextParser::Parse(text),
            (Rows{Row(u"station", u"Ames"), Row(u"updated", u"10:15")}));
}

TEST(KeyValueTextParserTest, ALineOpeningWithItsQuoteKeepsIt) {
  EXPECT_EQ(KeyValueTextParser::Parse(u"\"a\": \"1\"\n\"b\": \"2\"\n"),
            (Rows{Row(u"a", u"1"), Row(u"b", u"2")}));
}

TEST(KeyValueTextParserTest, TextWithoutAFinalLineFeedEndsAfterItsLastLine) {
  // The "b" line has no line feed and is dropped.
  EXPECT_EQ(KeyValueTextParser::Parse(u"\"a\": \"1\"\n\"b\": \"2\""), (Rows{Row(u"a", u"1")}));
  EXPECT_EQ(KeyValueTextParser::Parse(u"\"a\": \"1\""), Rows{});
  EXPECT_EQ(KeyValueTextParser::Parse(u""), Rows{});
  EXPECT_EQ(KeyValueTextParser::Parse(u"\n\n"), Rows{});
}

TEST(KeyValueTextParserTest, FindKeysGiveTheFirstMatchingRowOrMinusOne) {
  // FindKey2 gives 2: case counts, so "Updated" at 0 is passed over, and the first duplicate wins.
  const Rows rows{Row(u"Updated", u"x"), Row(u"icon", u"i"), Row(u"updated", u"1"),
                  Row(u"updated", u"2")};
  EXPECT_EQ(KeyValueTextParser::FindKey1(rows), -1);
  EXPECT_EQ(KeyValueTextParser::FindKey2(rows), 2);
  EXPECT_EQ(KeyValueTextParser::FindKey3(rows), 1);
  EXPECT_EQ(KeyValueTextParser::FindKey2(Rows{KeyValueRow{}}), -1);
  // An empty value does not stop a match.
  EXPECT_EQ(KeyValueTextParser::FindKey1(Rows{Row(u"station", u"")}), 0);
}

}  // namespace
