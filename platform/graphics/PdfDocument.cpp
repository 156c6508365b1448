/*
 * Turns PDF bytes into page sizes, text and pixels by way of poppler and cairo. Open and OpenFile
 * differ only in how they put the bytes into a GBytes; both end in Read, which loads the document
 * and counts its pages. A caller therefore gets either nullptr or an object with a loaded document
 * and at least one page, and the query methods rely on that without checking it again. Each of
 * them fetches its page anew and releases it before returning. Warm sends two small PDFs made in
 * memory through the same calls.
 */
#include "graphics/PdfDocument.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <poppler.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <iterator>
#include <string>

#include "graphics/PdfWire.h"

namespace gfx {

struct PdfDocument::Impl {
  GBytes* bytes = nullptr;  // poppler reads from these for the document's life
  PopplerDocument* document = nullptr;
  int pageCount = 0;

  // The document goes first because poppler reads from the bytes as long as it lives. Either
  // pointer may still be null when Read gave up early.
  ~Impl() {
    if (document) g_object_unref(document);
    if (bytes) g_bytes_unref(bytes);
  }
};

PdfDocument::PdfDocument() : impl_(std::make_unique<Impl>()) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::Read(_GBytes* bytes) {
  std::unique_ptr<PdfDocument> pdf(new PdfDocument());
  // Handing the bytes to Impl before anything can fail means that each early return below frees
  // them, along with whatever backs them, through ~Impl.
  pdf->impl_->bytes = bytes;
  GError* error = nullptr;
  pdf->impl_->document = poppler_document_new_from_bytes(pdf->impl_->bytes, nullptr, &error);
  if (error) g_error_free(error);
  if (!pdf->impl_->document) return nullptr;
  pdf->impl_->pageCount = poppler_document_get_n_pages(pdf->impl_->document);
  if (pdf->impl_->pageCount <= 0) return nullptr;
  return pdf;
}

std::unique_ptr<PdfDocument> PdfDocument::Open(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  // The vector moves to the heap so that its data stays at one address until the last reference to
  // the GBytes goes, when the callback deletes it.
  auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
  return Read(g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned));
}

std::unique_ptr<PdfDocument> PdfDocument::OpenFile(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size <= 0) return nullptr;
  const auto size = static_cast<size_t>(info.st_size);
  const int seals = fcntl(fd, F_GET_SEALS);
  // F_GET_SEALS fails on files that cannot carry seals, such as those on an ordinary disk, and
  // these are copied too. A mapping whose file shrank would raise SIGBUS when a lost page is
  // touched.
  if (seals < 0 || !(seals & F_SEAL_SHRINK)) {
    // From its start, whatever offset a reader before this one left.
    std::vector<std::uint8_t> bytes(size);
    size_t got = 0;
    while (got < size) {
      const ssize_t n = pread(fd, bytes.data() + got, size - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // The file may have ended before the size fstat gave, so only the bytes that came are kept. If
    // none came, Open returns nullptr.
    bytes.resize(got);
    return Open(std::move(bytes));
  }
  // Its pages mapped in one call: touched one by one, each would cost a fault.
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (mapped == MAP_FAILED) return nullptr;
  // The free callback receives a single pointer, while munmap needs both address and length.
  struct Mapping {
    void* at;
    size_t size;
  };
  return Read(g_bytes_new_with_free_func(
      mapped, size,
      [](gpointer data) {
        auto* mapping = static_cast<Mapping*>(data);
        munmap(mapping->at, mapping->size);
        delete mapping;
      },
      new Mapping{mapped, size}));
}

namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A page as documents are mostly made: lines of text in embedded subsets of a font, regular and
// bold, and a rule.
std::string MadePage() {
  std::string pdf;
  auto* surface = cairo_pdf_surface_create_for_stream(Append, &pdf, 300, 60);
  auto* cr = cairo_create(surface);
  const char* lines[] = {
      "Statement 1/31/2026 INV 600123 Payment received, thank you",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 $,.-/()"};
  // Baselines fall at 14, 25, 36 and 47, which leaves y at 58 and puts the rule at 52, within the
  // page's height of 60.
  double y = 14;
  for (bool bold : {true, false}) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 9);
    for (const char* line : lines) {
      cairo_move_to(cr, 8, y);
      cairo_show_text(cr, line);
      y += 11;
    }
  }
  cairo_rectangle(cr, 8, y - 6, 280, 0.5);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Finishing writes the end of the PDF through Append, so it has to come before the status is
  // read and the string is used.
  cairo_surface_finish(surface);
  const bool made = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return made ? pdf : std::string();
}

}  // namespace

