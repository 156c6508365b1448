#pragma once

#include <cstddef>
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
};

struct BoundedMarkup {
  std::string html;
  bool cut = false;        // the end of the page was dropped (bytes or elements)
  bool flattened = false;  // tags nested too deep were dropped
};

// The page's markup within the limits. Tags are read the way an HTML parser reads them (quoted
// attribute values, comments, raw-text elements such as script and style, void elements);
// elements whose end tag is usually left out close when the next one opens, as the parser closes
// them: list items and table rows and cells count as nesting, paragraphs and options do not
// (they cannot hold one another). Text is never dropped except past the cut; the text layer
// bounds what it measures and draws (BoundText in TextRenderer.h). Linear in the input's size.
BoundedMarkup BoundMarkup(std::string_view html, const MarkupLimits& limits = {});

}  // namespace gfx
