#include "ui/PdfPages.h"

#include <algorithm>
#include <cmath>

#include "foundation/BackgroundRequest.h"
#include "graphics/CGContext.h"
#include "graphics/PdfRenderer.h"
#include "graphics/TextRenderer.h"

namespace ui {

namespace {

// Whether `outer` holds `inner`, give or take rounding.
bool Holds(const CGRect& outer, const CGRect& inner) {
  constexpr double kSlack = 0.01;
  return outer.X() <= inner.X() + kSlack && outer.Y() <= inner.Y() + kSlack &&
         outer.MaxX() >= inner.MaxX() - kSlack && outer.MaxY() >= inner.MaxY() - kSlack;
}

bool SameScale(double a, double b) {
  return std::abs(a - b) <= 1e-6 * std::max(a, b);
}

// The pixels `region` takes at `scale` pixels a PDF point.
int PixelsFor(double length, double scale) {
  return static_cast<int>(std::clamp(std::ceil(length * scale - 1e-6), 1.0, 1e9));
}

// The line on a page that could not be rendered.
const gfx::FontSpec kFailedFont{14, false};
constexpr double kFailedMargin = 16;

}  // namespace

PdfPages::PdfPages(const std::vector<std::uint8_t>& bytes, std::function<void()> changed,
                   CGSize firstView, double pixelsPerPoint)
    : changed_(std::move(changed)), renderer_(gfx::PdfRenderer::ForDocument(bytes)) {
  if (!renderer_ || bytes.empty()) {
    state_ = State::Unreadable;
    unreadableCause_ = bytes.empty() ? "the document is empty" : "no memory to hold the document";
    return;
  }
  auto renderer = renderer_;
  // On the grid Draw finds for a layout of that width at that scale.
  firstWidth_ = std::max(1.0, firstView.width) * pixelsPerPoint;
  firstGap_ = kPageGap * pixelsPerPoint;
  const double width = firstWidth_, gap = firstGap_;
  // A row at least: the first page's text comes with the first view.
  const int height = std::max(1, static_cast<int>(std::ceil(firstView.height * pixelsPerPoint)));
  using Answer = std::pair<std::optional<gfx::PdfInfo>, gfx::PdfRenderer::Ending>;
  request_ = fdn::BackgroundRequest::Start<Answer>(
      [renderer, width, height, gap](const std::shared_ptr<const fdn::CancelToken>& token) {
        Answer answer;
        answer.first = renderer->Info([token] { return token->IsCancelled(); }, width, height, gap,
                                      &answer.second);
        return answer;
      },
      [this](fdn::RequestOutcome<Answer> outcome) {
        request_.reset();
        std::optional<gfx::PdfInfo> info;
        bool limit = false;
        if (outcome.Value) {
          info = std::move(outcome.Value->first);
          limit = outcome.Value->second.HitLimit();
          if (!info) unreadableCause_ = gfx::PdfRenderer::Describe(outcome.Value->second);
        } else {
          unreadableCause_ = outcome.Error;
        }
        Read(std::move(info), limit);
      });
}

PdfPages::~PdfPages() {
  if (request_) request_->Cancel();
}

void PdfPages::Read(std::optional<gfx::PdfInfo> info, bool limit) {
  if (info && !info->pageSizes.empty()) {
    state_ = State::Read;
    pageCount_ = info->pageCount;
    pageSizes_ = std::move(info->pageSizes);
    std::vector<gfx::pdfwire::PageSize> sizes;
    for (const auto& size : pageSizes_) sizes.push_back({size.width, size.height});
    const auto grid = gfx::pdfwire::Grid(sizes, firstWidth_, firstGap_);
    for (auto& part : info->firstParts) {
      const double scale = grid[static_cast<size_t>(part.page)].scale;
      parts_[part.page] = Part{part.region, scale, std::move(part.pixels)};
    }
    if (info->failedPage >= 0)
      RenderFailed(info->failedPage, grid[static_cast<size_t>(info->failedPage)].scale, limit);
    const double width = laidOutFor_;
    laidOutFor_ = -1;
    if (width >= 0) Layout(width);
    firstPageText_ = info->firstPageText.value_or("");
  } else {
    state_ = State::Unreadable;
  }
  // The last thing done here: whoever is told may let this go.
  auto changed = changed_;
  if (changed) changed();
}

void PdfPages::Layout(double width) {
  if (width == laidOutFor_) return;
  laidOutFor_ = width;
  frames_.clear();
  const double w = std::max(1.0, width);
  double y = 0;
  for (const auto& size : pageSizes_) {
    const double height = size.height * w / size.width;
    frames_.push_back(CGRectMake(0, y, w, height));
    y += height + kPageGap;
  }
}

double PdfPages::ContentHeight() const {
  return frames_.empty() ? 0 : frames_.back().MaxY();
}

CGRect PdfPages::PageFrame(int index) const {
  if (index < 0 || index >= static_cast<int>(frames_.size())) return CGRectZero;
  return frames_[static_cast<size_t>(index)];
}

const std::vector<gfx::pdfwire::GridPage>& PdfPages::Grid(double pixelsPerPoint) {
  // As the first view's: the same numbers give the same grid.
  const double width = std::max(1.0, laidOutFor_) * pixelsPerPoint;
  const double gap = kPageGap * pixelsPerPoint;
  if (width != gridWidth_ || gap != gridGap_ || grid_.size() != pageSizes_.size()) {
    std::vector<gfx::pdfwire::PageSize> sizes;
    for (const auto& size : pageSizes_) sizes.push_back({size.width, size.height});
    grid_ = gfx::pdfwire::Grid(sizes, width, gap);
    gridWidth_ = width;
    gridGap_ = gap;
  }
  return grid_;
}

double PdfPages::ShownPixelsPerPoint(int page) const {
  auto part = parts_.find(page);
  const CGRect frame = PageFrame(page);
  if (part == parts_.end() || frame.IsEmpty()) return 0;
  return part->second.pixelsPerPdfPoint * pageSizes_[static_cast<size_t>(page)].width /
         frame.Width();
}

namespace {

// Whole device pixels [from, until).
struct Span {
  std::int64_t from = 0, until = 0;
  bool Empty() const { return until <= from; }
  Span Within(std::int64_t low, std::int64_t high) const {
    return {std::max(from, low), std::min(until, high)};
  }
  Span Widened() const {
    const std::int64_t quarter = (until - from) / 4;
    return {from - quarter, until + quarter};
  }
};

}  // namespace

void PdfPages::Draw(CGContext& context, const CGRect& visible, double pixelsPerPoint) {
  lastDrawn_.clear();
  if (visible.IsEmpty() || frames_.empty() || !(pixelsPerPoint > 0)) return;
  const double ppp = pixelsPerPoint;
  const auto& grid = Grid(ppp);
  // The view's top-left on a whole device pixel, rounded once: content pixel (x, y) of the grid
  // is drawn at (x, y) / ppp from here, and lands on the device's pixel.
  const auto left = static_cast<std::int64_t>(std::llround(visible.X() * ppp));
  const auto top = static_cast<std::int64_t>(std::llround(visible.Y() * ppp));
  const Span rows{top, top + static_cast<std::int64_t>(std::ceil(visible.Height() * ppp))};
  const Span columns{left, left + static_cast<std::int64_t>(std::ceil(visible.Width() * ppp))};
  // Kept and asked for: the view and a quarter of it on every side, so that a short scroll
  // finds its pixels there.
  const Span rowsAround = rows.Widened(), columnsAround = columns.Widened();
  context.SaveState();
  context.TranslateCTM(visible.X() - static_cast<double>(left) / ppp,
                       visible.Y() - static_cast<double>(top) / ppp);
  auto rect = [ppp](double x, double y, double width, double height) {
    return CGRectMake(x / ppp, y / ppp, width / ppp, height / ppp);
  };
  std::optional<Wanted> wanted, retry;
  const int count = static_cast<int>(grid.size());
  const int first = static_cast<int>(
      std::partition_point(grid.begin(), grid.end(),
                           [&](const auto& page) { return page.top + page.rows <= rows.from; }) -
      grid.begin());
  for (int i = first; i < count; ++i) {
    const auto& page = grid[static_cast<size_t>(i)];
    if (page.top >= rows.until) break;
    lastDrawn_.push_back(i);
    const double s = page.scale;
    const CGRect frame = rect(0, static_cast<double>(page.top), static_cast<double>(page.columns),
                              static_cast<double>(page.rows));
    context.SetFillColor({1, 1, 1, 1});
    context.FillRect(frame);
    auto part = parts_.find(i);
    const bool shown = part != parts_.end();
    if (!shown && PageFailed(i)) {
      gfx::TextOptions options;
      options.align = gfx::TextAlign::Center;
      options.width = std::max(1.0, frame.Width() - 2 * kFailedMargin);
      context.SetFillColor({0.3, 0.3, 0.3, 1});
      gfx::DrawText(context, PageFailedText, kFailedFont,
                    CGRectMake(frame.X() + kFailedMargin, frame.Y() + kFailedMargin, options.width,
                               frame.Height()),
                    options);
    }
    // A part at this grid's scale covers whole pixels of it; one at another scale (the view was
    // zoomed) is drawn scaled until its pixels at this one come.
    if (shown) {
      const CGRect& r = part->second.region;
      part->second.pixels->Draw(context, rect(r.X() * s, static_cast<double>(page.top) + r.Y() * s,
                                              r.Width() * s, r.Height() * s));
    }
    if (wanted) continue;
    // The page's own pixels in view, and around it.
    const Span needRows = Span{rows.from - page.top, rows.until - page.top}.Within(0, page.rows);
    const Span needColumns = columns.Within(0, page.columns);
    if (needRows.Empty() || needColumns.Empty()) continue;
    const Span aroundRows =
        Span{rowsAround.from - page.top, rowsAround.until - page.top}.Within(0, page.rows);
    const Span aroundColumns = columnsAround.Within(0, page.columns);
    auto region = [s](const Span& x, const Span& y) {
      return CGRectMake(static_cast<double>(x.from) / s, static_cast<double>(y.from) / s,
                        static_cast<double>(x.until - x.from) / s,
                        static_cast<double>(y.until - y.from) / s);
    };
    auto pixels = [](const Span& x, const Span& y) {
      return (x.until - x.from) * (y.until - y.from);
    };
    const CGRect need = region(needColumns, needRows);
    Wanted want{i, region(aroundColumns, aroundRows), s,
                static_cast<int>(aroundColumns.until - aroundColumns.from),
                static_cast<int>(aroundRows.until - aroundRows.from)};
    if (pixels(aroundColumns, aroundRows) > gfx::PdfRenderer::kMaxPixels) {
      want = {i, need, s, static_cast<int>(needColumns.until - needColumns.from),
              static_cast<int>(needRows.until - needRows.from)};
    }
    // A view larger than the renderer draws at once is drawn at the best scale it can, off the
    // grid: pixels at that scale are as good as this view gets.
    if (const auto all = pixels(needColumns, needRows); all > gfx::PdfRenderer::kMaxPixels) {
      want.pixelsPerPdfPoint =
          s * 0.99 *
          std::sqrt(static_cast<double>(gfx::PdfRenderer::kMaxPixels) / static_cast<double>(all));
      want.width = PixelsFor(need.Width(), want.pixelsPerPdfPoint);
      want.height = PixelsFor(need.Height(), want.pixelsPerPdfPoint);
    }
    if (shown && Holds(part->second.region, need) &&
        part->second.pixelsPerPdfPoint >= want.pixelsPerPdfPoint * (1 - 1e-6) &&
        part->second.pixelsPerPdfPoint <= s * (1 + 1e-6))
      continue;
    auto failure = failures_.find(i);
    if (failure == failures_.end()) {
      wanted = want;
      continue;
    }
    // Tried again after the pages that never failed, and not for ever: a page that ran into
    // the renderer's limits would again at the same scale.
    const bool sameScale = SameScale(failure->second.pixelsPerPdfPoint, want.pixelsPerPdfPoint);
    const bool triesLeft =
        !sameScale || (!failure->second.limit && failure->second.count < kRenderAttempts);
    if (triesLeft && !retry) retry = want;
  }
  context.RestoreState();
  // What lies far out of view is let go.
  for (auto it = parts_.begin(); it != parts_.end();) {
    const auto& page = grid[static_cast<size_t>(it->first)];
    const bool near = page.top < rowsAround.until && page.top + page.rows > rowsAround.from;
    it = near ? std::next(it) : parts_.erase(it);
  }
  if (!wanted) wanted = retry;
  if (wanted && !request_) Request(*wanted);
}

void PdfPages::RenderFailed(int page, double pixelsPerPdfPoint, bool limit) {
  Failure& failure = failures_[page];
  failure.count = SameScale(failure.pixelsPerPdfPoint, pixelsPerPdfPoint) ? failure.count + 1 : 1;
  failure.pixelsPerPdfPoint = pixelsPerPdfPoint;
  failure.limit = limit;
}

void PdfPages::Request(const Wanted& wanted) {
  ++rendersAsked_;
  auto renderer = renderer_;
  using Answer = std::pair<std::shared_ptr<gfx::PdfPixels>, gfx::PdfRenderer::Ending>;
  request_ = fdn::BackgroundRequest::Start<Answer>(
      [renderer, wanted](const std::shared_ptr<const fdn::CancelToken>& token) {
        Answer answer;
        answer.first = renderer->Render(
            wanted.page, wanted.region, wanted.width, wanted.height,
            [token] { return token->IsCancelled(); }, &answer.second);
        return answer;
      },
      [this, wanted](fdn::RequestOutcome<Answer> outcome) {
        request_.reset();
        if (outcome.Value && outcome.Value->first) {
          parts_[wanted.page] =
              Part{wanted.region, wanted.pixelsPerPdfPoint, std::move(outcome.Value->first)};
          failures_.erase(wanted.page);
        } else {
          // The pixels it had stay on screen meanwhile.
          RenderFailed(wanted.page, wanted.pixelsPerPdfPoint,
                       outcome.Value && outcome.Value->second.HitLimit());
        }
        auto changed = changed_;
        if (changed) changed();
      });
}

}  // namespace ui
