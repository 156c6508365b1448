#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/CGGeometry.h"

class CGContext;
struct _cairo_surface;

namespace gfx {

class PdfPixels;

// A part of a page rendered: `region` of it (PDF points) in `pixels`.
struct PdfPart {
  int page = 0;
  CGRect region{};
  std::shared_ptr<PdfPixels> pixels;
};

// What the renderer read of a document: its page count and the sizes of the pages laid out (in
// PDF points, at most PdfRenderer::kMaxPages); and when asked for, what a first view shows of
// the pages: `firstParts`, in page order, up to `failedPage` (-1: none), the page the renderer
// could not render.
struct PdfInfo {
  int pageCount = 0;
  std::vector<CGSize> pageSizes;
  std::vector<PdfPart> firstParts;
  int failedPage = -1;
};

// Pixels a renderer made of part of a page. Immutable; made on any thread, drawn on one.
class PdfPixels {
 public:
  PdfPixels(int width, int height);
  ~PdfPixels();
  PdfPixels(const PdfPixels&) = delete;
  PdfPixels& operator=(const PdfPixels&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Where the pixels are filled: rows of premultiplied ARGB, Width() * 4 bytes apart; null when
  // the memory could not be had.
  unsigned char* Data();
  // Says the pixels are in.
  void Filled();
  // Draws the pixels scaled into `rect`.
  void Draw(CGContext& context, const CGRect& rect) const;

 private:
  int width_, height_;
  _cairo_surface* surface_;
};

// A PDF document read and drawn in a separate renderer process, as a browser does: poppler can
// spend minutes and gigabytes on a few kilobytes of hostile drawing, and in a process of its
// own that costs neither the app's main thread nor its memory. Each request starts the renderer
// (`fieldapp-pdf`, posix_spawn with an argument list, no shell) with the document as its
// standard input, a sealed in-memory file; the renderer puts itself under kMemoryLimit of
// address space and kCpuSeconds of CPU time before it reads a byte, and the app kills it past
// kTimeoutSeconds or when the request is cancelled. Its answer is read with a bound; anything
// else (a crash, a limit, a short or long answer) is a failure, reported as nullopt/nullptr.
//
// The requests block their caller for up to kTimeoutSeconds: run them on a worker thread. All
// members are thread-safe.
class PdfRenderer {
 public:
  static constexpr std::int64_t kMemoryLimit = 512LL << 20;
  static constexpr int kCpuSeconds = 4;
  static constexpr double kTimeoutSeconds = 8;
  // At most this many pages are laid out: past it a document would cost time and memory for
  // every page's size while showing nothing more than a reader could scroll through.
  static constexpr int kMaxPages = 2000;
  // The largest picture asked of a renderer (64 MB of pixels).
  static constexpr std::int64_t kMaxPixels = 16LL << 20;
  // The most of the first page's text kept.
  static constexpr size_t kMaxTextBytes = 64 * 1024;
  // The renderer's program name, beside the app's executable.
  static constexpr const char* kProgramName = "fieldapp-pdf";

  using Cancelled = std::function<bool()>;

  // nullptr when the document cannot be held for the renderer (no memory for it).
  static std::shared_ptr<PdfRenderer> ForDocument(const std::vector<std::uint8_t>& bytes);
  ~PdfRenderer();
  PdfRenderer(const PdfRenderer&) = delete;
  PdfRenderer& operator=(const PdfRenderer&) = delete;

  // The document's pages; nullopt when the renderer cannot read it. With a first view of
  // `firstWidth` x `firstHeight` pixels, also what that view shows first of the pages laid out
  // one under another at its width, `gap` pixels apart.
  std::optional<PdfInfo> Info(const Cancelled& cancelled = {}, int firstWidth = 0,
                              int firstHeight = 0, double gap = 0) const;
  // The first page's text (at most kMaxTextBytes); nullopt when the renderer cannot read it.
  std::optional<std::string> FirstPageText(const Cancelled& cancelled = {}) const;
  // `region` of a page (its PDF points, from its top-left) in width x height pixels.
  std::shared_ptr<PdfPixels> Render(int page, const CGRect& region, int width, int height,
                                    const Cancelled& cancelled = {}) const;

  // The renderer: beside the running executable (where the app is installed with it), else
  // the one this build made (tests and tools run from elsewhere).
  static std::string ProgramPath();

 private:
  explicit PdfRenderer(int documentFd) : documentFd_(documentFd) {}
  // Runs the renderer with these arguments after the limits; true when it ended well, having
  // written into `out` (through `take`, which says whether more is welcome) what it wrote.
  bool Run(const std::vector<std::string>& arguments,
           const std::function<bool(const char*, size_t)>& take, const Cancelled& cancelled) const;

  int documentFd_;
};

}  // namespace gfx
