#pragma once

// The wire format between gfx::PdfRenderer and its renderer process, fieldapp-pdf: both sides
// write and read it through this header alone, so they cannot drift apart.
//
// The app starts the renderer as `fieldapp-pdf MEMORY CPU` with a socket as its standard input
// and output. The renderer limits itself to MEMORY bytes of address space and CPU seconds of
// processor time before anything else, then waits for one request: a line of words (Request)
// sent with the document, a sealed file, as the message's one descriptor. It answers on the
// same socket and ends:
//
//   info PAGES [WIDTH HEIGHT GAP TEXT]
//     "COUNT LAIDOUT\n", then a line "WIDTH HEIGHT\n" per laid-out page (PDF points, each side
//     within kMinPageSide..kMaxPageSide; at most PAGES of them). With a first view (the pages
//     laid out on the pixel grid of Grid, WIDTH device pixels wide and GAP apart, seen through
//     HEIGHT rows), then the parts FirstView finds on that grid, in order, each as
//     "first PAGE ROWS\n" and the part's pixels as `render` writes them, the first page's part
//     followed by its text as `text` answers it (at most TEXT bytes). What came before a page
//     that never ends stands.
//   text BYTES
//     "text LENGTH\n", then the first page's text, LENGTH bytes (at most BYTES of it): a request
//     of its own, as reading it runs the page's drawing, which a hostile page makes endless.
//   render PAGE X Y W H WIDTH HEIGHT
//     the region X Y W H of the page (PDF points) in WIDTH x HEIGHT pixels: rows of 32-bit
//     premultiplied ARGB in native byte order.
//
// Every answer is whole by its own measure: each part and each byte it announces is there. Once
// it has written a whole answer the renderer shuts its side of the socket, so the app has the
// answer's end at once rather than after the renderer's own (a process's end takes as long as
// its memory takes to give back), and takes a whole answer without waiting for it.
//
// Exit status: 0 when it answered, 1 for a request it does not understand, 2 when the document
// cannot be read. Numbers are decimal text: integers as they are, other numbers in their
// shortest form that reads back to the same double.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace gfx::pdfwire {

// The largest picture a renderer makes (64 MB of pixels), and the widest or highest.
constexpr std::int64_t kMaxPixels = 16LL << 20;
constexpr int kMaxPixelSide = 32767;  // cairo's own limit for an image
// A page's side in PDF points: from a point to the 200 inches the PDF format allows. Outside
// it a page has a letter page's size.
constexpr double kMinPageSide = 1;
constexpr double kMaxPageSide = 14400;
constexpr double kLetterWidth = 612, kLetterHeight = 792;
// The longest request line.
constexpr size_t kMaxRequestBytes = 512;

inline std::string Number(double value) {
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "nan";
}

inline std::string Number(std::int64_t value) {
  return std::to_string(value);
}
inline std::string Number(int value) {
  return std::to_string(value);
}

// The whole of `text` as a number of type T; false for anything else (a double must be finite).
template <class T>
bool ReadNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
  return true;
}

// The words of a line, split at single spaces (two spaces, or one at an end, make an empty word).
inline std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (size_t start = 0;;) {
    const size_t space = line.find(' ', start);
    words.push_back(line.substr(start, space == std::string_view::npos ? space : space - start));
    if (space == std::string_view::npos) return words;
    start = space + 1;
  }
}

inline bool UsablePageSize(double width, double height) {
  auto usable = [](double side) {
    return std::isfinite(side) && side >= kMinPageSide && side <= kMaxPageSide;
  };
  return usable(width) && usable(height);
}

inline bool UsablePixels(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPixelSide && height <= kMaxPixelSide &&
         width * height <= kMaxPixels;
}

// The whole pixels across of pages laid out `width` device pixels wide (see Grid).
inline std::int64_t GridColumns(double width) {
  return std::max<std::int64_t>(1, std::llround(width));
}

