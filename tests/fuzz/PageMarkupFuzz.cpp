// libFuzzer target: any bytes as a downloaded page's markup, bounded before the layout engine
// sees it. Bounding must not crash or read out of bounds, stays linear (the run's timeout), and
// keeps within the byte limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "graphics/HtmlMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  for (const gfx::MarkupLimits& limits :
       {gfx::MarkupLimits{}, gfx::MarkupLimits{.maxBytes = 256, .maxElements = 8, .maxDepth = 3}}) {
    const auto bounded = gfx::BoundMarkup(html, limits);
    if (bounded.html.size() > limits.maxBytes) std::abort();
  }
  return 0;
}
