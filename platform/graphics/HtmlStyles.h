#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gfx {

// The shape of a page as far as matching its selectors goes: the elements every selector is
// tried on, how deep they nest, and how many siblings an element may have.
struct PageShape {
  std::size_t elements = 0;
  std::size_t depth = 0;
  std::size_t siblings = 0;  // the most children of one element, each word and space one
  // What walking an element's siblings once for every element takes: for each element, its
  // element children times all its children. At most elements * siblings.
  std::uint64_t siblingWalk = 0;
  std::size_t classes = 1;         // the most class values of one element
  std::size_t attributeBytes = 0;  // the longest attribute value
  // Elements by tag, when known: a rule matches no more elements than have its selector's tag.
  std::map<std::string, std::size_t, std::less<>> tags;
};

// What a page's style rules cost the layout engine: the selector steps of matching them, and the
// bytes the matches leave on the elements (HtmlEngineCosts.h).
struct StyleCost {
  std::uint64_t steps = 0;
  std::uint64_t bytes = 0;
  // Elements the rules may make table parts of (display: table, table-row, table-cell...): the
  // engine builds a grid around them wherever they are, rows as wide as the widest.
  std::uint64_t tableParts = 0;
};

// The values a page's declarations give each property name, as far as var() goes: the engine
// substitutes a reference with the value of that name on the element or an ancestor, whichever
// rule or style attribute declared it, so every value declared anywhere on the page is taken for
// each name (HtmlEngineCosts.h).
class CustomProperties {
 public:
  // The declarations of a style sheet's rules, or of a style attribute.
  void DeclareSheet(std::string_view sheet);
  void DeclareStyle(std::string_view declarations);

  // What substituting var() in a block of declarations costs one element that takes it: the
  // bytes its values may expand to and the steps of expanding them. Not `bounded` when one of them
  // could go past the bytes a value may take or never end.
  struct Expansion {
    std::uint64_t bytes = 0;
    std::uint64_t steps = 0;
    bool bounded = true;
  };
  Expansion Expand(std::string_view declarations) const;

 private:
  struct Resolved {
    std::uint64_t bytes = 0;
    std::uint64_t substitutions = 0;
    bool bounded = true;
  };
  void Declare(std::string_view declarations);
  Resolved Resolve(const std::string& name, int depth) const;
  Resolved ResolveValue(std::string_view value, int depth) const;

  std::map<std::string, std::vector<std::string>, std::less<>> values_;
  enum class State { kResolving, kResolved };
  mutable std::map<std::string, std::pair<State, Resolved>, std::less<>> resolved_;
};

// The shape of the tree the layout engine builds from the markup: it is read with the same HTML
// parser (gumbo), whose implied elements and elements left open make the tree deeper than the
// markup's own nesting shows. Linear in the markup's size.
PageShape ShapeOf(const std::string& html);

// What trying one selector on one element may cost the layout engine, in selector steps, as
// HtmlEngineCosts.h counts them: each compound selector by what it holds (a class by the
// element's class values, an attribute test by the value's bytes, a structural pseudo-class by
// the element's siblings, :not() by its argument, parsed again each time), each combinator by
// what it tries. The engine matches right to left without remembering what failed: at a
// descendant combinator it tries the part to its left on every ancestor in turn, at a general
// sibling combinator on every sibling before, so a selector with k descendant combinators may
// take as many steps as there are ways to pick k of an element's ancestors (about depth^k / k!).
// Read as the engine reads it: the combinators are runs of spaces, tabs, '>', '+' and '~'
// outside brackets. Saturates rather than overflow.
std::uint64_t SelectorWork(std::string_view selector, const PageShape& shape);

// Whether a rule's block or a style attribute sets display to a table part.
bool MakesTablePart(std::string_view declarations);

// What matching all of a style sheet's rules on a page of this shape may take: the selector work
// of each selector on every element and of each match, and the bytes each match leaves on its
// element.
// `vars`, when given, adds what its var() substitutions cost; a rule whose substitutions are not
// bounded costs more than any budget.
StyleCost StyleSheetWork(std::string_view sheet, const PageShape& shape,
                         const CustomProperties* vars = nullptr);

// A style sheet without its comments and without the rules whose matching would take the
// page's cost past `budget` (in steps or in bytes); what the kept rules take is subtracted from
// it. Rules are read as the layout engine reads them (a rule's block ends at its first '}', an
// @media block's rules in it), and a dropped rule leaves its block, without selectors, so that
// what follows reads the same. A sheet whose rules would still not fit is dropped whole.
// `dropped` tells whether any rule was. Linear in the sheet's size for each level of @media in it.
std::string BoundStyleSheet(std::string_view sheet, const PageShape& shape, StyleCost& budget,
                            bool& dropped, const CustomProperties* vars = nullptr);

}  // namespace gfx
