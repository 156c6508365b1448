#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/HtmlStyles.h"

namespace {

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A page of 100 elements, 30 deep, with at most 100 siblings.
const gfx::PageShape kShape{100, 30, 100};

TEST(HtmlStylesTest, SelectorWorkCountsTheAncestorsAndSiblingsTried) {
  struct Case {
    const char* selector;
    std::uint64_t work;
  };
  const Case cases[] = {
      {"td", 1},
      {"  p.note  ", 1},
      {"td > b", 2},                        // one parent to try
      {"h1 + p", 2},                        // one sibling
      {"ul li", 2 * (1 + 30)},              // any of 30 ancestors
      {"a ~ b", 2 * 101},                   // any of 100 siblings
      {"ul  >  li", 2},                     // a run of spaces around '>' is one child combinator
      {"table tr td", 3 * (1 + 30 + 435)},  // chains of up to two of 30 ancestors
      // Brackets and parentheses hold no combinators; one left open holds the rest.
      {"a[title='x y z']", 1},
      {"li:not(.a .b)", 1},
      {"a [b c d e", 2 * (1 + 30)},
      // The engine takes a trailing combinator for a compound, and the space before it for a
      // descendant combinator.
      {"a >", 2 * (1 + 30)},
      // An empty selector is none.
      {"  ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(gfx::SelectorWork(c.selector, kShape), c.work);
  }
  // Each further descendant combinator multiplies the work by about depth / k until it passes
  // any budget; it never overflows.
  std::uint64_t previous = 1;
  for (size_t k = 1; k <= 40; ++k) {
    const auto work = gfx::SelectorWork(std::string("p").append(Repeat(" *", k)), kShape);
    EXPECT_GE(work, previous);
    previous = work;
  }
  EXPECT_GT(gfx::SelectorWork(std::string("p").append(Repeat(" *", 15)), kShape),
            std::uint64_t{1} << 30);
  EXPECT_GT(gfx::SelectorWork(Repeat("a ~ ", 40) + "b", kShape), std::uint64_t{1} << 60);
}

TEST(HtmlStylesTest, RulesPastTheBudgetAreDroppedKeepingTheRest) {
  struct Case {
    const char* name;
    std::string sheet;
    std::string bounded;
    bool dropped;
  };
  const std::string costly = std::string("p").append(Repeat(" *", 12));
  const Case cases[] = {
      {"cheap rules pass as they are", "td, th { padding: 4px }\np.note { color: #555 }",
       "td, th { padding: 4px }\np.note { color: #555 }", false},
      {"comments go", "/* bids */td{x:1}/**/ th /* a */{y:2}", "td{x:1} th {y:2}", false},
      {"an open comment runs to the end", "td{x:1} /* th{y:2}", "td{x:1} ", false},
      {"no comment is left behind", "a{}//**/*b{}", "a{}*b{}", false},
      {"a costly rule loses its selectors, not its block",
       std::string("td{x:1}\n").append(costly).append(" { color: red }\nth{y:2}"),
       "td{x:1}\n{ color: red }\nth{y:2}", true},
      {"a list goes whole", std::string("td, ").append(costly).append("{z:3} th{}"), "{z:3} th{}",
       true},
      {"in @media too", std::string("@media screen { td{} ").append(costly).append("{} th{} } p{}"),
       "@media screen { td{} {} th{} } p{}", true},
      {"a '}' among cheap selectors stays", "a } b {x} td{}", "a } b {x} td{}", false},
      {"one among costly ones takes the sheet",
       std::string("td{} ").append(costly).append(" } th {x} td{}"), "", true},
      // Inside SVG the parser decodes a style element's character references before the engine
      // reads it: they can spell combinators.
      {"references spelling combinators",
       std::string("td{} p").append(Repeat("&#32;*&#x20;*&Tab;*&gt;*&plus;*", 3)).append("{}"), "",
       true},
      {"other references stay", "a[title=\"&amp;&nbsp;&#233;\"] , b &gt; i{}",
       "a[title=\"&amp;&nbsp;&#233;\"] , b &gt; i{}", false},
      {"@media nested too deep goes", Repeat("@media a{", 6) + "td{}" + Repeat("}", 6) + "p{}",
       Repeat("@media a{", 4) + Repeat("}", 4) + "p{}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t budget = 1'000'000;
    bool dropped = false;
    EXPECT_EQ(gfx::BoundStyleSheet(c.sheet, kShape, budget, dropped), c.bounded);
    EXPECT_EQ(dropped, c.dropped);
  }
}

TEST(HtmlStylesTest, TheBudgetIsSharedAndSpent) {
  // Each "ul li" costs 31 * 2 steps on each of the 100 elements: 6,200.
  const std::string rule = "ul li{}";
  std::uint64_t budget = 6200 * 10;
  bool dropped = false;
  EXPECT_EQ(gfx::BoundStyleSheet(Repeat(rule, 6), kShape, budget, dropped), Repeat(rule, 6));
  EXPECT_FALSE(dropped);
  EXPECT_EQ(budget, 6200u * 4);
  // The next sheet gets what is left: four more, and the rest lose their selectors.
  EXPECT_EQ(gfx::BoundStyleSheet(Repeat(rule, 6), kShape, budget, dropped),
            Repeat(rule, 4) + "{}{}");
  EXPECT_TRUE(dropped);
  EXPECT_EQ(budget, 0u);
}

TEST(HtmlStylesTest, TheShapeIsTheParsersTree) {
  // html, head, body and p; the words and spaces of a text are siblings to the engine.
  const auto small = gfx::ShapeOf("<p>Corn 4.52</p>");
  EXPECT_EQ(small.elements, 4u);
  EXPECT_EQ(small.depth, 3u);
  EXPECT_EQ(small.siblings, 9u);
  // Elements the markup closes by opening a sibling stay open when a select opens in them: the
  // tree nests far deeper than the markup seems to.
  const auto deep = gfx::ShapeOf(Repeat("<select><option><optgroup>", 200));
  EXPECT_GT(deep.depth, 100u);
}

}  // namespace
