#pragma once

#include "ui/UIView.h"

#include <cstdint>

class NSData;
class NSURL;
class UIScrollView;

// Shows a document. HTML is shown as its plain text (tags dropped, entities decoded, white space
// collapsed), wrapped to the view's width and moved by its scroll view's content offset; other
// text types are shown as they are; other types show nothing but are kept (type and length).
class UIWebView : public UIView {
 public:
  UIWebView();
  explicit UIWebView(const CGRect& frame);

  const std::shared_ptr<UIScrollView>& scrollView();
  void loadHTMLString(const std::string& html, const std::shared_ptr<NSURL>& baseURL);
  void loadData(const NSData& data, const std::string& mimeType,
                const std::string& textEncodingName, const std::shared_ptr<NSURL>& baseURL);
  void loadData(const std::shared_ptr<NSData>& data, const std::string& mimeType,
                const std::string& textEncodingName, const std::shared_ptr<NSURL>& baseURL);

  const std::string& mimeType() const { return mimeType_; }
  const std::vector<std::uint8_t>& content() const { return content_; }
  const std::string& textEncodingName() const { return encoding_; }
  // The text shown; for types that are not text, a line with the document's kind and size.
  const std::string& shownText() const { return text_; }
  const std::shared_ptr<NSURL>& baseURL() const { return baseURL_; }
  int loadCount() const { return loads_; }

  void drawRect(const CGRect& rect) override;
  std::string dumpDetails() const override;

  // The plain text of an HTML document.
  static std::string TextOfHtml(const std::string& html);

 private:
  void show(std::vector<std::uint8_t> bytes, std::string mimeType, std::string encoding,
            std::shared_ptr<NSURL> baseURL);

  std::shared_ptr<UIScrollView> scrollView_;
  std::vector<std::uint8_t> content_;
  std::string mimeType_;
  std::string encoding_;
  std::string text_;
  std::shared_ptr<NSURL> baseURL_;
  int loads_ = 0;
};
