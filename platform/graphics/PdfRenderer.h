#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "graphics/CGGeometry.h"
#include "graphics/PdfWire.h"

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
// the pages on its pixel grid (pdfwire::Grid): `firstParts`, in page order, up to `failedPage`
// (-1: none), the page the renderer could not render, and then the first page's text (at most
// PdfRenderer::kMaxTextBytes), once it came.
struct PdfInfo {
  int pageCount = 0;
  std::vector<CGSize> pageSizes;
  std::vector<PdfPart> firstParts;
  int failedPage = -1;
  std::optional<std::string> firstPageText;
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
// own that costs neither the app's main thread nor its memory. Each request is answered by a
// renderer of its own (`fieldapp-pdf`, posix_spawn with an argument list, no shell, its signals
// at their defaults): the one started ahead, if one waits, else one started for it. At most one
// is started ahead, and only from StartAhead to StopAhead (while a document may be on its way);
// the request that takes it has the next started once it is done. The renderer puts itself
// under the limits' address space and CPU time before it reads a byte; the app kills it past
// their time-out, when the request is cancelled, or at StopAll. Its answer is read with a bound,
// and taken once it is whole by its own measure, without waiting for the renderer's end (which
// a thread of its own reaps); anything else (a crash, a limit, a short or long answer) is a
// failure, reported as nullopt/nullptr. The wire format is in graphics/PdfWire.h.
//
// The requests block their caller for up to the time-out: run them on a worker thread. All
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
  static constexpr std::int64_t kMaxPixels = pdfwire::kMaxPixels;
  // The most of the first page's text kept.
  static constexpr size_t kMaxTextBytes = 64 * 1024;
  // The renderer's program name, beside the app's executable.
  static constexpr const char* kProgramName = "fieldapp-pdf";

  // What a renderer may take: its own limits, and the app's time-out over them.
  struct Limits {
    std::int64_t memoryBytes = kMemoryLimit;
    int cpuSeconds = kCpuSeconds;
    double timeoutSeconds = kTimeoutSeconds;
    bool operator==(const Limits&) const = default;
  };

  // How a request's renderer ended.
  struct Ending {
    enum class Way {
      None,        // no request yet
      NotStarted,  // no renderer could be started or reached
      Exited,      // by itself, with `status`
      Signalled,   // by signal `status`, not the app's (a limit, a crash)
      TimedOut,    // killed by the app past the time-out
      Cancelled,   // killed by the app when the request was cancelled or the app stopped
      Lost,        // no longer the app's to wait for (SIGCHLD ignored)
      Answered,    // answered in full; its end, after its answer, is not waited for
    };
    Way way = Way::None;
    int status = 0;
    // Whether the renderer ran into its limits (its CPU time, its memory, the time-out): asked
    // the same again, it would again.
    bool HitLimit() const;
    // The renderer's peak resident memory and CPU time (0 when unknown).
    std::int64_t peakBytes = 0;
    double cpuSeconds = 0;
  };

  using Cancelled = std::function<bool()>;

  // nullptr when the document cannot be held for the renderer (no memory for it).
  static std::shared_ptr<PdfRenderer> ForDocument(const std::vector<std::uint8_t>& bytes);
  static std::shared_ptr<PdfRenderer> ForDocument(const std::vector<std::uint8_t>& bytes,
                                                  const Limits& limits);
  ~PdfRenderer();
  PdfRenderer(const PdfRenderer&) = delete;
  PdfRenderer& operator=(const PdfRenderer&) = delete;

  // The document's pages; nullopt when the renderer cannot read it. With a first view of
  // `firstHeight` rows, also what that view shows first of the pages laid out one under another
  // `firstWidth` device pixels wide, `gap` pixels apart (pdfwire::Grid), and then the first
  // page's text. `ended`, when given, is told how the renderer ended.
  std::optional<PdfInfo> Info(const Cancelled& cancelled = {}, double firstWidth = 0,
                              int firstHeight = 0, double gap = 0, Ending* ended = nullptr) const;
  // The first page's text (at most kMaxTextBytes); nullopt when the renderer cannot read it.
  std::optional<std::string> FirstPageText(const Cancelled& cancelled = {}) const;
  // `region` of a page (its PDF points, from its top-left) in width x height pixels.
  std::shared_ptr<PdfPixels> Render(int page, const CGRect& region, int width, int height,
                                    const Cancelled& cancelled = {}, Ending* ended = nullptr) const;
  // How the renderer of this document's last request ended.
  Ending LastEnding() const;
  // An ending in words, for the log.
  static std::string Describe(const Ending& ending);

  // The limits of ForDocument without limits, and of the renderers started ahead (tests lower
  // them, so that a bomb is stopped in a second rather than in kCpuSeconds).
  static void SetDefaultLimits(const Limits& limits);
  // From now on one renderer with the default limits waits for the next request (unless one
  // waits already), replaced after each request that takes it: called while a document may be
  // on its way, so that its first request finds its renderer ready. Returns at once: it is
  // started on a thread of its own.
  static void StartAhead();
  // Ends the renderer started ahead at once and starts no more until StartAhead.
  static void StopAhead();
  // Kills every renderer at once and starts no more: what still waits for one fails at once.
  // For the app's way out, which must not wait for a render.
  static void StopAll();

  // The renderer: beside the running executable (where the app is installed with it), else
  // the one this build made (tests and tools run from elsewhere).
  static std::string ProgramPath();

 private:
  PdfRenderer(int documentFd, const Limits& limits) : documentFd_(documentFd), limits_(limits) {}
  // Has a renderer answer `request`, handing what it writes to `take` (which says whether more
  // is welcome); Way::Answered when the answer taken is `whole`, asked once it has all come.
  Ending Run(const pdfwire::Request& request, const std::function<bool(const char*, size_t)>& take,
             const std::function<bool()>& whole, const Cancelled& cancelled) const;
  void RecordEnding(const Ending& ending) const;

  int documentFd_;
  Limits limits_;
  mutable std::mutex mutex_;
  mutable Ending lastEnding_;
};

}  // namespace gfx
