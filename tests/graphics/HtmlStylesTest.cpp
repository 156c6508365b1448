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
gfx::PageShape Shape() {
  gfx::PageShape shape;
  shape.elements = 100;
  shape.depth = 30;
  shape.siblings = 100;
  shape.siblingWalk = 100 * 100;
  return shape;
}
const gfx::PageShape kShape = Shape();

constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 62;

TEST(HtmlStylesTest, SelectorWorkCountsWhatEachCompoundAndCombinatorTries) {
  struct Case {
    const char* selector;
    std::uint64_t work;
  };
  const Case cases[] = {
      {"td", 1},
      {"  p.note  ", 2},                    // the tag, then the element's one class value
      {"td > b", 2},                        // one parent to try
      {"h1 + p", 2 + 100},                  // the siblings walked to the one before
      {"ul li", 2 * (1 + 30)},              // any of 30 ancestors
      {"a ~ b", 2 * 101},                   // any of 100 siblings
      {"ul  >  li", 2},                     // a run of spaces around '>' is one child combinator
      {"table tr td", 3 * (1 + 30 + 435)},  // chains of up to two of 30 ancestors
      {"a[title='x y z']", 2},              // an attribute test on values of no length
      // Structural pseudo-classes walk the element's siblings, inside :not() as outside; a
      // selector with a pseudo-class is tried twice.
      {"i:first-child", 2 * 2 + 100},
      {":nth-last-of-type(2n+1)", 2 * 2 + 100},
      {":not(:nth-last-child(3))", 2 * 4 + 100},
      {"li:not(.a .b)", 2 * (1 + 1 + 3)},  // :not() holds a compound: ".a .b" is two classes
      {"p::before", 2},
      // Brackets and parentheses hold no combinators; one left open holds the rest.
      {"a [b c d e", (2 + 1) * (1 + 30)},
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
  // A class costs the element's class values, an attribute test its value's bytes, a pseudo-class
  // its own text, each time it is tried.
  auto shape = kShape;
  shape.classes = 50;
  shape.attributeBytes = 3200;
  EXPECT_EQ(gfx::SelectorWork(".a.b", shape), 1 + 50 + 50u);
  EXPECT_EQ(gfx::SelectorWork("[href$=x]", shape), 1 + 1 + 100u);
  EXPECT_EQ(gfx::SelectorWork(":lang(" + Repeat("x", 320) + ")", shape), 2 * (1 + 1 + 10u));
  // :not() inside :not() is parsed again at each level: deep nesting costs past any budget.
  EXPECT_GT(gfx::SelectorWork(Repeat(":not(", 40) + "p" + Repeat(")", 40), shape),
            std::uint64_t{1} << 60);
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

TEST(HtmlStylesTest, ASheetCostsItsStepsOnEveryElementAndTheBytesItsMatchesLeave) {
  auto shape = kShape;
  shape.tags = {{"i", 40}, {"div", 10}};
  shape.siblingWalk = 5000;
  struct Case {
    const char* sheet;
    gfx::StyleCost cost;
  };
  const Case cases[] = {
      // A step on each element, and a match on each <i>, which leaves a record and a property.
      {"i{color:red}", {100 + 40 * 100, 40 * (50 + 96 + 5 + 3), 0}},
      // No <b> on the page: nothing left behind.
      {"b{color:red}", {100, 0, 0}},
      // Shorthands as the engine expands them: border into 12 properties.
      {"div{border:1px solid}", {100 + 10 * 100, 10 * (50 + 12 * (96 + 6 + 9)), 0}},
      // The rightmost structural pseudo-class walks every element's siblings once.
      {"i:nth-child(2n){color:red}", {2 * 2 * 100 + 5000 + 40 * 100, 40 * (50 + 96 + 5 + 3), 0}},
      // ::before makes an element, and one for each character of its content.
      {"i::before{content:'ab'}", {2 * 100 + 40 * 100, 40 * (50 + 96 + 7 + 4 + 400 * 5), 0}},
      // Table parts made by a rule: as many as the elements it matches.
      {"div{display:table-cell}", {100 + 10 * 100, 10 * (50 + 96 + 7 + 10), 10}},
      {"*{display:inline-table}", {100 + 100 * 100, 100 * (50 + 96 + 7 + 12), 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    const auto cost = gfx::StyleSheetWork(c.sheet, shape);
    EXPECT_EQ(cost.steps, c.cost.steps);
    EXPECT_EQ(cost.bytes, c.cost.bytes);
    EXPECT_EQ(cost.tableParts, c.cost.tableParts);
  }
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
    gfx::StyleCost budget{1'000'000, kNoLimit, kNoLimit};
    bool dropped = false;
    EXPECT_EQ(gfx::BoundStyleSheet(c.sheet, kShape, budget, dropped), c.bounded);
    EXPECT_EQ(dropped, c.dropped);
  }
}

TEST(HtmlStylesTest, TheBudgetIsSharedAndSpent) {
  // Each "ul li" costs 31 * 2 steps on each of the 100 elements and may match all of them, 100
  // steps each: 16,200.
  const std::string rule = "ul li{}";
  gfx::StyleCost budget{16200 * 10, kNoLimit, kNoLimit};
  bool dropped = false;
  EXPECT_EQ(gfx::BoundStyleSheet(Repeat(rule, 6), kShape, budget, dropped), Repeat(rule, 6));
  EXPECT_FALSE(dropped);
  EXPECT_EQ(budget.steps, 16200u * 4);
  // The next sheet gets what is left: four more, and the rest lose their selectors.
  EXPECT_EQ(gfx::BoundStyleSheet(Repeat(rule, 6), kShape, budget, dropped),
            Repeat(rule, 4) + "{}{}");
  EXPECT_TRUE(dropped);
  EXPECT_EQ(budget.steps, 0u);

  // The bytes the matches leave and the table parts are budgets of their own: each "p{x:1}"
  // leaves 100 * (50 + 96 + 2) bytes, and each "b{display:table}" makes 100 parts.
  gfx::StyleCost bytes{kNoLimit, 14800 * 3, kNoLimit};
  dropped = false;
  EXPECT_EQ(gfx::BoundStyleSheet(Repeat("p{x:1}", 5), kShape, bytes, dropped),
            Repeat("p{x:1}", 3) + "{x:1}{x:1}");
  EXPECT_TRUE(dropped);
  gfx::StyleCost parts{kNoLimit, kNoLimit, 150};
  dropped = false;
  EXPECT_EQ(
      gfx::BoundStyleSheet("b{display:table}b{display:table}i{color:red}", kShape, parts, dropped),
      "b{display:table}{display:table}i{color:red}");
  EXPECT_TRUE(dropped);
  EXPECT_EQ(parts.tableParts, 50u);
}

TEST(HtmlStylesTest, TheShapeIsTheParsersTree) {
  // html, head, body and p; the words and spaces of a text are siblings to the engine.
  const auto small = gfx::ShapeOf("<p>Corn 4.52</p>");
  EXPECT_EQ(small.elements, 4u);
  EXPECT_EQ(small.depth, 3u);
  EXPECT_EQ(small.siblings, 9u);
  EXPECT_EQ(small.tags.at("p"), 1u);
  // Each element's element children times all its children: html 2 x 2, body 1 x 1, p none.
  EXPECT_EQ(small.siblingWalk, 5u);
  const auto attributes = gfx::ShapeOf("<p class='a b  c' title='Corn and beans'>x</p>");
  EXPECT_EQ(attributes.classes, 4u);
  EXPECT_EQ(attributes.attributeBytes, 14u);
  // Elements the markup closes by opening a sibling stay open when a select opens in them: the
  // tree nests far deeper than the markup seems to.
  const auto deep = gfx::ShapeOf(Repeat("<select><option><optgroup>", 200));
  EXPECT_GT(deep.depth, 100u);
}

}  // namespace