struct Request {
  enum class Kind { Info, Text, Render };
  Kind kind = Kind::Info;
  // info
  int maxPages = 0;
  double firstWidth = 0;  // 0: no first view
  int firstHeight = 0;
  double gap = 0;
  // text, and info with a first view
  std::int64_t maxText = 0;
  // render
  int page = 0;
  double x = 0, y = 0, w = 0, h = 0;
  int width = 0, height = 0;

  bool HasFirstView() const { return firstWidth > 0 && firstHeight > 0; }

  // One line, with its newline.
  std::string Encode() const {
    std::string line;
    auto add = [&](const std::string& word) { line += (line.empty() ? "" : " ") + word; };
    switch (kind) {
      case Kind::Info:
        add("info");
        add(Number(maxPages));
        if (HasFirstView()) {
          add(Number(firstWidth));
          add(Number(firstHeight));
          add(Number(gap));
          add(Number(maxText));
        }
        break;
      case Kind::Text:
        add("text");
        add(Number(maxText));
        break;
      case Kind::Render:
        add("render");
        add(Number(page));
        for (double v : {x, y, w, h}) add(Number(v));
        add(Number(width));
        add(Number(height));
        break;
    }
    return line + "\n";
  }

  // A line as Encode writes it (without its newline); nullopt for anything else, or for values
  // no renderer should be asked for.
  static std::optional<Request> Decode(std::string_view line) {
    const auto words = Words(line);
    if (words.empty()) return std::nullopt;
    Request r;
    if (words[0] == "info" && (words.size() == 2 || words.size() == 6)) {
      r.kind = Kind::Info;
      if (!ReadNumber(words[1], r.maxPages) || r.maxPages <= 0) return std::nullopt;
      if (words.size() == 6 && !(ReadNumber(words[5], r.maxText) && r.maxText >= 0))
        return std::nullopt;
      if (words.size() == 6 &&
          !(ReadNumber(words[2], r.firstWidth) && ReadNumber(words[3], r.firstHeight) &&
            ReadNumber(words[4], r.gap) && r.firstWidth >= 1 && r.firstWidth <= kMaxPixelSide &&
            UsablePixels(GridColumns(r.firstWidth), r.firstHeight) && r.gap >= 0 &&
            r.gap <= r.firstHeight))
        return std::nullopt;
      return r;
    }
    if (words[0] == "text" && words.size() == 2) {
      r.kind = Kind::Text;
      if (!ReadNumber(words[1], r.maxText) || r.maxText < 0) return std::nullopt;
      return r;
    }
    if (words[0] == "render" && words.size() == 8) {
      r.kind = Kind::Render;
      if (!(ReadNumber(words[1], r.page) && ReadNumber(words[2], r.x) &&
            ReadNumber(words[3], r.y) && ReadNumber(words[4], r.w) && ReadNumber(words[5], r.h) &&
            ReadNumber(words[6], r.width) && ReadNumber(words[7], r.height)))
        return std::nullopt;
      if (r.page < 0 || !(r.w > 0 && r.h > 0) || !UsablePixels(r.width, r.height))
        return std::nullopt;
      return r;
    }
    return std::nullopt;
  }
};

// Pages laid out one under another `width` device pixels wide and `gap` device pixels apart,
// on the device's pixel grid: page i drawn at `scale` pixels a PDF point (width / its width),
// from row `top` for `rows` rows, `columns` wide. A page's top and bottom are where the exact
// layout puts them, each rounded once to a whole pixel: every part drawn of a page takes its
// rows from here, so parts drawn apart (and by different renderers) meet row for row.
struct GridPage {
  double scale = 0;
  std::int64_t top = 0, rows = 0, columns = 0;
};
struct PageSize {
  double width = 0, height = 0;
};
inline std::vector<GridPage> Grid(const std::vector<PageSize>& sizes, double width, double gap) {
  std::vector<GridPage> pages;
  pages.reserve(sizes.size());
  double y = 0;
  for (const auto& size : sizes) {
    const double scale = width / size.width;
    const double bottom = y + size.height * scale;
    const std::int64_t top = std::llround(y);
    pages.push_back(
        {scale, top, std::max<std::int64_t>(1, std::llround(bottom) - top), GridColumns(width)});
    y = bottom + gap;
  }
  return pages;
}

