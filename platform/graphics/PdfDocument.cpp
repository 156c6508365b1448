#include "graphics/PdfDocument.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>

#include "graphics/CGContext.h"

namespace gfx {

struct PdfDocument::Impl {
  GBytes* bytes = nullptr;  // poppler reads from these for the document's life
  PopplerDocument* document = nullptr;
  int pageCount = 0;
  // Each page's size in PDF points, read once.
  std::vector<CGSize> pageSizes;
  double laidOutFor = -1;
  std::vector<CGRect> frames;

  ~Impl() {
    if (document) g_object_unref(document);
    if (bytes) g_bytes_unref(bytes);
  }
};

PdfDocument::PdfDocument() : impl_(std::make_unique<Impl>()) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::Open(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  std::unique_ptr<PdfDocument> pdf(new PdfDocument());
  auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
  pdf->impl_->bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
  GError* error = nullptr;
  pdf->impl_->document = poppler_document_new_from_bytes(pdf->impl_->bytes, nullptr, &error);
  if (error) g_error_free(error);
  if (!pdf->impl_->document) return nullptr;
  pdf->impl_->pageCount = poppler_document_get_n_pages(pdf->impl_->document);
  if (pdf->impl_->pageCount <= 0) return nullptr;
  const int laidOut = std::min(pdf->impl_->pageCount, kMaxLaidOutPages);
  for (int i = 0; i < laidOut; ++i) {
    CGSize size{0, 0};
    if (auto* page = poppler_document_get_page(pdf->impl_->document, i)) {
      poppler_page_get_size(page, &size.width, &size.height);
      g_object_unref(page);
    }
    // A page without a usable size takes the size of a letter page.
    if (!(size.width > 0 && size.height > 0)) size = {612, 792};
    pdf->impl_->pageSizes.push_back(size);
  }
  return pdf;
}

int PdfDocument::PageCount() const {
  return impl_->pageCount;
}

int PdfDocument::LaidOutPageCount() const {
  return static_cast<int>(impl_->pageSizes.size());
}

void PdfDocument::Layout(double viewWidth) {
  if (viewWidth == impl_->laidOutFor) return;
  impl_->laidOutFor = viewWidth;
  impl_->frames.clear();
  const double width = std::max(1.0, viewWidth);
  double y = 0;
  for (const auto& size : impl_->pageSizes) {
    const double height = size.height * width / size.width;
    impl_->frames.push_back(CGRectMake(0, y, width, height));
    y += height + kPageGap;
  }
}

double PdfDocument::ContentHeight() const {
  return impl_->frames.empty() ? 0 : impl_->frames.back().MaxY();
}

CGRect PdfDocument::PageFrame(int index) const {
  if (index < 0 || index >= static_cast<int>(impl_->frames.size())) return CGRectZero;
  return impl_->frames[static_cast<size_t>(index)];
}

int PdfDocument::FirstPageBelow(double y) const {
  auto first = std::partition_point(impl_->frames.begin(), impl_->frames.end(),
                                    [y](const CGRect& frame) { return frame.MaxY() <= y; });
  return static_cast<int>(first - impl_->frames.begin());
}

void PdfDocument::Draw(CGContext& context, const CGRect& visible) {
  lastDrawn_.clear();
  if (visible.IsEmpty()) return;
  auto* cr = context.Cairo();
  const int count = static_cast<int>(impl_->frames.size());
  for (int i = FirstPageBelow(visible.Y()); i < count; ++i) {
    const CGRect& frame = impl_->frames[static_cast<size_t>(i)];
    if (frame.Y() >= visible.MaxY()) break;
    auto* page = poppler_document_get_page(impl_->document, i);
    if (!page) continue;
    lastDrawn_.push_back(i);
    const CGSize& size = impl_->pageSizes[static_cast<size_t>(i)];
    cairo_save(cr);
    cairo_rectangle(cr, visible.X(), visible.Y(), visible.Width(), visible.Height());
    cairo_clip(cr);
    cairo_rectangle(cr, frame.X(), frame.Y(), frame.Width(), frame.Height());
    cairo_clip(cr);
    if (context.Alpha() < 1) cairo_push_group(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, frame.X(), frame.Y());
    cairo_scale(cr, frame.Width() / size.width, frame.Height() / size.height);
    poppler_page_render(page, cr);
    if (context.Alpha() < 1) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, context.Alpha());
    }
    cairo_restore(cr);
    g_object_unref(page);
  }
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

}  // namespace gfx
