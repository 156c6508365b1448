#pragma once

// Private to the graphics library: the one Pango context every text is measured and drawn with
// (72 dpi, hinting off), so that all of the library's text shares identical metrics.
#include <mutex>

typedef struct _PangoContext PangoContext;

namespace gfx {

// Lives for the process. Hold TextMutex() while using it or layouts made from it.
PangoContext* SharedPangoContext();
std::mutex& TextMutex();

}  // namespace gfx
