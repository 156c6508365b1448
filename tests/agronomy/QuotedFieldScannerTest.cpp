#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agronomy/QuotedFieldScanner.h"

namespace {

using Texts = std::vector<std::u16string>;

TEST(QuotedFieldScannerTest, IndexOfCharFindsFromStartAndNothingAtOrPastTheEnd) {
  const std::u16string text = u"a,b,c";
  EXPECT_EQ(QuotedFieldScanner::IndexOfChar(text, 0, u','), 1);
  EXPECT_EQ(QuotedFieldScanner::IndexOfChar(text, 2, u','), 3);
  EXPECT_EQ(QuotedFieldScanner::IndexOfChar(text, 4, u','), -1);
  EXPECT_EQ(QuotedFieldScanner::IndexOfChar(text, 5, u'c'), -1);
  EXPECT_EQ(QuotedFieldScanner::IndexOfChar(text, 6, u'c'), -1);
}

TEST(QuotedFieldScannerTest, IndexOfAnyCharTakesTheFirstPositionHoldingAnyMember) {
  const std::u16string text = u"key: {value}";
  EXPECT_EQ(QuotedFieldScanner::IndexOfAnyChar(text, 0, u"}{"), 5);
  EXPECT_EQ(QuotedFieldScanner::IndexOfAnyChar(text, 6, u"}{"), 11);
  EXPECT_EQ(QuotedFieldScanner::IndexOfAnyChar(text, 0, u"#"), -1);
  EXPECT_EQ(QuotedFieldScanner::IndexOfAnyChar(text, 13, u"}"), -1);
}

TEST(QuotedFieldScannerTest, IndexOfCharInLineStopsAtTheLineFeed) {
  const std::u16string text = u"ab\n\"c";
  EXPECT_EQ(QuotedFieldScanner::IndexOfCharInLine(text, 0, u'b'), 1);
  EXPECT_EQ(QuotedFieldScanner::IndexOfCharInLine(text, 0, u'"'), -1);
  EXPECT_EQ(QuotedFieldScanner::IndexOfCharInLine(text, 3, u'"'), 3);
  // The line-feed test comes first, so a line feed is never found.
  EXPECT_EQ(QuotedFieldScanner::IndexOfCharInLine(text, 0, u'\n'), -1);
  EXPECT_EQ(QuotedFieldScanner::IndexOfCharInLine(text, 5, u'c'), -1);
}

TEST(QuotedFieldScannerTest, GetLineEndsAtLineFeedOrCarriageReturnOrTheEndOfText) {
  const std::u16string text = u"first\r\nsecond\nlast";
  EXPECT_EQ(QuotedFieldScanner::GetLine(text, 0), u"first");
  EXPECT_EQ(QuotedFieldScanner::GetLine(text, 7), u"second");
  EXPECT_EQ(QuotedFieldScanner::GetLine(text, 5), u"");
  // A last line without a line end is still a line.
  EXPECT_EQ(QuotedFieldScanner::GetLine(text, 14), u"last");
  EXPECT_EQ(QuotedFieldScanner::GetLine(text, 16), u"st");
  EXPECT_EQ(QuotedFieldScanner::GetLine(text, 18), u"");
  EXPECT_EQ(QuotedFieldScanner::GetLine(text, 40), u"");
}

TEST(QuotedFieldScannerTest, GetQuotedFieldsReadsOneLine) {
  struct Case {
    std::u16string text;
    int start;
    Texts fields;
  };
  const Case cases[] = {
      {u"\"high\": \"72\"\n", 0, {u"high", u"72"}},
      {u"  \"a\", \"b\", \"c\"\n\"d\": \"e\"\n", 0, {u"a", u"b", u"c"}},
      // Only the line that starts at start is read.
      {u"  \"a\", \"b\", \"c\"\n\"d\": \"e\"\n", 16, {u"d", u"e"}},
      // The character after a closing quote is passed over: two fields written back to back
      // give only the first.
      {u"\"a\"\"b\"\n", 0, {u"a"}},
      {u"\"a\": \"unclosed\n\"b\"\n", 0, {u"a"}},
      {u"\"\": \"\"\n", 0, {u"", u""}},
      // No line feed ends this line, so it holds no fields.
      {u"\"a\": \"b\"", 0, {}},
      {u"", 0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QuotedFieldScanner::GetQuotedFields(c.text, c.start), c.fields)
        << std::string(c.text.begin(), c.text.end());
}

TEST(QuotedFieldScannerTest, TokenizeSplitsAtEverySeparatorAndKeepsTheLastRun) {
  EXPECT_EQ(QuotedFieldScanner::Tokenize(u"{\"high\": 72,\t\"low\":55}\r\n"),
            (Texts{u"high", u":", u"72", u"low", u":55"}));
  EXPECT_EQ(QuotedFieldScanner::Tokenize(u"a b"), (Texts{u"a", u"b"}));
  EXPECT_EQ(QuotedFieldScanner::Tokenize(u" \t\r\n\"{},"), Texts{});
  EXPECT_EQ(QuotedFieldScanner::Tokenize(u""), Texts{});
}

}  // namespace
