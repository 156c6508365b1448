#include "graphics/HtmlDocument.h"

#include <cairo.h>
#include <litehtml/litehtml.h>
// Needs litehtml.h first.
#include <litehtml/el_text.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/CGContext.h"
#include "graphics/HtmlContainer.h"

namespace gfx {
namespace {

// How elements look when the page says nothing: the usual defaults of a browser, for the
// elements litehtml knows.
constexpr const char* kDefaultStyles = R"css(
html, address, blockquote, body, center, div, figure, figcaption, footer, form, header, hr,
legend, main, p, pre, xmp, listing, plaintext, article, aside, h1, h2, h3, h4, h5, h6, nav,
section, dl, dt, dd, ol, ul, menu, dir, fieldset, details, summary { display: block; }
head, script, style, title, meta, link, base, template, noscript, area, param, datalist, rp,
[hidden] { display: none; }
html { background-color: white; color: black; }
body { margin: 8px; }
p, blockquote, figure, dl, pre, xmp, listing, plaintext { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; }
h1, h2, h3, h4, h5, h6, b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
code, kbd, samp, tt, pre, xmp, listing, plaintext { font-family: monospace; }
pre, xmp, listing, plaintext { white-space: pre; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
big { font-size: larger; }
small, sub, sup { font-size: smaller; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
center { text-align: center; }
nobr { white-space: nowrap; }
a[href] { color: #0000ee; text-decoration: underline; }
hr { border: 1px inset #808080; margin-top: 0.5em; margin-bottom: 0.5em; }
ul, ol, menu, dir { padding-left: 40px; margin-top: 1em; margin-bottom: 1em; }
ul ul, ul ol, ol ul, ol ol { margin-top: 0; margin-bottom: 0; }
ul, menu, dir { list-style-type: disc; }
ul ul, ol ul { list-style-type: circle; }
ol { list-style-type: decimal; }
li { display: list-item; }
dd { margin-left: 40px; }
table { display: table; border-collapse: separate; border-spacing: 2px; text-indent: 0; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
colgroup { display: table-column-group; }
col { display: table-column; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
img { display: inline-block; }
br { display: block; }
)css";

// The default styles, parsed once for every page.
litehtml::context& SharedContext() {
  static litehtml::context* context = [] {
    auto* c = new litehtml::context();
    c->load_master_stylesheet(kDefaultStyles);
    return c;
  }();
  return *context;
}

std::string Trim(std::string s) {
  const char* space = " \t\r\n";
  s.erase(0, s.find_first_not_of(space));
  s.erase(s.find_last_not_of(space) + 1);
  return s;
}

// The width the page's viewport setting asks for ("width=290, user-scalable=no"); nullopt for
// none or device-width.
std::optional<int> ViewportWidth(const litehtml::document::ptr& document) {
  auto root = document ? document->root() : nullptr;
  if (!root) return std::nullopt;
  auto meta = root->select_one("meta[name=viewport]");
  const char* content = meta ? meta->get_attr("content") : nullptr;
  if (!content) return std::nullopt;
  std::string text = content;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(",;", start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    start = end + 1;
    auto eq = item.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(item.substr(0, eq));
    std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    if (key != "width") continue;
    std::string value = Trim(item.substr(eq + 1));
    char* parsed = nullptr;
    double width = std::strtod(value.c_str(), &parsed);
    if (parsed == value.c_str() || !std::isfinite(width)) return std::nullopt;
    return std::clamp(static_cast<int>(std::lround(std::clamp(width, 0.0, 1e6))),
                      HtmlDocument::kMinLayoutWidth, HtmlDocument::kMaxLayoutWidth);
  }
  return std::nullopt;
}

void CollectTextRuns(const litehtml::element::ptr& element, double scale,
                     std::vector<HtmlDocument::TextRun>& runs) {
  if (!element->is_visible()) return;
  if (dynamic_cast<litehtml::el_text*>(element.get())) {
    if (element->is_white_space()) return;
    std::string text;
    element->get_text(text);
    auto pos = element->get_placement();
    runs.push_back(
        {text, CGRectMake(pos.x * scale, pos.y * scale, pos.width * scale, pos.height * scale)});
    return;
  }
  for (size_t i = 0; i < element->get_children_count(); ++i)
    CollectTextRuns(element->get_child(static_cast<int>(i)), scale, runs);
}

// What laying the page out would cost, in units of one element laid out once. A box sized to its
// content (a table, a cell outside a table row, an inline-block, a float) lays out all it holds up
// to three times, so an element weighs 3 to the power of the number of such boxes around it. The
// markup's table limit keeps plain tables within this; a style sheet that makes every div a
// table cell or a float is what reaches past it.
constexpr std::uint64_t kMaxLayoutCost = 500'000;
// Elements nested deeper than this (the parser's own implied elements on top of the markup's
// nesting limit) are not laid out as a tree: the layout recurses per level.
constexpr int kMaxTreeDepth = 160;

bool SizedToContent(const litehtml::element& element, const litehtml::element* parent) {
  switch (element.get_display()) {
    case litehtml::display_table:
    case litehtml::display_inline_table:
    case litehtml::display_inline_block:
      return true;
    case litehtml::display_table_cell:
      return !parent || parent->get_display() != litehtml::display_table_row;
    default:
      return element.get_float() != litehtml::float_none;
  }
}

// Whether the parsed page lays out within kMaxLayoutCost and kMaxTreeDepth. Walks the tree
// without recursion and stops as soon as either is exceeded.
bool LayoutIsBounded(const litehtml::element::ptr& root) {
  struct Item {
    const litehtml::element* element;
    const litehtml::element* parent;
    int sized;  // boxes sized to their content around and at it
    int depth;
  };
  std::vector<Item> stack{{root.get(), nullptr, 0, 0}};
  std::uint64_t cost = 0;
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const auto& element = *item.element;
    if (element.get_display() == litehtml::display_none) continue;
    const int sized = item.sized + (SizedToContent(element, item.parent) ? 1 : 0);
    if (item.depth > kMaxTreeDepth || sized > 13) return false;  // 3^13 alone is past the cost
    std::uint64_t weight = 1;
    for (int k = 0; k < sized; ++k) weight *= 3;
    cost += weight;
    if (cost > kMaxLayoutCost) return false;
    for (size_t i = 0; i < element.get_children_count(); ++i)
      stack.push_back(
          {element.get_child(static_cast<int>(i)).get(), item.element, sized, item.depth + 1});
  }
  return true;
}

// The text a page shows, a line for each block and row, as markup that lays it out plainly.
std::string PlainTextPage(const litehtml::element::ptr& root) {
  std::string out = "<body><div style=\"white-space: pre-line\">";
  auto endLine = [&out] {
    if (out.back() != '\n') out += '\n';
  };
  // Each element comes twice: once to open it, once after its children to end its line.
  std::vector<std::pair<const litehtml::element*, bool>> stack{{root.get(), false}};
  while (!stack.empty()) {
    const auto [element, done] = stack.back();
    stack.pop_back();
    const auto display = element->get_display();
    if (done) {
      if (display == litehtml::display_table_cell)
        out += ' ';
      else if (display != litehtml::display_inline && display != litehtml::display_inline_block &&
               display != litehtml::display_inline_text)
        endLine();
      continue;
    }
    if (display == litehtml::display_none) continue;
    if (dynamic_cast<const litehtml::el_text*>(element)) {
      std::string text;
      const_cast<litehtml::element*>(element)->get_text(text);
      for (char c : text) {
        switch (c) {
          case '<':
            out += "&lt;";
            break;
          case '&':
            out += "&amp;";
            break;
          default:
            out += c;
        }
      }
      continue;
    }
    stack.push_back({element, true});
    for (size_t i = element->get_children_count(); i-- > 0;)
      stack.push_back({element->get_child(static_cast<int>(i)).get(), false});
  }
  return out + "</div></body>";
}

}  // namespace

struct HtmlDocument::Impl {
  // The container outlives the document that calls it.
  HtmlContainer container;
  litehtml::document::ptr document;
  std::string markup;
  std::optional<int> viewportWidth;
  bool cut = false;
  bool flattened = false;
  CGSize laidOutFor{-1, -1};
  int layoutWidth = 0;
  double scale = 1;
  int height = 0;
};

HtmlDocument::HtmlDocument(std::string_view html, const MarkupLimits& limits,
                           std::int64_t picturePixels)
    : impl_(std::make_unique<Impl>()) {
  impl_->container.SetPictureBudget(picturePixels);
  auto bounded = BoundMarkup(html, limits);
  impl_->cut = bounded.cut;
  impl_->flattened = bounded.flattened;
  impl_->markup = std::move(bounded.html);
  impl_->document = litehtml::document::createFromUTF8(impl_->markup.c_str(), &impl_->container,
                                                       &SharedContext());
  impl_->viewportWidth = ViewportWidth(impl_->document);
  if (impl_->document && impl_->document->root() && !LayoutIsBounded(impl_->document->root())) {
    // Its styles nest boxes too deep to lay out in time: the page is shown as the text it
    // shows, a line for each block and row, at the width it asked for.
    const std::string text = PlainTextPage(impl_->document->root());
    impl_->flattened = true;
    impl_->document.reset();
    impl_->document =
        litehtml::document::createFromUTF8(text.c_str(), &impl_->container, &SharedContext());
  }
}

HtmlDocument::~HtmlDocument() {
  // Elements hand their fonts back to the container as they go.
  impl_->document.reset();
}

void HtmlDocument::Layout(CGSize viewSize) {
  if (viewSize == impl_->laidOutFor || !impl_->document) return;
  impl_->laidOutFor = viewSize;
  const int viewWidth = std::max(1, static_cast<int>(std::lround(viewSize.width)));
  auto layOut = [&](int width) {
    impl_->layoutWidth = width;
    impl_->scale = static_cast<double>(viewWidth) / width;
    impl_->container.SetViewport(
        width, static_cast<int>(std::lround(std::max(1.0, viewSize.height) / impl_->scale)));
    impl_->document->media_changed();
    impl_->document->render(width);
  };
  layOut(impl_->viewportWidth.value_or(std::clamp(viewWidth, 1, kMaxLayoutWidth)));
  // There is no sideways scrolling: a page wider than its layout (a table of long words) is laid
  // out again as wide as it came out and shrunk to the view, as a phone's browser does.
  const int contentWidth = std::min(impl_->document->width(), kMaxLayoutWidth);
  if (contentWidth > impl_->layoutWidth) layOut(contentWidth);
  impl_->height = std::max(0, impl_->document->height());
}

double HtmlDocument::ContentHeight() const {
  return impl_->height * impl_->scale;
}

double HtmlDocument::Scale() const {
  return impl_->scale;
}

int HtmlDocument::LayoutWidth() const {
  return impl_->layoutWidth;
}

const std::string& HtmlDocument::Markup() const {
  return impl_->markup;
}

bool HtmlDocument::WasCut() const {
  return impl_->cut;
}

bool HtmlDocument::WasFlattened() const {
  return impl_->flattened;
}

void HtmlDocument::Draw(CGContext& context, const CGRect& visible) {
  if (!impl_->document || impl_->layoutWidth == 0 || visible.IsEmpty()) return;
  auto* cr = context.Cairo();
  cairo_save(cr);
  cairo_rectangle(cr, visible.X(), visible.Y(), visible.Width(), visible.Height());
  cairo_clip(cr);
  const bool translucent = context.Alpha() < 1;
  if (translucent) cairo_push_group(cr);
  const double s = impl_->scale;
  cairo_scale(cr, s, s);
  litehtml::position clip(static_cast<int>(std::floor(visible.X() / s)),
                          static_cast<int>(std::floor(visible.Y() / s)),
                          static_cast<int>(std::ceil(visible.Width() / s)) + 1,
                          static_cast<int>(std::ceil(visible.Height() / s)) + 1);
  impl_->document->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
  if (translucent) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, context.Alpha());
  }
  cairo_restore(cr);
}

std::optional<std::string> HtmlDocument::LinkAt(CGPoint point) {
  if (!impl_->document || impl_->layoutWidth == 0) return std::nullopt;
  const int x = static_cast<int>(std::floor(point.x / impl_->scale));
  const int y = static_cast<int>(std::floor(point.y / impl_->scale));
  litehtml::position::vector redraw;
  impl_->container.TakeClickedLink();
  impl_->document->on_lbutton_down(x, y, x, y, redraw);
  impl_->document->on_lbutton_up(x, y, x, y, redraw);
  return impl_->container.TakeClickedLink();
}

std::vector<HtmlDocument::TextRun> HtmlDocument::TextRuns() const {
  std::vector<TextRun> runs;
  if (impl_->document && impl_->document->root())
    CollectTextRuns(impl_->document->root(), impl_->scale, runs);
  return runs;
}

}  // namespace gfx
