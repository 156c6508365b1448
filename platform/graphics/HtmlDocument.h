#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/CGGeometry.h"
#include "graphics/HtmlMarkup.h"

class CGContext;

namespace gfx {

// An HTML page laid out with CSS (the page's style elements over a default style sheet) and
// drawn over cairo. Laid out at the width the page's viewport asks for and scaled to fill the
// view, or at the view's own width when it asks for none; all geometry here is in view points
// with the page's top-left at (0, 0). Pages that are not well-formed show what the parser makes
// of them; markup beyond MarkupLimits is not laid out, and a page whose styles would still take
// the layout too long (boxes sized to their content nested deep) is shown as its text. Nothing the
// page links to (pictures, style sheets) is fetched: only pictures inside the page (data:
// addresses) are shown. Not thread-safe: one page is used by one thread at a time.
class HtmlDocument {
 public:
  // The narrowest and widest layout a page's viewport can ask for.
  static constexpr int kMinLayoutWidth = 64;
  static constexpr int kMaxLayoutWidth = 2048;

  // The pictures inside the page together hold at most `picturePixels` decoded pixels; those
  // past it are not decoded, keep the size they declare and draw as empty boxes. By default one
  // picture of the largest the decoder takes.
  static constexpr std::int64_t kDefaultPicturePixels = 8 * 1024 * 1024;

  explicit HtmlDocument(std::string_view html, const MarkupLimits& limits = {},
                        std::int64_t picturePixels = kDefaultPicturePixels);
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  // Lays the page out for a view of this size (points). Cheap when the size is unchanged.
  void Layout(CGSize viewSize);
  // The laid-out page's height and the layout width's scale to the view (1 until laid out).
  double ContentHeight() const;
  double Scale() const;
  // The width the page is laid out at, in CSS pixels.
  int LayoutWidth() const;
  // The page's markup within MarkupLimits: the part of it that is laid out.
  const std::string& Markup() const;
  // Whether the markup was longer than the limits allow, or nested too deep.
  bool WasCut() const;
  bool WasFlattened() const;

  // Draws the part of the page that lies in `visible` into the context, whose origin is the
  // page's top-left. Only what intersects `visible` is drawn.
  void Draw(CGContext& context, const CGRect& visible);

  // A tap at a point of the page: the address of the link it lands on, as the page wrote it.
  std::optional<std::string> LinkAt(CGPoint point);

  // The words and other text runs as laid out, in document order.
  struct TextRun {
    std::string text;
    CGRect frame;
  };
  std::vector<TextRun> TextRuns() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
