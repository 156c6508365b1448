// fieldapp-pdf: answers one request about a PDF document for gfx::PdfRenderer, under limits it
// puts itself under before anything else. The requests, the answers and how it is started are
// in graphics/PdfWire.h; it may be started ahead of its request and wait for it.
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/PdfDocument.h"
#include "graphics/PdfWire.h"

namespace {

namespace wire = gfx::pdfwire;

constexpr int kAnswered = 0, kBadRequest = 1, kUnreadable = 2;

bool Limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit limit{soft, hard};
  return setrlimit(resource, &limit) == 0;
}

bool RequestWaiting() {
  pollfd waiting{0, POLLIN, 0};
  return poll(&waiting, 1, 0) != 0;
}

// A new process's memory costs a page fault at each first touch, and on a virtual machine a
// fault costs many times what it does on bare metal: a renderer started fresh spent more on
// those than on drawing. One started ahead touches its heap while it waits, and the heap keeps
// those pages (within the address-space limit) for the document, poppler and the pixels. Stops
// as soon as the request is there.
void PrefaultHeap() {
  constexpr size_t kHeld = 16 << 20, kStep = 1 << 20;
  // From the heap, not a mapping of its own, and left there when freed.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeld * 2));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeld * 4));
  auto* heap = static_cast<unsigned char*>(std::malloc(kHeld));
  if (!heap) return;
  const long pageSize = sysconf(_SC_PAGESIZE);
  const size_t page = pageSize > 0 ? static_cast<size_t>(pageSize) : 4096;
  // Asked of the kernel a step at a time, which costs a tenth of touching each page; touched
  // where the kernel cannot do it.
  bool populate = true;
  for (size_t at = 0; at + kStep <= kHeld && !RequestWaiting(); at += kStep) {
    const auto start = reinterpret_cast<std::uintptr_t>(heap + at);
    auto* aligned = reinterpret_cast<unsigned char*>((start + page - 1) / page * page);
    populate = populate && madvise(aligned, kStep - page, MADV_POPULATE_WRITE) == 0;
    if (!populate) std::memset(heap + at, 1, kStep);
  }
  // Not optimised away: the pages must be touched.
  asm volatile("" : : "r"(heap) : "memory");
  std::free(heap);
}

bool WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(1, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(const std::string& text) {
  return WriteAll(text.data(), text.size());
}

// The request line from standard input, and the document that came with it (-1: none).
bool ReceiveRequest(std::string& line, int& document) {
  document = -1;
  char buffer[wire::kMaxRequestBytes];
  while (line.find('\n') == std::string::npos) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    iovec io{buffer, sizeof buffer};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(0, &message, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the app went away before it asked
    for (auto* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && document < 0)
        std::memcpy(&document, CMSG_DATA(c), sizeof document);
    line.append(buffer, static_cast<size_t>(n));
    if (line.size() > wire::kMaxRequestBytes) return false;
  }
  line.resize(line.find('\n'));
  return document >= 0;
}

bool WritePixels(const std::vector<std::uint32_t>& pixels) {
  return WriteAll(pixels.data(), pixels.size() * sizeof pixels[0]);
}

int Text(const gfx::PdfDocument& pdf, const wire::Request& request);

int Info(const gfx::PdfDocument& pdf, const wire::Request& request) {
  const int laidOut = std::min(pdf.PageCount(), request.maxPages);
  std::vector<wire::PageSize> sizes;
  std::string out = wire::CountsLine(pdf.PageCount(), laidOut);
  for (int i = 0; i < laidOut; ++i) {
    const gfx::PdfSize size = pdf.PageSize(i);
    sizes.push_back({size.width, size.height});
    out += wire::SizeLine(sizes.back());
  }
  // Out before any page is drawn: a page that never ends leaves the sizes read.
  if (!WriteAll(out)) return kBadRequest;
  if (!request.HasFirstView()) return kAnswered;
  const auto grid = wire::Grid(sizes, request.firstWidth, request.gap);
  for (const auto& part : wire::FirstView(request, sizes)) {
    const auto& page = grid[static_cast<size_t>(part.page)];
    const auto columns = static_cast<int>(page.columns);
    const auto pixels = pdf.Render(part.page, {0, 0, columns / page.scale, part.rows / page.scale},
                                   columns, part.rows);
    if (pixels.empty()) return kUnreadable;
    if (!WriteAll(wire::PartLine(part)) || !WritePixels(pixels)) return kBadRequest;
    // The text of the page just drawn, before the pages under it.
    if (part.page == 0 && Text(pdf, request) != kAnswered) return kBadRequest;
  }
  return kAnswered;
}

// The first page's text, as a text request's answer.
int Text(const gfx::PdfDocument& pdf, const wire::Request& request) {
  const std::string text = pdf.FirstPageText().substr(0, static_cast<size_t>(request.maxText));
  return WriteAll(wire::TextLine(text.size())) && WriteAll(text) ? kAnswered : kBadRequest;
}

// Ends the renderer: a whole answer ends for the app now, not once this process's memory is
// given back, and neither poppler's nor the fonts' teardown is waited for.
[[noreturn]] void End(int status) {
  if (status == kAnswered) shutdown(1, SHUT_WR);
  _exit(status);
}

int Respond(const gfx::PdfDocument& pdf, const wire::Request& request) {
  switch (request.kind) {
    case wire::Request::Kind::Info:
      return Info(pdf, request);
    case wire::Request::Kind::Text:
      return Text(pdf, request);
    case wire::Request::Kind::Render: {
      if (request.page >= pdf.PageCount()) return kBadRequest;
      const auto pixels = pdf.Render(request.page, {request.x, request.y, request.w, request.h},
                                     request.width, request.height);
      if (pixels.empty()) return kUnreadable;
      return WritePixels(pixels) ? kAnswered : kBadRequest;
    }
  }
  return kBadRequest;
}

}  // namespace

int Answer(int argc, char** argv) {
  std::int64_t memory = 0;
  std::int64_t cpu = 0;
  if (argc != 3 || !wire::ReadNumber(argv[1], memory) || !wire::ReadNumber(argv[2], cpu) ||
      memory <= 0 || cpu <= 0)
    return kBadRequest;
  // Past the soft CPU limit the kernel stops it (SIGXCPU), past the hard one it kills it.
  if (!Limit(RLIMIT_AS, static_cast<rlim_t>(memory), static_cast<rlim_t>(memory)) ||
      !Limit(RLIMIT_CPU, static_cast<rlim_t>(cpu), static_cast<rlim_t>(cpu + 1)) ||
      !Limit(RLIMIT_CORE, 0, 0))
    return kBadRequest;
  // What every request needs, done before it comes (when it has not come yet).
  if (!RequestWaiting()) PrefaultHeap();
  if (!RequestWaiting()) gfx::PdfDocument::Warm();
  std::string line;
  int documentFd = -1;
  if (!ReceiveRequest(line, documentFd)) return kBadRequest;
  const auto request = wire::Request::Decode(line);
  if (!request) return kBadRequest;
  auto pdf = gfx::PdfDocument::OpenFile(documentFd);
  close(documentFd);
  if (!pdf) return kUnreadable;
  End(Respond(*pdf, *request));
}

int main(int argc, char** argv) {
  End(Answer(argc, argv));
}
