// Web views: HTML pages laid out and drawn, PDF pages rendered, other text as it is, other
// documents summarised.
#include "ui/UIWebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/NSData.h"
#include "graphics/CGContext.h"
#include "graphics/HtmlDocument.h"
#include "graphics/TextRenderer.h"
#include "ui/PdfPages.h"
#include "ui/UIGraphics.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/detail/HtmlText.h"
#include "ui/detail/Text.h"

// The web view's scroll view draws the document, in the content's coordinates: its picture moves
// with its bounds, so a spring back or any other animated offset shows the page moving.
class UIWebView::DocumentScrollView : public UIScrollView {
 public:
  DocumentScrollView(UIWebView& web, const CGRect& frame) : UIScrollView(frame), web_(&web) {}
  // The web view is gone; someone else still holds its scroll view.
  void forgetWebView() { web_ = nullptr; }
  void drawRect(const CGRect& rect) override {
    if (web_) web_->drawDocument(rect);
  }

 private:
  UIWebView* web_;
};

UIWebView::UIWebView() = default;
UIWebView::UIWebView(const CGRect& frame) : UIView(frame) {}
UIWebView::~UIWebView() {
  if (!scrollView_) return;
  scrollView_->Scrolled.Remove(scrolled_);
  static_cast<DocumentScrollView&>(*scrollView_).forgetWebView();
}

