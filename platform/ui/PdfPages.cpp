#include "ui/PdfPages.h"

#include <algorithm>
#include <cmath>

#include "foundation/BackgroundRequest.h"
#include "graphics/CGContext.h"
#include "graphics/PdfRenderer.h"
#include "graphics/TextRenderer.h"

namespace ui {

namespace {

CGRect Intersection(const CGRect& a, const CGRect& b) {
  const double left = std::max(a.X(), b.X()), top = std::max(a.Y(), b.Y());
  const double right = std::min(a.MaxX(), b.MaxX()), bottom = std::min(a.MaxY(), b.MaxY());
  if (right <= left || bottom <= top) return CGRectZero;
  return CGRectMake(left, top, right - left, bottom - top);
}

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

std::int64_t PixelCount(const CGRect& region, double scale) {
  return static_cast<std::int64_t>(PixelsFor(region.Width(), scale)) *
         PixelsFor(region.Height(), scale);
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
  const int width = static_cast<int>(std::floor(firstView.width * pixelsPerPoint));
  firstWidth_ = width;
  const int height = static_cast<int>(std::ceil(firstView.height * pixelsPerPoint));
  const double gap = kPageGap * pixelsPerPoint;
  request_ = fdn::BackgroundRequest::Start<std::optional<gfx::PdfInfo>>(
      [renderer, width, height, gap](const std::shared_ptr<const fdn::CancelToken>& token) {
        return renderer->Info([token] { return token->IsCancelled(); }, width, height, gap);
      },
      [this](fdn::RequestOutcome<std::optional<gfx::PdfInfo>> outcome) {
        request_.reset();
        if (!outcome.Value || !*outcome.Value)
          unreadableCause_ = gfx::PdfRenderer::Describe(renderer_->LastEnding());
        Read(outcome.Value ? std::move(*outcome.Value) : std::nullopt);
      });
  // Beside the pages: the text of a page that cannot be drawn cannot be read either, and the
  // pages need not wait for that. Shown once the document is read.
  textRequest_ = fdn::BackgroundRequest::Start<std::optional<std::string>>(
      [renderer](const std::shared_ptr<const fdn::CancelToken>& token) {
        return renderer->FirstPageText([token] { return token->IsCancelled(); });
      },
      [this](fdn::RequestOutcome<std::optional<std::string>> outcome) {
        textRequest_.reset();
        if (outcome.Value && *outcome.Value) firstPageText_ = std::move(**outcome.Value);
        auto changed = changed_;
        if (changed) changed();
      });
}

PdfPages::~PdfPages() {
  if (request_) request_->Cancel();
  if (textRequest_) textRequest_->Cancel();
}

void PdfPages::Read(std::optional<gfx::PdfInfo> info) {
  if (info && !info->pageSizes.empty()) {
    state_ = State::Read;
    pageCount_ = info->pageCount;
    pageSizes_ = std::move(info->pageSizes);
    for (auto& part : info->firstParts)
      parts_[part.page] =
          Part{part.region, part.pixels->Width() / pageSizes_[static_cast<size_t>(part.page)].width,
               std::move(part.pixels)};
    if (info->failedPage >= 0)
      RenderFailed(info->failedPage,
                   firstWidth_ / pageSizes_[static_cast<size_t>(info->failedPage)].width);
    const double width = laidOutFor_;
    laidOutFor_ = -1;
    if (width >= 0) Layout(width);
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

int PdfPages::FirstPageBelow(double y) const {
  auto first = std::partition_point(frames_.begin(), frames_.end(),
                                    [y](const CGRect& frame) { return frame.MaxY() <= y; });
  return static_cast<int>(first - frames_.begin());
}

double PdfPages::ShownPixelsPerPoint(int page) const {
  auto part = parts_.find(page);
  const CGRect frame = PageFrame(page);
  if (part == parts_.end() || frame.IsEmpty()) return 0;
  return part->second.pixelsPerPdfPoint * pageSizes_[static_cast<size_t>(page)].width /
         frame.Width();
}

void PdfPages::Draw(CGContext& context, const CGRect& visible, double pixelsPerPoint) {
  lastDrawn_.clear();
  if (visible.IsEmpty() || frames_.empty() || !(pixelsPerPoint > 0)) return;
  // Kept and asked for: the view and a quarter of it on every side, so that a short scroll
  // finds its pixels there.
  const CGRect around =
      CGRectMake(visible.X() - visible.Width() / 4, visible.Y() - visible.Height() / 4,
                 visible.Width() * 1.5, visible.Height() * 1.5);
  std::optional<Wanted> wanted, retry;
  const int count = static_cast<int>(frames_.size());
  for (int i = FirstPageBelow(visible.Y()); i < count; ++i) {
    const CGRect& frame = frames_[static_cast<size_t>(i)];
    if (frame.Y() >= visible.MaxY()) break;
    lastDrawn_.push_back(i);
    context.SetFillColor({1, 1, 1, 1});
    context.FillRect(Intersection(frame, visible));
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
    // Layout points a PDF point, and back.
    const double k = frame.Width() / pageSizes_[static_cast<size_t>(i)].width;
    auto toPdf = [&](const CGRect& r) {
      return CGRectMake((r.X() - frame.X()) / k, (r.Y() - frame.Y()) / k, r.Width() / k,
                        r.Height() / k);
    };
    if (shown) {
      const CGRect& r = part->second.region;
      part->second.pixels->Draw(context, CGRectMake(frame.X() + r.X() * k, frame.Y() + r.Y() * k,
                                                    r.Width() * k, r.Height() * k));
    }
    if (wanted) continue;
    const CGRect need = toPdf(Intersection(frame, visible));
    const double scale = pixelsPerPoint * k;
    CGRect region = toPdf(Intersection(frame, around));
    if (PixelCount(region, scale) > gfx::PdfRenderer::kMaxPixels) region = need;
    // A view larger than the renderer draws at once is drawn at the best scale it can: pixels
    // at that scale are as good as this view gets.
    double best = scale;
    if (PixelCount(region, scale) > gfx::PdfRenderer::kMaxPixels)
      best *= 0.99 * std::sqrt(static_cast<double>(gfx::PdfRenderer::kMaxPixels) /
                               static_cast<double>(PixelCount(region, scale)));
    if (shown && Holds(part->second.region, need) &&
        part->second.pixelsPerPdfPoint >= best * (1 - 1e-6) &&
        part->second.pixelsPerPdfPoint <= scale * (1 + 1e-6))
      continue;
    auto failure = failures_.find(i);
    if (failure == failures_.end()) {
      wanted = Wanted{i, region, best};
      continue;
    }
    // Tried again after the pages that never failed, and not for ever.
    const bool triesLeft = failure->second.count < kRenderAttempts ||
                           !SameScale(failure->second.pixelsPerPdfPoint, best);
    if (triesLeft && !retry) retry = Wanted{i, region, best};
  }
  // What lies far out of view is let go.
  for (auto it = parts_.begin(); it != parts_.end();)
    it = PageFrame(it->first).Intersects(around) ? std::next(it) : parts_.erase(it);
  if (!wanted) wanted = retry;
  if (wanted && !request_) Request(*wanted);
}

void PdfPages::RenderFailed(int page, double pixelsPerPdfPoint) {
  Failure& failure = failures_[page];
  failure.count = SameScale(failure.pixelsPerPdfPoint, pixelsPerPdfPoint) ? failure.count + 1 : 1;
  failure.pixelsPerPdfPoint = pixelsPerPdfPoint;
}

void PdfPages::Request(const Wanted& wanted) {
  ++rendersAsked_;
  auto renderer = renderer_;
  request_ = fdn::BackgroundRequest::Start<std::shared_ptr<gfx::PdfPixels>>(
      [renderer, wanted](const std::shared_ptr<const fdn::CancelToken>& token) {
        return renderer->Render(wanted.page, wanted.region,
                                PixelsFor(wanted.region.Width(), wanted.pixelsPerPdfPoint),
                                PixelsFor(wanted.region.Height(), wanted.pixelsPerPdfPoint),
                                [token] { return token->IsCancelled(); });
      },
      [this, wanted](fdn::RequestOutcome<std::shared_ptr<gfx::PdfPixels>> outcome) {
        request_.reset();
        if (outcome.Value && *outcome.Value) {
          parts_[wanted.page] = Part{wanted.region, wanted.pixelsPerPdfPoint, *outcome.Value};
          failures_.erase(wanted.page);
        } else {
          // The pixels it had stay on screen meanwhile.
          RenderFailed(wanted.page, wanted.pixelsPerPdfPoint);
        }
        auto changed = changed_;
        if (changed) changed();
      });
}

}  // namespace ui
