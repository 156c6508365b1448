// fieldapp-pdf: reads a PDF document from standard input and answers one request about it on
// standard output, for gfx::PdfRenderer, which starts it once per request:
//
//   fieldapp-pdf MEMORY CPU info PAGES [WIDTH HEIGHT GAP]
//     "COUNT LAIDOUT\n", then a line "WIDTH HEIGHT\n" per laid-out page (PDF points; at most
//     PAGES of them). With WIDTH, HEIGHT and GAP, then what a view of WIDTH x HEIGHT pixels
//     shows first of the pages laid out one under another at its width, GAP pixels apart: per
//     page in it, in order, "first PAGE REGIONHEIGHT PIXELHEIGHT\n" and the pixels of the
//     page's top REGIONHEIGHT points as `render` writes them (what a new document shows first,
//     without another renderer's start).
//   fieldapp-pdf MEMORY CPU text BYTES
//     the first page's text (at most BYTES of it): a request of its own, as reading it runs
//     the page's drawing, which a hostile page makes endless.
//   fieldapp-pdf MEMORY CPU render PAGE X Y W H WIDTH HEIGHT
//     the region X Y W H of the page (PDF points) in WIDTH x HEIGHT pixels: rows of 32-bit
//     premultiplied ARGB in native byte order.
//
// Before it reads a byte it limits itself to MEMORY bytes of address space and CPU seconds of
// processor time (no core file when it is stopped). Exit status 0 when it answered, 1 for a
// request it does not understand, 2 when the document cannot be read.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/PdfDocument.h"

namespace {

template <class T>
bool Parse(const char* text, T& out) {
  const char* end = text + std::char_traits<char>::length(text);
  auto [p, error] = std::from_chars(text, end, out);
  return error == std::errc() && p == end;
}

bool Limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit limit{soft, hard};
  return setrlimit(resource, &limit) == 0;
}

bool WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(1, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::vector<std::uint8_t> ReadDocument() {
  std::vector<std::uint8_t> bytes;
  struct stat info {};
  // The document is a file the app made: read from its start, whatever a renderer before this
  // one left its offset at.
  if (fstat(0, &info) != 0 || info.st_size <= 0) return bytes;
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(0, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::string Number(double value) {
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "0";
}

}  // namespace

int main(int argc, char** argv) {
  long long memory = 0;
  long cpu = 0;
  if (argc < 4 || !Parse(argv[1], memory) || !Parse(argv[2], cpu) || memory <= 0 || cpu <= 0)
    return 1;
  // Past the soft CPU limit the kernel stops it (SIGXCPU), past the hard one it kills it.
  if (!Limit(RLIMIT_AS, static_cast<rlim_t>(memory), static_cast<rlim_t>(memory)) ||
      !Limit(RLIMIT_CPU, static_cast<rlim_t>(cpu), static_cast<rlim_t>(cpu + 1)) ||
      !Limit(RLIMIT_CORE, 0, 0))
    return 1;
  const std::string request = argv[3];
  int maxPages = 0;
  size_t maxText = 0;
  if (request == "text" && argc == 5 && Parse(argv[4], maxText)) {
    auto pdf = gfx::PdfDocument::Open(ReadDocument());
    if (!pdf) return 2;
    const std::string text = pdf->FirstPageText().substr(0, maxText);
    return WriteAll(text.data(), text.size()) ? 0 : 1;
  }
  int firstWidth = 0, firstHeight = 0;
  double gap = 0;
  if (request == "info" && (argc == 5 || argc == 8) && Parse(argv[4], maxPages) && maxPages > 0 &&
      (argc == 5 || (Parse(argv[5], firstWidth) && Parse(argv[6], firstHeight) &&
                     Parse(argv[7], gap) && firstWidth > 0 && firstHeight > 0 && gap >= 0))) {
    auto pdf = gfx::PdfDocument::Open(ReadDocument());
    if (!pdf) return 2;
    const int laidOut = std::min(pdf->PageCount(), maxPages);
    std::string out = std::to_string(pdf->PageCount()) + " " + std::to_string(laidOut) + "\n";
    for (int i = 0; i < laidOut; ++i) {
      const gfx::PdfSize size = pdf->PageSize(i);
      out += Number(size.width) + " " + Number(size.height) + "\n";
    }
    // Out before any page is drawn: a page that never ends leaves the sizes read.
    if (!WriteAll(out.data(), out.size())) return 1;
    double top = 0;
    for (int i = 0; firstWidth > 0 && i < laidOut && top < firstHeight; ++i) {
      const gfx::PdfSize size = pdf->PageSize(i);
      const double scale = firstWidth / size.width;
      const double regionHeight = std::min(size.height, (firstHeight - top) / scale);
      const int pixelHeight = std::max(1, static_cast<int>(std::ceil(regionHeight * scale - 1e-6)));
      const auto pixels = pdf->Render(i, {0, 0, size.width, regionHeight}, firstWidth, pixelHeight);
      if (pixels.empty()) return 2;
      const std::string header = "first " + std::to_string(i) + " " + Number(regionHeight) + " " +
                                 std::to_string(pixelHeight) + "\n";
      if (!WriteAll(header.data(), header.size()) ||
          !WriteAll(pixels.data(), pixels.size() * sizeof pixels[0]))
        return 1;
      top += size.height * scale + gap;
    }
    return 0;
  }
  int page = 0, width = 0, height = 0;
  double region[4];
  if (request != "render" || argc != 11 || !Parse(argv[4], page) || !Parse(argv[5], region[0]) ||
      !Parse(argv[6], region[1]) || !Parse(argv[7], region[2]) || !Parse(argv[8], region[3]) ||
      !Parse(argv[9], width) || !Parse(argv[10], height) || width <= 0 || height <= 0)
    return 1;
  auto pdf = gfx::PdfDocument::Open(ReadDocument());
  if (!pdf) return 2;
  if (page < 0 || page >= pdf->PageCount()) return 1;
  const auto pixels =
      pdf->Render(page, {region[0], region[1], region[2], region[3]}, width, height);
  if (pixels.empty()) return 2;
  return WriteAll(pixels.data(), pixels.size() * sizeof pixels[0]) ? 0 : 1;
}