const std::shared_ptr<UIScrollView>& UIWebView::scrollView() {
  if (!scrollView_) {
    scrollView_ = std::make_shared<DocumentScrollView>(*this, bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    scrollView_->markInternal();
    scrollView_->setContentSize({bounds().size.width, contentHeight_});
    // The scroll view draws what its offset shows, so a new offset is a new picture.
    auto* scroll = scrollView_.get();
    scrolled_ = sys::Event<UIScrollView&>::MakeHandler(
        [scroll](UIScrollView&) { scroll->setNeedsDisplay(); });
    scrollView_->Scrolled.Add(scrolled_);
    addSubview(scrollView_);
    setNeedsDisplay();
  }
  return scrollView_;
}

namespace {

bool IsTextType(const std::string& mime) {
  return mime.rfind("text/", 0) == 0;
}

bool HasPdfMagic(const std::vector<std::uint8_t>& bytes) {
  static const std::string kPdfMagic = "%PDF-";
  return bytes.size() >= kPdfMagic.size() &&
         std::equal(kPdfMagic.begin(), kPdfMagic.end(), bytes.begin());
}

// What we can show of a document we cannot render: its kind and its size.
std::string DocumentSummary(const std::vector<std::uint8_t>& bytes, const std::string& mimeType) {
  return (HasPdfMagic(bytes) ? std::string("PDF") : mimeType) + " document, " +
         std::to_string(bytes.size()) + " bytes";
}

std::string TrimmedLines(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// Plain text and the summary line: set in the system font, inside a margin.
constexpr double kTextMargin = 8;
const gfx::FontSpec kTextFont{14, false};

gfx::TextOptions WrappedTo(double width) {
  gfx::TextOptions options;
  options.wrap = gfx::TextWrap::Word;
  options.width = std::max(1.0, width - 2 * kTextMargin);
  return options;
}

// Behind and between a PDF's pages.
const CGColor kPdfBackground{0.5, 0.5, 0.5, 1};

}  // namespace

std::string UIWebView::TextOfHtml(const std::string& html) {
  return ui::detail::TextOfHtml(html);
}

void UIWebView::show(std::vector<std::uint8_t> bytes, std::string mimeType, std::string encoding,
                     std::shared_ptr<NSURL> baseURL) {
  ui::AssertMainThread();
  content_ = std::move(bytes);
  mimeType_ = std::move(mimeType);
  encoding_ = std::move(encoding);
  baseURL_ = std::move(baseURL);
  ++loads_;
  page_.reset();
  // Let go once the new one has started: a document's renderer and pixels take a while to give
  // back.
  auto previous = std::move(pdf_);
  zoom_ = 1;
  const std::string_view asText(reinterpret_cast<const char*>(content_.data()), content_.size());
  if (mimeType_ == "text/html") {
    // The page's pictures together hold a few screens of pixels at the screen's scale.
    const auto& screen = UIScreen::mainScreen();
    const CGSize size = screen.bounds().size;
    const double pixels =
        kPagePictureScreens * size.width * size.height * screen.scale() * screen.scale();
    page_ = std::make_unique<gfx::HtmlDocument>(asText, gfx::MarkupLimits{},
                                                static_cast<std::int64_t>(pixels));
    // The text of the part that is laid out, not of what the limits left out.
    text_ = TextOfHtml(page_->Markup());
  } else if (IsTextType(mimeType_)) {
    text_ = asText;
  } else if (content_.empty()) {
    text_.clear();
  } else if (mimeType_ == "application/pdf" || HasPdfMagic(content_)) {
    // Empty until the renderer has read it.
    text_.clear();
    // The renderer that reads it renders what the view shows first (and the quarter view below
    // that a drawing keeps), fitted to the width.
    const CGSize view = bounds().size;
    pdf_ = std::make_unique<ui::PdfPages>(
        content_, [this] { pdfChanged(); }, CGSize{view.width, view.height * 1.25},
        UIScreen::mainScreen().scale());
  } else {
    text_ = DocumentSummary(content_, mimeType_);
  }
  // Whatever is shown, a person can scroll it.
  scrollView();
  layoutContent();
  documentChanged();
  // A new document starts at its top. A page pulled down past its top (a pull to refresh, and
  // where a refresh leaves it) stays there.
  {
    const CGPoint top = scrollView_->minimumContentOffset();
    const CGPoint offset = scrollView_->contentOffset();
    if (offset.x > top.x || offset.y > top.y)
      scrollView_->setContentOffset({std::min(offset.x, top.x), std::min(offset.y, top.y)});
  }
}

void UIWebView::loadHTMLString(const std::string& html, const std::shared_ptr<NSURL>& baseURL) {
  show({html.begin(), html.end()}, "text/html", "utf-8", baseURL);
}

void UIWebView::loadData(const NSData& data, const std::string& mimeType,
                         const std::string& textEncodingName,
                         const std::shared_ptr<NSURL>& baseURL) {
  show(data.data(), mimeType, textEncodingName, baseURL);
}

void UIWebView::loadData(const std::shared_ptr<NSData>& data, const std::string& mimeType,
                         const std::string& textEncodingName,
                         const std::shared_ptr<NSURL>& baseURL) {
  show(data ? data->data() : std::vector<std::uint8_t>{}, mimeType, textEncodingName, baseURL);
}

void UIWebView::layoutContent() {
  const CGSize size = bounds().size;
  contentHeight_ = 0;
  // Laid out once the view has a width; a resize lays it out again.
  if (size.width > 0) {
    if (page_) {
      page_->Layout(size);
      contentHeight_ = page_->ContentHeight();
    } else if (pdf_) {
      pdf_->Layout(size.width * zoom_);
      contentHeight_ = pdf_->ContentHeight();
    } else if (!text_.empty()) {
      contentHeight_ =
          gfx::MeasureText(text_, kTextFont, WrappedTo(size.width)).height + 2 * kTextMargin;
    }
  }
  const double width = pdf_ && contentHeight_ > 0 ? size.width * zoom_ : size.width;
  if (scrollView_) scrollView_->setContentSize({width, contentHeight_});
}

void UIWebView::didResize() {
  layoutContent();
  documentChanged();
}

void UIWebView::pdfChanged() {
  if (!pdf_) return;
  if (pdf_->IsUnreadable()) {
    const std::string cause = pdf_->UnreadableCause();
    pdf_.reset();
    text_ = DocumentSummary(content_, mimeType_);
    layoutContent();
    documentChanged();
    auto self = shared_from_this();
    LoadFailed.Raise(*this, cause);
    return;
  }
  if (pdf_->IsRead()) {
    if (contentHeight_ == 0) layoutContent();
    if (text_.empty()) text_ = TrimmedLines(pdf_->FirstPageText());
  }
  documentChanged();
}

bool UIWebView::takesZoom() const {
  return pdf_ && pdf_->IsRead();
}

void UIWebView::zoomAt(CGPoint at, double factor) {
  if (!takesZoom() || !scrollView_ || !(factor > 0)) return;
  const double zoom = std::clamp(zoom_ * factor, 1.0, kMaxZoom);
  if (zoom == zoom_) return;
  // The point under the pointer stays where it is.
  const CGPoint local = convertPointFromView(at, nullptr);
  const CGPoint offset = scrollView_->contentOffset();
  const double ratio = zoom / zoom_;
  zoom_ = zoom;
  layoutContent();
  const CGPoint low = scrollView_->minimumContentOffset(),
                high = scrollView_->maximumContentOffset();
  scrollView_->setContentOffset(
      {std::clamp((offset.x + local.x) * ratio - local.x, low.x, high.x),
       std::clamp((offset.y + local.y) * ratio - local.y, low.y, high.y)});
  documentChanged();
}

void UIWebView::documentChanged() {
  setNeedsDisplay();
  if (scrollView_) scrollView_->setNeedsDisplay();
}

double UIWebView::scrollOffset() const {
  return scrollView_ ? scrollView_->contentOffset().y : 0;
}

void UIWebView::drawRect(const CGRect& rect) {
  // Without a scroll view the document stands at its top, in this view's coordinates.
  if (!scrollView_) drawDocument(rect);
}

void UIWebView::drawDocument(const CGRect& visible) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx || visible.IsEmpty()) return;
  ctx->SaveState();
  ctx->ClipToRect(visible);
  if (page_) {
    page_->Draw(*ctx, visible);
  } else if (pdf_) {
    ctx->SetFillColor(kPdfBackground);
    ctx->FillRect(visible);
    pdf_->Draw(*ctx, visible, UIScreen::mainScreen().scale());
  } else if (!text_.empty()) {
    const auto options = WrappedTo(visible.Width());
    ctx->SetFillColor(UIColor::blackColor().CGColor());
    gfx::DrawText(*ctx, text_, kTextFont,
                  {{kTextMargin, kTextMargin}, {options.width, contentHeight_}}, options);
  }
  ctx->RestoreState();
}

bool UIWebView::touchEnded(CGPoint point) {
  if (!page_) return false;
  auto link = page_->LinkAt({point.x, point.y + scrollOffset()});
  if (!link) return false;
  auto self = shared_from_this();
  LinkTapped.Raise(*this, *link);
  return true;
}

std::string UIWebView::dumpDetails() const {
  if (mimeType_.empty()) return {};
  std::string out = mimeType_ + " " + std::to_string(content_.size());
  if (!text_.empty()) {
    std::string flat = text_;
    for (auto& c : flat)
      if (c == '\n') c = ' ';
    out += ' ';
    out += ui::detail::Quoted(ui::detail::FirstCharacters(flat, 80));
  }
  return out + " height " + std::to_string(std::lround(contentHeight_));
}
