// libFuzzer target: any bytes as a downloaded page, laid out and drawn as the web view does it (a
// phone's width, then a pad's, a tap on a link). Must not crash or read out of bounds, and each
// input must lay out within the run's per-input timeout however it nests (scripts/fuzz sets it
// short for this target).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "graphics/CGContext.h"
#include "graphics/HtmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  gfx::HtmlDocument page(html);
  gfx::Bitmap bitmap(160, 120);
  for (const CGSize view : {CGSize{320, 568}, CGSize{768, 1024}}) {
    page.Layout(view);
    // Drawn at half size: the picture is not what is checked, and a small one keeps runs fast.
    bitmap.Context().SaveState();
    bitmap.Context().ScaleCTM(0.5, 0.5);
    page.Draw(bitmap.Context(), CGRectMake(0, 0, 320, 240));
    bitmap.Context().RestoreState();
    page.LinkAt({100, 100});
  }
  return 0;
}
