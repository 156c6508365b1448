#include "graphics/testsupport/PdfFixtures.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace gfx::testing {
namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::vector<std::uint8_t> MakePdf(int pages, const std::vector<CGSize>& sizes) {
  std::vector<std::uint8_t> out;
  const CGSize first = sizes.empty() ? CGSize{612, 792} : sizes.front();
  auto* surface = cairo_pdf_surface_create_for_stream(Append, &out, first.width, first.height);
  auto* cr = cairo_create(surface);
  for (int i = 0; i < pages; ++i) {
    const CGSize size =
        sizes.empty() ? first : sizes[std::min(static_cast<size_t>(i), sizes.size() - 1)];
    cairo_pdf_surface_set_size(surface, size.width, size.height);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, size.width, kBandHeight);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 24);
    cairo_move_to(cr, 72, kBandHeight + 48);
    cairo_show_text(cr, ("Page " + std::to_string(i + 1)).c_str());
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) throw std::runtime_error("cairo could not write the PDF");
  return out;
}

std::vector<std::uint8_t> BreakCrossReferences(std::vector<std::uint8_t> pdf) {
  std::string text(pdf.begin(), pdf.end());
  const auto xref = text.rfind("\nxref");
  const auto startxref = text.rfind("startxref");
  if (xref == std::string::npos || startxref == std::string::npos || startxref < xref)
    throw std::runtime_error("no cross-reference table to break");
  // Entries are "oooooooooo ggggg n": every offset digit becomes 9, far past the end.
  const auto trailer = text.find("trailer", xref);
  for (auto i = text.find('\n', xref + 5); i < trailer; ++i)
    if (text[i] >= '0' && text[i] <= '8') text[i] = '9';
  for (auto i = startxref + 9; i < text.size() && text[i] != '%'; ++i)
    if (text[i] >= '0' && text[i] <= '9') text[i] = '7';
  return {text.begin(), text.end()};
}

}  // namespace gfx::testing
