/*
 * Checks matching, groups, replacement and error kinds of the regex wrapper. Positions count
 * UTF-16 units from the start of the whole text, even when the search starts further on.
 */
#include <gtest/gtest.h>

#include "system/Exceptions.h"
#include "system/Regex.h"

using sys::Regex;

TEST(Regex, MatchReportsIndexAndLengthInUtf16Units) {
  Regex re("<body[^>]*>");
  // "é" is one UTF-16 unit but two UTF-8 bytes; "😀" is two units and four bytes.
  auto m = re.Match("é😀<html><body class=\"x\">text");
  ASSERT_TRUE(m.success);
  // One unit for "é", two for the emoji and six for "<html>" make 9.
  EXPECT_EQ(m.index, 9);
  EXPECT_EQ(m.length, 16);
  EXPECT_EQ(m.value, "<body class=\"x\">");
}

TEST(Regex, NoMatchIsTheEmptyMatch) {
  auto m = Regex("<body>").Match("<html></html>");
  EXPECT_FALSE(m.success);
  EXPECT_EQ(m.index, 0);
  EXPECT_EQ(m.length, 0);
  EXPECT_EQ(m.value, "");
  EXPECT_FALSE(Regex("a").IsMatch(""));
  EXPECT_TRUE(Regex("^$").IsMatch(""));
}

TEST(Regex, GroupsAndStartPosition) {
  Regex re("(\\d+)(x)?-(\\w+)");
  // Position 6 is the "c" of "12-cd", so the first candidate is already passed; the group index 9
  // still counts from the text's start.
  auto m = re.Match("ab 12-cd 34x-ef", 6);
  ASSERT_TRUE(m.success);
  EXPECT_EQ(m.value, "34x-ef");
  ASSERT_EQ(m.groups.size(), 4u);
  EXPECT_EQ(m.groups[1].value, "34");
  EXPECT_EQ(m.groups[1].index, 9);
  EXPECT_TRUE(m.groups[2].success);

  auto first = re.Match("ab 12-cd");
  ASSERT_TRUE(first.success);
  // An optional group that took no part stays in the list, marked unsuccessful, so later groups
  // keep their numbers.
  EXPECT_FALSE(first.groups[2].success);
  // The text has 3 units, so 4 lies past its end.
  EXPECT_THROW(re.Match("abc", 4), sys::ArgumentOutOfRangeException);
  EXPECT_THROW(re.Match("abc", -1), sys::ArgumentOutOfRangeException);
}

TEST(Regex, ReplaceAllMatches) {
  EXPECT_EQ(Regex("\\s+").Replace("Des  Moines IA", "+"), "Des+Moines+IA");
  EXPECT_EQ(Regex("(\\w+)@(\\w+)").Replace("a@b c@d", "$2@$1"), "b@a d@c");
  EXPECT_EQ(Regex("x").Replace("none", "y"), "none");
  EXPECT_THROW(Regex("x").Replace("x", "$9"), sys::ArgumentException);
}

TEST(Regex, BadPatternIsAnArgumentFailure) {
  EXPECT_THROW(Regex("(unclosed"), sys::ArgumentException);
  EXPECT_THROW(Regex("[a-"), sys::ArgumentException);
}
