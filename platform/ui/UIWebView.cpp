// Web views: HTML shown as its plain text, other text as it is, other documents summarised.
#include "ui/UIWebView.h"

#include <algorithm>

#include "foundation/NSData.h"
#include "graphics/CGContext.h"
#include "graphics/TextRenderer.h"
#include "ui/UIGraphics.h"
#include "ui/UIScrollView.h"
#include "ui/detail/HtmlText.h"
#include "ui/detail/Text.h"

UIWebView::UIWebView() = default;
UIWebView::UIWebView(const CGRect& frame) : UIView(frame) {}

const std::shared_ptr<UIScrollView>& UIWebView::scrollView() {
  if (!scrollView_) {
    scrollView_ = std::make_shared<UIScrollView>(bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    scrollView_->markInternal();
    addSubview(scrollView_);
  }
  return scrollView_;
}

namespace {

bool IsTextType(const std::string& mime) {
  return mime.rfind("text/", 0) == 0;
}

}  // namespace

std::string UIWebView::TextOfHtml(const std::string& html) {
  return ui::detail::TextOfHtml(html);
}

namespace {

// What we can show of a document we cannot render: its kind and its size.
std::string DocumentSummary(const std::vector<std::uint8_t>& bytes, const std::string& mimeType) {
  static const std::string kPdfMagic = "%PDF-";
  bool pdf = bytes.size() >= kPdfMagic.size() &&
             std::equal(kPdfMagic.begin(), kPdfMagic.end(), bytes.begin());
  return (pdf ? std::string("PDF") : mimeType) + " document, " + std::to_string(bytes.size()) +
         " bytes";
}

}  // namespace

void UIWebView::show(std::vector<std::uint8_t> bytes, std::string mimeType, std::string encoding,
                     std::shared_ptr<NSURL> baseURL) {
  ui::AssertMainThread();
  content_ = std::move(bytes);
  mimeType_ = std::move(mimeType);
  encoding_ = std::move(encoding);
  baseURL_ = std::move(baseURL);
  ++loads_;
  std::string asText(content_.begin(), content_.end());
  if (mimeType_ == "text/html")
    text_ = TextOfHtml(asText);
  else if (IsTextType(mimeType_))
    text_ = asText;
  else
    text_ = DocumentSummary(content_, mimeType_);
  setNeedsDisplay();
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

void UIWebView::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx || text_.empty()) return;
  gfx::FontSpec font{14, false};
  gfx::TextOptions options;
  options.wrap = gfx::TextWrap::Word;
  options.width = std::max(1.0, rect.Width() - 16);
  CGSize size = gfx::MeasureText(text_, font, options);
  // Keep the scroll view's content size in step with what is shown.
  if (scrollView_) scrollView_->setContentSize({rect.Width(), size.height + 16});
  double offset = scrollView_ ? scrollView_->contentOffset().y : 0;
  ctx->SaveState();
  ctx->ClipToRect(rect);
  ctx->SetFillColor(UIColor::blackColor().CGColor());
  gfx::DrawText(*ctx, text_, font,
                {{rect.X() + 8, rect.Y() + 8 - offset}, {options.width, size.height}}, options);
  ctx->RestoreState();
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
  return out;
}
