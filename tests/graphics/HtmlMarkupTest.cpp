#include <gtest/gtest.h>

#include <string>

#include "graphics/HtmlMarkup.h"
#include "graphics/TextRenderer.h"

namespace {

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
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
    auto bounded = gfx::BoundMarkup(page, {.maxBytes = 1 << 20, .maxElements = 100, .maxDepth = 5});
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
  EXPECT_NE(bounded.html.find("<div> deep</div>"), std::string::npos);
  EXPECT_NE(bounded.html.find(Repeat("</div>", 49) + "<p>after</p></body>"), std::string::npos);
  EXPECT_EQ(bounded.html.find(Repeat("</div>", 50)), std::string::npos);
}

TEST(HtmlMarkupTest, ListsNestedInListItemsCountBothLevels) {
  // Each item closes the one before it in its own list, so a long flat list never nests...
  const std::string flat = "<ul>" + Repeat("<li>item", 500) + "</ul>";
  EXPECT_EQ(gfx::BoundMarkup(flat, {.maxDepth = 8}).html, flat);
  // ...while a list in an item sits two levels inside the list around it.
  auto nested = gfx::BoundMarkup(Repeat("<ul><li>x", 1000) + "end", {.maxDepth = 8});
  EXPECT_TRUE(nested.flattened);
  EXPECT_EQ(DepthOf(nested.html, "ul"), 4u);
  EXPECT_EQ(Count(nested.html, "x"), 1000u);
  EXPECT_NE(nested.html.find("end"), std::string::npos);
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

TEST(HtmlMarkupTest, TablesPastTheTableDepthLoseTheirPartsKeepingTheirText) {
  std::string closed, open;
  for (int level = 1; level <= 20; ++level) {
    closed += "<table><tr><td>L" + std::to_string(level) + "</td><td>";
    open += "<table><tr><td>L" + std::to_string(level) + "<td>";
  }
  closed += "deep" + Repeat("</td></tr></table>", 20) + "<p>after</p>";
  open += "deep";
  for (const auto& page : {closed, open}) {
    auto bounded = gfx::BoundMarkup(page);
    SCOPED_TRACE(bounded.html);
    EXPECT_TRUE(bounded.flattened);
    EXPECT_FALSE(bounded.cut);
    EXPECT_EQ(DepthOf(bounded.html, "table"), gfx::MarkupLimits{}.maxTableDepth);
    // No row or cell is left outside its table, and every level's words stay apart.
    EXPECT_EQ(Count(bounded.html, "<tr>"), 3u);
    EXPECT_EQ(Count(bounded.html, "<td>"), 6u);
    for (int level = 1; level <= 20; ++level) {
      const char after = level <= 3 ? '<' : ' ';  // kept tables' cells end; the others' words part
      // Built step by step: GCC 12 at -O3 misreads the concatenation as an overlapping copy.
      std::string word = std::to_string(level);
      word.insert(word.begin(), 'L');
      word += after;
      EXPECT_NE(bounded.html.find(word), std::string::npos) << level;
    }
    EXPECT_NE(bounded.html.find("deep"), std::string::npos);
  }
  // The kept tables still close before what follows them.
  EXPECT_NE(gfx::BoundMarkup(closed).html.find(Repeat("</td></tr></table>", 3) + "<p>after</p>"),
            std::string::npos);

  // Side by side, tables are not nested: a page of many small tables keeps them all.
  const std::string many = Repeat("<table><tr><td>x</td></tr></table>", 50);
  EXPECT_EQ(gfx::BoundMarkup(many).html, many);
}

TEST(HtmlMarkupTest, UnclosedFormattingTagsAreCappedKeepingTheirText) {
  const gfx::MarkupLimits limits;
  std::string page;
  for (int i = 0; i < 500; ++i)
    page += "<font size=" + std::to_string(i % 7) + "><b><i>w" + std::to_string(i) + " ";
  page += Repeat("<p>para", 100);
  auto bounded = gfx::BoundMarkup(page);
  EXPECT_TRUE(bounded.flattened);
  EXPECT_LE(Count(bounded.html, "<font") + Count(bounded.html, "<b>") + Count(bounded.html, "<i>"),
            limits.maxOpenFormatting);
  EXPECT_NE(bounded.html.find("w499 "), std::string::npos);
  EXPECT_NE(bounded.html.find("<p>para"), std::string::npos);

  // Stray end tags make no room for more: the parser keeps the open ones all the same.
  auto stray = gfx::BoundMarkup(Repeat("</b><i>x", 500));
  EXPECT_LE(Count(stray.html, "<i>"), limits.maxOpenFormatting);
  // Nor does a cell outside any table, which the parser ignores.
  auto strayCells = gfx::BoundMarkup(Repeat("<td><i>x</td>", 500));
  EXPECT_LE(Count(strayCells.html, "<i>"), limits.maxOpenFormatting);

  // Closed as they open, or left open in table cells (whose end forgets them, as the parser
  // does), any number of them are kept.
  for (const std::string& kept :
       {Repeat("<b>bold</b> <a href=x>link</a> ", 200),
        "<table>" + Repeat("<tr><td><font size=2><b>Corn</td><td><font size=2>4.52</td>", 30) +
            "</table>"}) {
    EXPECT_EQ(gfx::BoundMarkup(kept).html, kept);
  }
}

TEST(HtmlMarkupTest, CellSpansAreClampedAsHtmlClampsThem) {
  struct Case {
    std::string cell;
    std::string bounded;  // the same when empty
  };
  const Case cases[] = {
      {"<td colspan=2147483647>", "<td colspan=1000>"},
      {"<td colspan=\"10000000\">", "<td colspan=\"1000\">"},
      {"<TH COLSPAN=' 99999999999999999999 px'>", "<TH COLSPAN='1000'>"},
      {"<td rowspan=4294967296 colspan=1001>", "<td rowspan=65534 colspan=1000>"},
      {"<td colspan=1000 rowspan=65534>", ""},
      {"<td colspan=2>", ""},
      {"<td colspan=' 3 '>", ""},
      {"<td colspan=0 rowspan=0>", ""},
      {"<td colspan=-7 rowspan=x>", ""},
      {"<td colspan>", ""},
      // A character reference could spell any number.
      {"<td colspan=\"&#57;&#57;&#57;&#57;&#57;&#57;\">", "<td colspan=\"1\">"},
      // The value is read where the parser reads it: a quote after a tab opens a value, and the
      // span after it is an attribute of the cell.
      {"<td x=\t\">\" colspan=99999999>", "<td x=\t\">\" colspan=1000>"},
      {"<td title=\"colspan=99999999\">", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const auto bounded = gfx::BoundMarkup("<table><tr>" + c.cell + "x</table>");
    EXPECT_EQ(bounded.html, "<table><tr>" + (c.bounded.empty() ? c.cell : c.bounded) + "x</table>");
  }
  // Nothing but a table's cell has spans in HTML, but the layout engine reads them from any
  // element its style makes a cell: elsewhere they are taken as 1.
  const Case elsewhere[] = {
      {"<td colspan=99999999>x", "<td colspan=1>x"},
      {"<table><tr><td><p colspan=99999999>x</table>", "<table><tr><td><p colspan=1>x</table>"},
      {"<b colspan=4000000 rowspan=' 9'>x", "<b colspan=1 rowspan='1'>x"},
      {"<svg><td colspan=2>x", "<svg><td colspan=1>x"},
      {"<div colspan=1 rowspan=0>x", ""},
  };
  for (const auto& c : elsewhere) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(gfx::BoundMarkup(c.cell).html, c.bounded.empty() ? c.cell : c.bounded);
  }
}

TEST(HtmlMarkupTest, TablesTakingTooManyGridSlotsAreCut) {
  const gfx::MarkupLimits limits{.maxTableSlots = 10000};
  // Every row is as wide as the widest: one wide header makes every row below it cost as much.
  struct Case {
    const char* name;
    std::string page;
    size_t wordsKept;  // of the cells below the header
  };
  const Case cases[] = {
      {"a wide header over many rows",
       "<table><tr><th colspan=1000>Bids" + Repeat("<tr><td>Corn<td>4.52", 100) + "</table>", 9},
      {"wide cells in every row, rows implied", "<table>" + Repeat("<td colspan=2000>x</tr>", 50),
       10},
      {"two tables side by side share the slots",
       Repeat("<table>" + Repeat("<tr><td colspan=500>x", 15) + "</table>", 2), 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bounded = gfx::BoundMarkup(c.page, limits);
    EXPECT_TRUE(bounded.cut);
    EXPECT_EQ(Count(bounded.html, "x") + Count(bounded.html, "Corn"), c.wordsKept);
  }
  // Tables within the slots are kept whole; each table counts its own rows and columns.
  const std::string fits = Repeat(
      "<table><tr><th colspan=1000>Bids" + Repeat("<tr><td>Corn<td>4.52", 4) + "</table>", 2);
  const auto bounded = gfx::BoundMarkup(fits, limits);
  EXPECT_FALSE(bounded.cut);
  EXPECT_EQ(bounded.html, fits);

  // Elements made table parts by their style, or by their tag inside SVG, count as a grid of
  // (3n)^2 slots whatever their tag: 33 fit in 10,000.
  const auto styled = gfx::BoundMarkup(Repeat("<b style='display:table-cell'>x</b>", 50), limits);
  EXPECT_TRUE(styled.cut);
  EXPECT_EQ(Count(styled.html, "x"), 33u);
  EXPECT_EQ(Count(gfx::BoundMarkup("<svg>" + Repeat("<tr><td>x", 30), limits).html, "x"), 16u);
  // Rules that make table parts count the elements they may match, and are dropped past it.
  const std::string bs = Repeat("<b>x</b>", 40);
  const auto rules =
      gfx::BoundMarkup("<style>b{display:table-row}i{color:red}</style>" + bs, limits);
  EXPECT_TRUE(rules.flattened);
  EXPECT_EQ(rules.html, "<style>{display:table-row}i{color:red}</style>" + bs);
  const std::string fewer = "<style>b{display:table-row}</style>" + Repeat("<b>x</b>", 30);
  EXPECT_EQ(gfx::BoundMarkup(fewer, limits).html, fewer);
}

// Every selector is tried on every element before the layout: a selector of many descendant
// combinators over deep nesting is dropped by what matching it would cost here.
TEST(HtmlMarkupTest, StyleRulesCostingTooMuchToMatchAreDropped) {
  std::string selector = "p";
  for (int i = 0; i < 20; ++i) selector += " *";
  const std::string divs = Repeat("<div>", 31) + "Corn";
  auto costly = gfx::BoundMarkup("<style>td{color:red}\n" + selector + "{}\nth{}</style>" + divs);
  EXPECT_TRUE(costly.flattened);
  EXPECT_EQ(costly.html, "<style>td{color:red}\n{}\nth{}</style>" + divs);
  // A style element inside SVG is read with its character references decoded.
  std::string spelled = "p";
  for (int i = 0; i < 20; ++i) spelled += "&#32;*";
  EXPECT_EQ(gfx::BoundMarkup("<svg><style>" + spelled + "{}</style></svg>" + divs).html,
            "<svg><style></style></svg>" + divs);

  // The same selector over a shallow page of a few elements costs little and stays, and so
  // do a real page's rules over a deep one.
  const std::string shallow = "<style>" + selector + "{}</style><p>Corn</p>";
  EXPECT_EQ(gfx::BoundMarkup(shallow).html, shallow);
  const std::string real =
      "<STYLE type=text/css>table.bids tr td { padding: 4px } td, th { color: #555 }</style>" +
      divs;
  EXPECT_EQ(gfx::BoundMarkup(real).html, real);
  EXPECT_FALSE(gfx::BoundMarkup(real).flattened);
}

}  // namespace