void PdfDocument::Warm() {
  // Each way a page's text is drawn: a font the document only names (from the system's fonts)
  // and fonts it embeds.
  const std::string made = MadePage();
  if (auto pdf = made.empty() ? nullptr : Read(g_bytes_new(made.data(), made.size()))) {
    pdf->FirstPageText();
    pdf->Render(0, {0, 0, 300, 60}, 300, 60);
  }
  static const std::string kPage = "0 g BT /F1 12 Tf 10 10 Td (Warm) Tj ET";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 40] /Resources << /Font << /F1 4 0 R >> "
      ">> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(kPage.size()) + " >>\nstream\n" + kPage + "\nendstream"};
  // Without a cross-reference table: poppler finds the objects itself.
  std::string text = "%PDF-1.4\n";
  // Object numbers start at 1 and follow the array's order: objects[0] becomes "1 0 obj", the
  // catalog that /Root names. Reordering the array would break the references between them.
  for (size_t i = 0; i < std::size(objects); ++i)
    text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  text += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
  auto pdf = Read(g_bytes_new(text.data(), text.size()));
  if (!pdf) return;
  pdf->FirstPageText();
  pdf->Render(0, {0, 0, 100, 40}, 100, 40);
}

int PdfDocument::PageCount() const {
  return impl_->pageCount;
}

PdfSize PdfDocument::PageSize(int index) const {
  PdfSize size;
  // An index out of range leaves the size at 0 by 0, which then goes through the same check as a
  // size the page gave.
  auto* page = index >= 0 && index < impl_->pageCount
                   ? poppler_document_get_page(impl_->document, index)
                   : nullptr;
  if (page) {
    poppler_page_get_size(page, &size.width, &size.height);
    g_object_unref(page);
  }
  // A side of 1e-301 or 1e300 points would lay the page out infinitely high.
  if (!pdfwire::UsablePageSize(size.width, size.height))
    size = {pdfwire::kLetterWidth, pdfwire::kLetterHeight};
  return size;
}

std::string PdfDocument::FirstPageText() const {
  auto* page = poppler_document_get_page(impl_->document, 0);
  if (!page) return {};
  char* text = poppler_page_get_text(page);
  std::string out = text ? text : "";
  g_free(text);
  g_object_unref(page);
  return out;
}

std::vector<std::uint32_t> PdfDocument::Render(int index, const PdfRegion& region, int width,
                                               int height) const {
  if (!pdfwire::UsablePixels(width, height) ||
      !(std::isfinite(region.x) && std::isfinite(region.y) && region.width > 0 &&
        region.height > 0 && std::isfinite(region.width) && std::isfinite(region.height)) ||
      index < 0 || index >= impl_->pageCount)
    return {};
  auto* page = poppler_document_get_page(impl_->document, index);
  if (!page) return {};
  // ARGB32 rows take width * 4 bytes with no padding, so one 32-bit element per pixel is exactly
  // the memory cairo draws into.
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  auto* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, width, height,
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width));
  auto* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, width / region.width, height / region.height);
  // Cairo applies the transform added last to a point first, so the region's corner moves to the
  // origin before scaling. With region.x 100, region.width 200 and width 400, a point at 150 goes
  // to 50 and then to pixel 100; in the other order it would land at 200.
  cairo_translate(cr, -region.x, -region.y);
  poppler_page_render(page, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // The surface only borrows the vector's memory, so it is flushed and released before the pixels
  // are handed out.
  cairo_surface_destroy(surface);
  g_object_unref(page);
  return pixels;
}

}  // namespace gfx
