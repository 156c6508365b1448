#pragma once

#include "ui/UIView.h"

#include <cstdint>

#include "system/Event.h"

class NSData;
class NSURL;
class UIScrollView;
namespace gfx {
class HtmlDocument;
}  // namespace gfx
namespace ui {
class PdfPages;
}

// Shows a document. HTML is laid out with its CSS and drawn (gfx::HtmlDocument: at the width
// the page's viewport asks for, scaled to the view's width); a PDF's pages are drawn one under
// another at the view's width (ui::PdfPages: read and rendered in a renderer process, only the
// parts in view, at the screen's scale; until the renderer has read it the document is empty);
// other text types are shown as they are, wrapped; a document neither can read shows a line
// with its kind and size, and an empty one shows nothing. The content moves by the scroll
// view's content offset, and the scroll view's content size follows the content; a new document
// starts at its top (an offset pulled down past the top is kept). A PDF zooms (zoomAt: the
// desktop's Ctrl+wheel, the phone's pinch) from fitting the view's width to kMaxZoom times
// that, about the point under the pointer. Nothing is fetched: not what a page refers to, not
// a link tapped (LinkTapped reports it). Main thread only.
class UIWebView : public UIView {
 public:
  // A page's pictures together hold at most this many screens' area of decoded pixels; those
  // past it show as empty boxes of their size.
  static constexpr double kPagePictureScreens = 4;
  static constexpr double kMaxZoom = 4;

  UIWebView();
  explicit UIWebView(const CGRect& frame);
  ~UIWebView() override;

  const std::shared_ptr<UIScrollView>& scrollView();
  void loadHTMLString(const std::string& html, const std::shared_ptr<NSURL>& baseURL);
  void loadData(const NSData& data, const std::string& mimeType,
                const std::string& textEncodingName, const std::shared_ptr<NSURL>& baseURL);
  void loadData(const std::shared_ptr<NSData>& data, const std::string& mimeType,
                const std::string& textEncodingName, const std::shared_ptr<NSURL>& baseURL);

  const std::string& mimeType() const { return mimeType_; }
  const std::vector<std::uint8_t>& content() const { return content_; }
  const std::string& textEncodingName() const { return encoding_; }
  // The document's text: an HTML page's plain text (of the part within the layout's limits), a
  // PDF's first page (once read), a text as it is; for a document that cannot be shown, a line
  // with its kind and size.
  const std::string& shownText() const { return text_; }
  const std::shared_ptr<NSURL>& baseURL() const { return baseURL_; }
  int loadCount() const { return loads_; }
  // The height of the content as laid out for the view's width, in points.
  double contentHeight() const { return contentHeight_; }
  // The laid-out page or PDF document, when that is what is shown (a PDF also while it is
  // read); null otherwise.
  const gfx::HtmlDocument* htmlDocument() const { return page_.get(); }
  const ui::PdfPages* pdfDocument() const { return pdf_.get(); }
  // How far a PDF is zoomed: 1 fits the view's width.
  double zoomScale() const { return zoom_; }

  // A document loaded cannot be shown (a PDF the renderer cannot read): the view and why, for
  // the log. The view shows the document's kind and size meanwhile.
  sys::Event<UIWebView&, const std::string&> LoadFailed;
  // A tap landed on a link of the page: the view and the link's address as the page wrote it.
  sys::Event<UIWebView&, const std::string&> LinkTapped;

  void drawRect(const CGRect& rect) override;
  std::string dumpDetails() const override;
  bool touchEnded(CGPoint point) override;
  bool takesZoom() const override;
  bool drawsAtScreenScale() const override { return pdf_ != nullptr; }
  void zoomAt(CGPoint at, double factor) override;

  // The plain text of an HTML document.
  static std::string TextOfHtml(const std::string& html);

 protected:
  void didResize() override;

 private:
  class DocumentScrollView;
  void show(std::vector<std::uint8_t> bytes, std::string mimeType, std::string encoding,
            std::shared_ptr<NSURL> baseURL);
  // Lays the content out for the view's size and passes its height to the scroll view.
  void layoutContent();
  // The content offset the drawing and touches follow (vertical only).
  double scrollOffset() const;
  // Draws the part of the document in `visible` (the document's coordinates).
  void drawDocument(const CGRect& visible);
  // The document or its layout changed: whatever draws it draws again.
  void documentChanged();
  // The PDF renderer has read the document, or rendered a part of it.
  void pdfChanged();

  std::shared_ptr<UIScrollView> scrollView_;
  sys::Event<UIScrollView&>::Handler scrolled_;
  std::vector<std::uint8_t> content_;
  std::string mimeType_;
  std::string encoding_;
  std::string text_;
  std::shared_ptr<NSURL> baseURL_;
  std::unique_ptr<gfx::HtmlDocument> page_;
  std::unique_ptr<ui::PdfPages> pdf_;
  double contentHeight_ = 0;
  double zoom_ = 1;
  int loads_ = 0;
};
