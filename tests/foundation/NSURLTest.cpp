/*
 * Pins how URL text is parsed, percent-encoded and split into parts. A table of accepted texts
 * runs through one parameterised test that compares the parts, a loop runs texts that must give no
 * URL, and the last test covers the fragment and the second factory function.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/NSURL.h"

namespace {

struct UrlCase {
  const char* text;
  const char* absolute;
  const char* scheme;
  const char* host;
  std::optional<int> port;
  const char* path;
  // Optional, so that no query differs from an empty one; a missing host or path is an empty
  // string instead.
  std::optional<std::string> query;
};

class NSURLValid : public testing::TestWithParam<UrlCase> {};

TEST_P(NSURLValid, ParsesAndEncodesWhatAUrlMayNotHold) {
  const UrlCase& c = GetParam();
  auto url = NSURL::URLWithString(c.text);
  // Ends the row on a null URL, as the lines below dereference it.
  ASSERT_NE(url, nullptr) << c.text;
  EXPECT_EQ(url->absoluteString(), c.absolute);
  EXPECT_EQ(url->scheme(), c.scheme);
  EXPECT_EQ(url->host(), c.host);
  EXPECT_EQ(url->port(), c.port);
  EXPECT_EQ(url->path(), c.path);
  EXPECT_EQ(url->query(), c.query);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NSURLValid,
    testing::Values(
        UrlCase{"http://h/bids?loc=North Fork", "http://h/bids?loc=North%20Fork", "http", "h",
                std::nullopt, "/bids", "loc=North%20Fork"},
        UrlCase{"HTTPS://Example.com:8443/a b/c", "https://Example.com:8443/a%20b/c", "https",
                "Example.com", 8443, "/a%20b/c", std::nullopt},
        // Existing escapes are kept; a lone '%' and non-ASCII bytes are encoded.
        UrlCase{"http://h/x%20y?p=100%&q=\xC3\xA9", "http://h/x%20y?p=100%25&q=%C3%A9", "http", "h",
                std::nullopt, "/x%20y", "p=100%25&q=%C3%A9"},
        UrlCase{"http://h", "http://h", "http", "h", std::nullopt, "", std::nullopt},
        UrlCase{"http://[::1]:80/p", "http://[::1]:80/p", "http", "[::1]", 80, "/p", std::nullopt},
        UrlCase{"  http://h/p  ", "http://h/p", "http", "h", std::nullopt, "/p", std::nullopt},
        UrlCase{"tel:(555) 123-4567", "tel:(555)%20123-4567", "tel", "", std::nullopt,
                "(555)%20123-4567", std::nullopt}));

TEST(NSURL, TextThatIsNotAUrlGivesNoUrl) {
  // A space is encoded in a path or query but refused in a scheme or host, and 99999 is past the
  // highest port, 65535.
  for (const char* text :
       {"", "   ", "not a url", "www.example.com/path", "://h/p", "1http://h/", "ht tp://h/",
        "http://exa mple.com/", "http://h:99999/", "http://h:80x/", "http://[::1/", "http:///p",
        "http:", "https:h/p", "http://a:b:c/", "tel:"}) {
    EXPECT_EQ(NSURL::URLWithString(text), nullptr) << '"' << text << '"';
  }
}

TEST(NSURL, FragmentIsSplitOffAndInitWithStringIsTheSame) {
  // The query must stop at the '#', and the fragment's space is encoded like the others.
  auto url = NSURL::initWithString("http://h/p?q=1#top part");
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->query(), "q=1");
  EXPECT_EQ(url->fragment(), "top%20part");
  EXPECT_EQ(url->absoluteString(), "http://h/p?q=1#top%20part");
}

}  // namespace
