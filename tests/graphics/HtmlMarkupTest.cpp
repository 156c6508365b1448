#include <gtest/gtest.h>

#include <string>

#include "graphics/HtmlMarkup.h"

namespace {

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The deepest nesting of the tags that nest, read back from the bounded markup.
size_t DepthOf(const std::string& html, const std::string& tag) {
  size_t depth = 0, deepest = 0;
  for (size_t i = html.find('<'); i != std::string::npos; i = html.find('<', i + 1)) {
    if (html.compare(i + 1, tag.size() + 1, tag + ">") == 0) deepest = std::max(deepest, ++depth);
    if (html.compare(i + 1, tag.size() + 2, "/" + tag + ">") == 0 && depth > 0) --depth;
  }
  return deepest;
}

TEST(HtmlMarkupTest, WellFormedPagesPassUnchanged) {
  const std::string pages[] = {
      "<!DOCTYPE html><html><head><title>Cash bids</title><style>td > b { color: red }</style>"
      "</head><body><table><tr><td>Corn<td>4.52<tr><td>Wheat<td>5.87</table>"
      "<p>one<p>two<ul><li>a<li>b</ul><br><img src=x alt='a > b'><!-- <div> --></body></html>",
      "<script>if (a < b && c > d) document.write('<div><div><div>');</script><div>x</div>",
      "a < b and c > d, no tags at all",
  };
  for (const auto& page : pages) {
    auto bounded = gfx::BoundMarkup(page, {.maxBytes = 1 << 20, .maxElements = 100, .maxDepth = 3});
    EXPECT_EQ(bounded.html, page);
    EXPECT_FALSE(bounded.cut);
    EXPECT_FALSE(bounded.flattened);
  }
}

TEST(HtmlMarkupTest, DeepNestingIsFlattenedKeepingTheTextAndTheShape) {
  const size_t levels = 100000;
  const std::string page = "<body>top" + Repeat("<div>", levels) + "deep" +
                           Repeat("</div>", levels) + "<p>after</p></body>";
  auto bounded = gfx::BoundMarkup(page, {.maxBytes = 1 << 22, .maxElements = 1000, .maxDepth = 50});
  EXPECT_TRUE(bounded.flattened);
  EXPECT_FALSE(bounded.cut);
  // body plus 49 divs: the end tags of the dropped divs went with them, so every kept div is
  // still closed before "after".
  EXPECT_EQ(DepthOf(bounded.html, "div"), 49u);
  EXPECT_NE(bounded.html.find("top"), std::string::npos);
  EXPECT_NE(bounded.html.find("<div>deep</div>"), std::string::npos);
  EXPECT_NE(bounded.html.find(Repeat("</div>", 49) + "<p>after</p></body>"), std::string::npos);
  EXPECT_EQ(bounded.html.find(Repeat("</div>", 50)), std::string::npos);
}

TEST(HtmlMarkupTest, LongPagesAreCutAtACharacterOrAnElement) {
  // "é" is two bytes: a cut between them would leave half a character.
  auto bytes = gfx::BoundMarkup("<p>" + Repeat("\xC3\xA9", 10), {.maxBytes = 8});
  EXPECT_TRUE(bytes.cut);
  EXPECT_EQ(bytes.html, "<p>\xC3\xA9\xC3\xA9");

  auto elements =
      gfx::BoundMarkup(Repeat("<tr><td>x</td></tr>", 10), {.maxBytes = 1000, .maxElements = 5});
  EXPECT_TRUE(elements.cut);
  EXPECT_EQ(elements.html, "<tr><td>x</td></tr><tr><td>x</td></tr><tr>");

  // A raw-text element never closed runs to the end, as the parser reads it.
  auto open = gfx::BoundMarkup("<p>a<style>p { color: red } <div>");
  EXPECT_EQ(open.html, "<p>a<style>p { color: red } <div>");
  EXPECT_FALSE(open.cut);
}

}  // namespace
