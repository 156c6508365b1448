#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gfx {

// The shape of a page as far as matching its selectors goes: the elements every selector is
// tried on, how deep they nest, and how many siblings an element may have.
struct PageShape {
  std::size_t elements = 0;
  std::size_t depth = 0;
  std::size_t siblings = 0;
};

// The shape of the tree the layout engine builds from the markup: it is read with the same HTML
// parser (gumbo), whose implied elements and elements left open make the tree deeper than the
// markup's own nesting shows. Linear in the markup's size.
PageShape ShapeOf(const std::string& html);

// What trying one selector on one element may cost the layout engine, in selector steps. The
// engine matches right to left without remembering what failed: at a descendant combinator it
// tries the part to its left on every ancestor in turn, at a general sibling combinator on every
// sibling before, so a selector with k descendant combinators may take as many steps as there
// are ways to pick k of an element's ancestors (about depth^k / k!). Read as the engine reads it:
// the combinators are runs of spaces, tabs, '>', '+' and '~' outside brackets. Saturates rather
// than overflow.
std::uint64_t SelectorWork(std::string_view selector, const PageShape& shape);

// What matching all of a style sheet's rules on a page of this shape may take, in selector steps
// (the selector work of each selector times the elements).
std::uint64_t StyleSheetWork(std::string_view sheet, const PageShape& shape);

// A style sheet without its comments and without the rules whose matching would take the
// page's work past `budget` (the selector work of each of the rule's selectors times the
// elements); what the kept rules take is subtracted from it. Rules are read as the layout
// engine reads them (a rule's block ends at its first '}', an @media block's rules in it), and
// a dropped rule leaves its block, without selectors, so that what follows reads the same. A
// sheet whose rules would still not fit is dropped whole. `dropped` tells whether any rule was.
// Linear in the sheet's size for each level of @media in it.
std::string BoundStyleSheet(std::string_view sheet, const PageShape& shape, std::uint64_t& budget,
                            bool& dropped);

}  // namespace gfx
