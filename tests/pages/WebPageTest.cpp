#include <gtest/gtest.h>

#include <string>

#include "pages/WebPage.h"
#include "system/Regex.h"

namespace {

// The width text goes in at the byte where the regular expression's match ends, so the two must
// count characters alike, also on pages that are not well-formed UTF-8.
TEST(WebPageTest, ByteOffsetAgreesWithTheRegularExpressionsCount) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"ascii", "<html><head>"},
      {"two and three bytes", "caf\xC3\xA9 \xE2\x80\x94 <head>"},
      {"beyond the basic plane", "\xF0\x9F\x8C\xBD<head>"},
      {"Latin-1 byte", "caf\xE9 <head>"},
      {"Latin-1 bytes in a row", "\xE9\xE8\xE0\xFC<head>"},
      {"cut-short sequence", "\xE2\x80 <head>"},
      {"cut-short four bytes", "\xF0\x9F\x8C<head>"},
      {"lone continuation", "\x80\xBF<head>"},
      {"overlong", "\xC0\xAF\xE0\x80\xAF<head>"},
      {"surrogate", "\xED\xA0\x80<head>"},
      {"past the last character", "\xF4\x90\x80\x80<head>"},
  };
  const sys::Regex head("<head>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const sys::Match match = head.Match(c.text);
    ASSERT_TRUE(match.success);
    EXPECT_EQ(WebPage::Utf8Offset(c.text, match.index), c.text.find("<head>"));
    EXPECT_EQ(WebPage::Utf8Offset(c.text, match.index + match.length), c.text.size());
  }
  EXPECT_EQ(WebPage::Utf8Offset("ab", 0), 0u);
  EXPECT_EQ(WebPage::Utf8Offset("ab", 7), 2u);
  EXPECT_EQ(WebPage::Utf8Offset("a\xE2", 5), 2u);  // a sequence cut off by the end
}

}  // namespace
