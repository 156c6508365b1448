#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _GBytes;

namespace gfx {

// In PDF points, a page's top-left at (0, 0). Plain numbers: the renderer stands alone.
struct PdfSize {
  double width = 0, height = 0;
};
struct PdfRegion {
  double x = 0, y = 0, width = 0, height = 0;
};

// A PDF document read with poppler in this process: its pages' count, sizes and first page's
// text, and any part of a page rendered to pixels. A document can take any amount of time and
// memory to read or draw, so the app never does this itself: it runs in the renderer process
// (gfx::PdfRenderer), under that process's limits. Not thread-safe: one thread at a time.
class PdfDocument {
 public:
  // nullptr when poppler cannot read the bytes as a PDF (or it has no pages).
  static std::unique_ptr<PdfDocument> Open(std::vector<std::uint8_t> bytes);
  // The same for the document in file `fd`, read where it lies rather than copied: mapped when
  // the file is sealed against shrinking (nothing can take the mapped bytes away), else read.
  static std::unique_ptr<PdfDocument> OpenFile(int fd);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Readies poppler, cairo and the fonts (their first use costs far more than a statement's
  // page): a renderer started ahead does it while it waits for its request.
  static void Warm();

  int PageCount() const;
  // The page's size in PDF points; a page without a usable size has a letter page's.
  PdfSize PageSize(int index) const;
  // The text of the first page, as poppler reads it.
  std::string FirstPageText() const;
  // Renders `region` of a page (in its PDF points, from its top-left) into width x height
  // pixels on white: rows of 32-bit premultiplied ARGB in native byte order, width * 4 bytes
  // apart. Empty when the page cannot be had or the size is not positive.
  std::vector<std::uint32_t> Render(int index, const PdfRegion& region, int width,
                                    int height) const;

 private:
  PdfDocument();
  // Reads the document in `bytes`, which it owns from here.
  static std::unique_ptr<PdfDocument> Read(_GBytes* bytes);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
