#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CGGeometry.h"

class CGContext;

namespace gfx {

// A PDF document's pages, rendered with poppler, one under the other at the view's width with a
// small gap between them. All geometry is in view points with the first page's top-left at
// (0, 0). Drawing renders only the pages that lie in the visible part. Not thread-safe: one
// document is used by one thread at a time.
class PdfDocument {
 public:
  // At most this many pages are laid out: past it the document would cost time and memory for
  // every page's size while showing nothing more than a reader could scroll through.
  static constexpr int kMaxLaidOutPages = 2000;
  static constexpr double kPageGap = 8;

  // nullptr when poppler cannot read the bytes as a PDF (or it has no pages).
  static std::unique_ptr<PdfDocument> Open(std::vector<std::uint8_t> bytes);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  int PageCount() const;
  // Pages laid out, at most kMaxLaidOutPages.
  int LaidOutPageCount() const;
  // Lays the pages out for a view this wide. Cheap when the width is unchanged.
  void Layout(double viewWidth);
  double ContentHeight() const;
  CGRect PageFrame(int index) const;

  // Renders the pages that intersect `visible` into the context, whose origin is the first
  // page's top-left.
  void Draw(CGContext& context, const CGRect& visible);
  // The indexes of the pages the last Draw rendered.
  const std::vector<int>& LastDrawnPages() const { return lastDrawn_; }

  // The text of the first page, as poppler reads it.
  std::string FirstPageText() const;

 private:
  PdfDocument();
  // The first page whose frame reaches below y.
  int FirstPageBelow(double y) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<int> lastDrawn_;
};

}  // namespace gfx
