/*
 * Builds PDF documents as byte vectors for tests: plain pages drawn through cairo, and small
 * hand-written files whose pages cost far more to process than their size suggests. The
 * hand-written ones end in WritePdf, which numbers objects by their position in the vector, so
 * references such as "4 0 R" inside the strings must match the order in which objects are added.
 * BreakCrossReferences instead takes a finished document and spoils its offsets in place.
 */
#include "graphics/testsupport/PdfFixtures.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace gfx::testing {
namespace {

// Cairo calls this for each chunk it writes; `closure` is the output vector, which must live until
// the surface is finished.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::string Compressed(const std::string& bytes) {
  // Goes in as the buffer's capacity, the worst case for this input; compress2 overwrites it with
  // the length used, which the resize below then applies.
  uLongf packedSize = compressBound(bytes.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 9) != Z_OK)
    throw std::runtime_error("zlib could not compress the drawing");
  packed.resize(packedSize);
  return packed;
}

// A document of the numbered objects (1 0 obj onwards), the first the catalog.
std::vector<std::uint8_t> WritePdf(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is written, so it points at its number: the first is
    // 9, the length of the header line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // The count includes object 0, the head of the free list, so four objects give "0 5".
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    // An entry must be exactly 20 bytes, as readers find one by multiplying; the space before the
    // newline makes up the length.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return {out.begin(), out.end()};
}

// One letter page whose contents are `contents` (an array of references or one), after the
// objects `extra` (numbered from 4).
std::vector<std::uint8_t> OnePage(const std::string& contents,
                                  const std::vector<std::string>& extra) {
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + contents + " >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return WritePdf(objects);
}

}  // namespace

// One stream of 100,000 fills is stored once but listed 2,000 times in the page's contents, which
// asks for 200 million fills.
std::vector<std::uint8_t> MakeCpuBombPdf() {
  std::string squares;
  for (int i = 0; i < 100000; ++i) squares += "0 0 1 1 re f\n";
  const std::string packed = Compressed(squares);
  std::string contents = "[";
  for (int r = 0; r < 2000; ++r) contents += "4 0 R ";
  return OnePage(contents + "]", {"<< /Length " + std::to_string(packed.size()) +
                                  " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream"});
}

// The predictor's row width is declared as `mebibytesEach` MiB while the data is 13 bytes, so a
// decoder that allocates a whole row pays for the declared size, once per stream. The shift is
// done in int, so `mebibytesEach` must stay below 2048.
std::vector<std::uint8_t> MakeMemoryBombPdf(int streams, int mebibytesEach) {
  const std::string packed = Compressed("0 0 1 1 re f\n");
  std::string contents = "[";
  std::vector<std::string> extra;
  for (int i = 0; i < streams; ++i) {
    contents += std::to_string(4 + i) + " 0 R ";
    extra.push_back("<< /Length " + std::to_string(packed.size()) +
                    " /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns " +
                    std::to_string(mebibytesEach << 20) + " >> >>\nstream\n" + packed +
                    "\nendstream");
  }
  return OnePage(contents + "]", extra);
}

// Page i takes sizes[i] and the last size repeats: two sizes over four pages give 0, 1, 1, 1. With
// no sizes the pages are letter.
std::vector<std::uint8_t> MakePdf(int pages, const std::vector<CGSize>& sizes) {
  std::vector<std::uint8_t> out;
  const CGSize first = sizes.empty() ? CGSize{612, 792} : sizes.front();
  auto* surface = cairo_pdf_surface_create_for_stream(Append, &out, first.width, first.height);
  auto* cr = cairo_create(surface);
  for (int i = 0; i < pages; ++i) {
    const CGSize size =
        sizes.empty() ? first : sizes[std::min(static_cast<size_t>(i), sizes.size() - 1)];
    // Cairo accepts a new size only before anything is drawn on the current page.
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
  // Finishing writes the rest of the document through Append, so the status is read after it and
  // before the surface is destroyed.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) throw std::runtime_error("cairo could not write the PDF");
  return out;
}

std::vector<std::uint8_t> BreakCrossReferences(std::vector<std::uint8_t> pdf) {
  std::string text(pdf.begin(), pdf.end());
  // The leading newline keeps this from matching inside "startxref".
  const auto xref = text.rfind("\nxref");
  const auto startxref = text.rfind("startxref");
  if (xref == std::string::npos || startxref == std::string::npos || startxref < xref)
    throw std::runtime_error("no cross-reference table to break");
  // Entries are "oooooooooo ggggg n": every offset digit becomes 9, far past the end.
  const auto trailer = text.find("trailer", xref);
  for (auto i = text.find('\n', xref + 5); i < trailer; ++i)
    if (text[i] >= '0' && text[i] <= '8') text[i] = '9';
  // Starts just past the nine letters of the keyword and stops at "%%EOF"; the number keeps its
  // length, so 1234 becomes 7777.
  for (auto i = startxref + 9; i < text.size() && text[i] != '%'; ++i)
    if (text[i] >= '0' && text[i] <= '9') text[i] = '7';
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> MakeDrawingBombPdf(int pages, int bombPage) {
  std::string lines = "0 0 m\n";
  for (int i = 0; i < 170000; ++i) lines += i % 2 ? "1 1 l\n" : "9 9 l\n";
  const std::string packed = Compressed(lines);

  // Objects: 1 catalog, 2 page tree, 3 font, 4 the bomb's stream, then per page its page object
  // and its own contents.
  std::vector<std::string> objects(4);
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids;
  // Each page takes two numbers, its object at 5 + 2i and its contents at 6 + 2i: page 2 has 9 and
  // 10.
  for (int i = 0; i < pages; ++i) kids += std::to_string(5 + 2 * i) + " 0 R ";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  objects[3] = "<< /Length " + std::to_string(packed.size()) +
               " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream";
  for (int i = 0; i < pages; ++i) {
    std::string contents;
    if (i == bombPage) {
      for (int r = 0; r < 1000; ++r) contents += "4 0 R ";
      contents = "[" + contents + "]";
    } else {
      contents = std::to_string(6 + 2 * i) + " 0 R";
    }
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
        "<< /F1 3 0 R >> >> /Contents " +
        contents + " >>");
    const std::string page =
        "0 g 0 720 612 72 re f BT /F1 24 Tf 72 624 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    // Added for the bomb page too, though nothing there refers to it, so that later pages keep
    // their numbers.
    objects.push_back("<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page +
                      "\nendstream");
  }
  return WritePdf(objects);
}

}  // namespace gfx::testing
