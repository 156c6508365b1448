#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/testsupport/HostileServer.h"
#include "pages/WebPage.h"

namespace {

// The width text goes in right after the head start tag, as `<head[^>]*>` finds it: on any page,
// well-formed UTF-8 or not, and in one pass even on a page of `<head` without any `>` (which took
// the regular expression minutes).
TEST(WebPageTest, EndOfHeadTagIsWhereThePatternsMatchEnds) {
  struct Case {
    const char* name;
    std::string page;
    size_t expected;
  };
  std::string repeated;
  for (int i = 0; i < 200000; ++i) repeated += "<head";
  const Case cases[] = {
      {"plain", "<html><head><title>", 12},
      {"attributes and a line break", "<html><head lang=\"en\"\n>x", 23},
      {"header counts as well", "<header class=a>", 16},
      {"first of two", "<head>a<head>", 6},
      {"a false start", "<hea<head>", 10},
      {"two and three bytes before", "caf\xC3\xA9 \xE2\x80\x94 <head>", 16},
      {"Latin-1 and cut-short bytes before", "caf\xE9 \xE2\x80 <head>", 14},
      {"bytes inside the tag", "<head \xF0\x9F\x8C\xE9>x", 11},
      {"no head", "<html><body>", 0},
      {"upper case is another tag", "<HEAD>", 0},
      {"an open tag without an end", "<head lang=en", 0},
      {"empty", "", 0},
      {"a megabyte of open tags without an end", repeated, 0},
      {"the same, closed at the end", repeated + ">", repeated.size() + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WebPage::EndOfHeadTag(c.page), c.expected);
  }
}

// A page's download is refused as it passes its limit, as a failed download is; one at the limit
// comes whole.
TEST(WebPageTest, APagePastItsByteLimitIsAFailedDownload) {
  const std::string atLimit = "<p>" + std::string(WebPage::PageByteLimit - 3, 'x');
  fdn::HostileServer fits(fdn::HostileServer::Mode::Body, atLimit, "text/html");
  fdn::HostileServer heavy(fdn::HostileServer::Mode::Body, atLimit + "x", "text/html");
  EXPECT_EQ(WebPage::Download([&] { return fits.Url("/bids"); }), atLimit);
  EXPECT_EQ(WebPage::Download([&] { return heavy.Url("/bids"); }), std::nullopt);
}

}  // namespace
