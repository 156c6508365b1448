#pragma once

// Private to the graphics library: the one Pango context every text is measured and drawn with
// (72 dpi, hinting off), so that all of the library's text shares identical metrics.
#include <mutex>
#include <string_view>

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace gfx {

// Lives for the process. Hold TextMutex() while using it or layouts made from it.
PangoContext* SharedPangoContext();
std::mutex& TextMutex();

// The one way text enters a layout: bounded by BoundText (TextRenderer.h), so no label, panel or
// page escapes the bound.
void SetLayoutText(PangoLayout* layout, std::string_view text);

}  // namespace gfx
