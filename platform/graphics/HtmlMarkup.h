#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gfx {

// What a page may cost the layout engine. The parser and the layout recurse per nesting level
// and keep a few kilobytes per element, so a page's markup is bounded before it gets there.
// The layout engine sizes a table's cells at their narrowest, their widest and their final width,
// each time laying out all they hold: a table inside a table costs about three times as much per
// level, so twenty nested tables take minutes. Real pages nest tables three deep at most (a
// layout table, a table of prices, a small one in a cell).
struct MarkupLimits {
  std::size_t maxBytes = 131072;   // 128 KiB; markup beyond is dropped (cut at a character)
  std::size_t maxElements = 4000;  // start tags kept beyond this end the markup there
  // Start tags nested deeper are dropped, their text kept. Every element looks its inherited
  // styles up through all the elements around it, so parsing costs the elements times their
  // depth; real pages nest a score of elements, counting the ones whose end tag is left out.
  std::size_t maxDepth = 32;
  // Tables inside deeper tables lose their table tags (rows and cells too); their text is kept,
  // read as text of the cell around them.
  std::size_t maxTableDepth = 3;
  // The parser opens every unclosed b, i, font, ... again in each paragraph and cell that
  // follows, so a few hundred unclosed ones multiply the page's elements by hundreds. Real pages
  // keep a handful open at a time; the tags past this are dropped, their text kept.
  std::size_t maxOpenFormatting = 12;
  // The layout engine keeps a slot for every row and column of a table's grid (a hundred bytes
  // each), rows as wide as the widest, and visits them all as it sizes the columns. Spans are
  // clamped as HTML clamps them (colspan 1000, rowspan 65534) on cells, and taken as 1 on any
  // other element (the engine reads them from any element its style makes a cell); a page whose
  // tables together would take more slots than this is cut before the cell that takes them past
  // it. Elements made table parts by their style (or by their tag inside SVG) make grids of
  // their own, whose shape the markup does not show: n of them are counted as a grid of
  // (3n)^2 slots (rows, cells and the parts made up around them), inline styles and such tags
  // as the markup is read, style rules by the elements they may match (rules past it dropped).
  std::size_t maxTableSlots = 50000;
  // The layout engine tries every selector of the page's style sheets on every element, and a
  // selector with many descendant combinators on every choice of ancestors (HtmlStyles.h): a
  // few hundred bytes of them took minutes. Rules whose matching would take the page past this
  // many selector steps are dropped before the engine sees them; a real page takes thousands.
  std::uint64_t maxStyleWork = 2'000'000;
  // Every match of a rule on an element leaves a record and a copy of the rule's properties on
  // the element for the page's life (HtmlEngineCosts.h); rules whose matches would leave more
  // than this are dropped too. A real page leaves a few megabytes.
  std::uint64_t maxStyleBytes = 48ull << 20;
};

struct BoundedMarkup {
  std::string html;
  bool cut = false;  // the end of the page was dropped (bytes or elements)
  // Tags nested too deep were dropped, or style rules that would cost too much to match.
  bool flattened = false;
};

// The page's markup within the limits. Tags are read the way an HTML parser reads them (quoted
// attribute values, comments, raw-text elements such as script and style, void elements);
// elements whose end tag is usually left out close when the next one opens, as the parser closes
// them: list items and table rows and cells count as nesting, paragraphs and options do not
// (they cannot hold one another). Text is never dropped except past the cut; the text layer
// bounds what it measures and draws (BoundText in TextRenderer.h). Cells' spans past HTML's
// bounds are written as the bound, any other element's as 1. Linear in the input's size.
BoundedMarkup BoundMarkup(std::string_view html, const MarkupLimits& limits = {});

}  // namespace gfx
