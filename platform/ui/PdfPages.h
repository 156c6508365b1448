#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/CGGeometry.h"
#include "graphics/PdfWire.h"

class CGContext;
namespace fdn {
class BackgroundRequest;
}
namespace gfx {
class PdfPixels;
class PdfRenderer;
struct PdfInfo;
}  // namespace gfx

namespace ui {

// A PDF document as the web view shows it: its pages one under another at the layout's width
// with a small gap between them, in view points with the first page's top-left at (0, 0).
//
// Nothing of the document is read or drawn here: the renderer process (gfx::PdfRenderer) reads
// its pages (with what the first view shows, and the first page's text), then renders the parts
// in view at the scale they are shown at, each request on the thread pool and handed
// back through the main loop. Every part is cut from the device's pixel grid (pdfwire::Grid):
// its rows and columns are whole device pixels of its page, and the view is drawn from a whole
// device pixel, so parts meet their neighbours row for row at any scale and offset. Until a
// page's pixels come it is drawn white (or with the pixels it had at another scale, which stay
// when a new render fails). A render that failed is asked for again at a later drawing, after
// the pages that never failed, up to kRenderAttempts times in a row at one scale, unless it ran
// into the renderer's limits: then only at another scale. A page without any pixels whose
// render failed is drawn white with one line saying so, and the rest of the document stays
// readable. A page drawn at a reduced scale because its region is past the renderer's pixel
// bound is drawn as well as it can be: it is not asked for again. Main thread only.
class PdfPages {
 public:
  static constexpr double kPageGap = 8;
  static constexpr const char* PageFailedText = "This page could not be shown.";
  static constexpr int kRenderAttempts = 3;

  // Starts reading the document; `changed` runs (main thread) whenever what is shown changed:
  // the document was read (or found unreadable), a part of a page was rendered.
  // With a `firstView` (points, shown at `pixelsPerPoint`), the renderer that reads the document
  // also renders what that view shows first, the pages laid out at its width: what a new
  // document shows first.
  PdfPages(const std::vector<std::uint8_t>& bytes, std::function<void()> changed,
           CGSize firstView = {}, double pixelsPerPoint = 1);
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  // Until the renderer has answered, the document has no pages.
  bool IsRead() const { return state_ == State::Read; }
  bool IsUnreadable() const { return state_ == State::Unreadable; }
  int PageCount() const { return pageCount_; }
  // Pages laid out, at most gfx::PdfRenderer::kMaxPages.
  int LaidOutPageCount() const { return static_cast<int>(pageSizes_.size()); }
  // Why the renderer could not read the document, for the log; empty while it can.
  const std::string& UnreadableCause() const { return unreadableCause_; }
  // Empty until read (and for ever when the renderer could not read it or its text).
  const std::string& FirstPageText() const { return firstPageText_; }

  // Lays the pages out this wide. Cheap when the width is unchanged.
  void Layout(double width);
  double ContentHeight() const;
  CGRect PageFrame(int index) const;

  // Draws the pages that intersect `visible` with what has been rendered of them, and asks the
  // renderer for what is missing at `pixelsPerPoint` pixels a layout point.
  void Draw(CGContext& context, const CGRect& visible, double pixelsPerPoint);
  // The pages laid out on the device's pixel grid at `pixelsPerPoint`: where Draw puts them.
  const std::vector<gfx::pdfwire::GridPage>& Grid(double pixelsPerPoint);
  // The indexes of the pages the last Draw drew.
  const std::vector<int>& LastDrawnPages() const { return lastDrawn_; }
  // Pixels a layout point of what is shown of the page; 0 while none are.
  double ShownPixelsPerPoint(int page) const;
  // Whether the page's last render failed.
  bool PageFailed(int page) const { return failures_.count(page) > 0; }
  // The renders asked of the renderer so far (the first view's aside).
  int RendersAsked() const { return rendersAsked_; }
  // Whether a request to the renderer is under way.
  bool IsRendering() const { return request_ != nullptr; }

 private:
  enum class State { Reading, Read, Unreadable };
  // A rendered part of a page: its region in PDF points and its pixels' scale (pixels a PDF
  // point).
  struct Part {
    CGRect region;
    double pixelsPerPdfPoint = 0;
    std::shared_ptr<gfx::PdfPixels> pixels;
  };
  struct Wanted {
    int page = -1;
    CGRect region;
    double pixelsPerPdfPoint = 0;
    int width = 0, height = 0;  // pixels
  };
  // The renders of a page that failed in a row, at the scale of the last, and whether the last
  // ran into the renderer's limits.
  struct Failure {
    int count = 0;
    double pixelsPerPdfPoint = 0;
    bool limit = false;
  };
  void Read(std::optional<gfx::PdfInfo> info, bool limit);
  void Request(const Wanted& wanted);
  void RenderFailed(int page, double pixelsPerPdfPoint, bool limit);

  std::function<void()> changed_;
  std::shared_ptr<gfx::PdfRenderer> renderer_;
  State state_ = State::Reading;
  int pageCount_ = 0;
  std::vector<CGSize> pageSizes_;
  std::string firstPageText_;
  std::string unreadableCause_;
  double laidOutFor_ = -1;
  std::vector<CGRect> frames_;
  std::map<int, Part> parts_;
  std::map<int, Failure> failures_;
  int rendersAsked_ = 0;
  double firstWidth_ = 0, firstGap_ = 0;  // of the first view, in device pixels
  std::vector<gfx::pdfwire::GridPage> grid_;
  double gridWidth_ = -1, gridGap_ = -1;
  std::shared_ptr<fdn::BackgroundRequest> request_;
  std::vector<int> lastDrawn_;
};

}  // namespace ui