// What an info request's first view shows of pages of `sizes`: per page in it, in order, its
// top rows on the grid, drawn whole across.
struct FirstViewPart {
  int page = 0;
  int rows = 0;
};
inline std::vector<FirstViewPart> FirstView(const Request& request,
                                            const std::vector<PageSize>& sizes) {
  std::vector<FirstViewPart> parts;
  if (!request.HasFirstView()) return parts;
  const auto grid = Grid(sizes, request.firstWidth, request.gap);
  for (size_t i = 0; i < grid.size() && grid[i].top < request.firstHeight; ++i)
    parts.push_back({static_cast<int>(i), static_cast<int>(std::min<std::int64_t>(
                                              grid[i].rows, request.firstHeight - grid[i].top))});
  return parts;
}

inline std::string CountsLine(int count, int laidOut) {
  return Number(count) + " " + Number(laidOut) + "\n";
}
inline std::string SizeLine(const PageSize& size) {
  return Number(size.width) + " " + Number(size.height) + "\n";
}
inline std::string PartLine(const FirstViewPart& part) {
  return "first " + Number(part.page) + " " + Number(part.rows) + "\n";
}

inline std::string TextLine(size_t length) {
  return "text " + std::to_string(length) + "\n";
}

// Reads an answer's lines from its start; each read moves past the line it read.
class AnswerReader {
 public:
  explicit AnswerReader(std::string_view answer) : answer_(answer) {}

  // A line of `count` numbers after the words of `tag` (if any).
  bool Line(std::string_view tag, double* out, size_t count) {
    const size_t end = answer_.find('\n', at_);
    if (end == std::string_view::npos) return false;
    auto words = Words(answer_.substr(at_, end - at_));
    const size_t skip = tag.empty() ? 0 : 1;
    if (words.size() != count + skip || (skip && words[0] != tag)) return false;
    for (size_t i = 0; i < count; ++i)
      if (!ReadNumber(words[i + skip], out[i])) return false;
    at_ = end + 1;
    return true;
  }
  bool Counts(int& count, int& laidOut) {
    double n[2];
    if (!Line({}, n, 2) || n[0] != std::floor(n[0]) || n[1] != std::floor(n[1]) || n[0] < 1 ||
        n[0] > 1e9 || n[1] < 1 || n[1] > n[0])
      return false;
    count = static_cast<int>(n[0]);
    laidOut = static_cast<int>(n[1]);
    return true;
  }
  bool Size(PageSize& size) {
    double n[2];
    if (!Line({}, n, 2) || !UsablePageSize(n[0], n[1])) return false;
    size = {n[0], n[1]};
    return true;
  }
  // The header of `expected`, exactly as the renderer writes it.
  bool Part(const FirstViewPart& expected) {
    const size_t before = at_;
    const std::string line = PartLine(expected);
    if (answer_.compare(at_, line.size(), line) != 0) return false;
    at_ = before + line.size();
    return true;
  }
  // A text answer's text: all the bytes its line announces, and nothing after them.
  std::optional<std::string_view> Text() {
    auto text = TextPart();
    if (!text || !AtEnd()) return std::nullopt;
    return text;
  }
  // The same within a longer answer: the bytes its line announces, all of them.
  std::optional<std::string_view> TextPart() {
    double length = 0;
    if (!Line("text", &length, 1) || length < 0 || length != std::floor(length) ||
        length > static_cast<double>(answer_.size() - at_))
      return std::nullopt;
    return Bytes(static_cast<size_t>(length));
  }
  // The next `size` bytes, raw.
  std::optional<std::string_view> Bytes(size_t size) {
    if (answer_.size() - at_ < size) return std::nullopt;
    auto bytes = answer_.substr(at_, size);
    at_ += size;
    return bytes;
  }
  bool AtEnd() const { return at_ == answer_.size(); }

 private:
  std::string_view answer_;
  size_t at_ = 0;
};

}  // namespace gfx::pdfwire
