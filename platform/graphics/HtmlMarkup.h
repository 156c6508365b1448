#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gfx {

// What a page may cost the layout engine. The parser and the layout recurse per nesting level
// and keep a few kilobytes per element, so a page's markup is bounded before it gets there.
struct MarkupLimits {
  std::size_t maxBytes = 131072;   // 128 KiB; markup beyond is dropped (cut at a character)
  std::size_t maxElements = 4000;  // start tags kept beyond this end the markup there
  std::size_t maxDepth = 200;      // start tags nested deeper are dropped, their text kept
};

struct BoundedMarkup {
  std::string html;
  bool cut = false;        // the end of the page was dropped (bytes or elements)
  bool flattened = false;  // tags nested too deep were dropped
};

// The page's markup within the limits. Tags are read the way an HTML parser reads them (quoted
// attribute values, comments, raw-text elements such as script and style, void elements);
// elements whose end tag is usually left out (p, li, td, tr, ...) do not count as nesting,
// because the parser closes them when the next one opens. Text is never dropped except past the
// cut. Linear in the input's size.
BoundedMarkup BoundMarkup(std::string_view html, const MarkupLimits& limits = {});

}  // namespace gfx
