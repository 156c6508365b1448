#include "graphics/PdfRenderer.h"

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "graphics/CGContext.h"

extern char** environ;

namespace gfx {

namespace {

using Clock = std::chrono::steady_clock;
namespace wire = pdfwire;

// How often a wait for the renderer looks whether it was cancelled.
constexpr int kPollMilliseconds = 50;

// Set by StopAll: no renderer is started or waited for after it.
std::atomic<bool> stopping{false};

// The renderers running, by pid, so StopAll can kill them. A pid leaves before it is reaped,
// under the same lock as the kill, so no kill can reach a pid the kernel gave to another. Never
// destroyed, as a thread that ends a renderer apart may use it while the app's statics go.
std::mutex runningMutex;
std::set<pid_t>& running = *new std::set<pid_t>;

// One renderer process: its pid and its end of the socket that is its standard input and output.
// Whatever way its owner leaves (an answer, a cancel, a time-out, an exception), the process is
// killed if it still runs, reaped, and the socket closed.
class RendererChild {
 public:
  // nullptr when it cannot be started.
  static std::unique_ptr<RendererChild> Start(const PdfRenderer::Limits& limits) {
    if (stopping) return nullptr;
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
    // Room for a first view's pixels: the renderer writes them without waiting for the app.
    const int room = 4 << 20;
    setsockopt(sockets[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    setsockopt(sockets[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    const std::string program = PdfRenderer::ProgramPath();
    std::vector<std::string> all{program, wire::Number(limits.memoryBytes),
                                 wire::Number(limits.cpuSeconds)};
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool actionsMade = false, attributesMade = false;
    pid_t pid = -1;
    sigset_t none, every;
    sigemptyset(&none);
    sigfillset(&every);
    // Each step must hold: a renderer started with the app's signal mask or its ignored signals
    // (SIGPIPE, SIGCHLD) would not end the way the app expects.
    const bool ready =
        (actionsMade = posix_spawn_file_actions_init(&actions) == 0) &&
        posix_spawn_file_actions_adddup2(&actions, sockets[1], 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, sockets[1], 1) == 0 &&
        // poppler's complaints about a broken document are no news to anyone.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
        // Nothing else of the app's (its sockets, its files) goes with it.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
        (attributesMade = posix_spawnattr_init(&attributes) == 0) &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &every) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    std::unique_ptr<RendererChild> child;
    {
      std::lock_guard lock(runningMutex);
      if (ready && !stopping &&
          posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) == 0) {
        running.insert(pid);
        child.reset(new RendererChild(pid, sockets[0]));
        sockets[0] = -1;
      }
    }
    if (actionsMade) posix_spawn_file_actions_destroy(&actions);
    if (attributesMade) posix_spawnattr_destroy(&attributes);
    close(sockets[1]);
    if (sockets[0] >= 0) close(sockets[0]);
    return child;
  }

  ~RendererChild() { End(true); }
  RendererChild(const RendererChild&) = delete;
  RendererChild& operator=(const RendererChild&) = delete;

  int Socket() const { return socket_; }
  bool Ended() const { return ended_; }

  // Sends the request with the document; false when the renderer is no longer there for it.
  bool Send(const std::string& line, int documentFd) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec io{const_cast<char*>(line.data()), line.size()};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &documentFd, sizeof documentFd);
    for (;;) {
      const ssize_t n = sendmsg(socket_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      // A line this short fits a fresh socket's buffer whole.
      return n == static_cast<ssize_t>(line.size());
    }
  }

  // Reaps the renderer, killed first when `kill` (or when it must be: the app is stopping);
  // without `kill`, only once it has ended by itself. Returns the ending; Way::None while it
  // still runs.
  PdfRenderer::Ending End(bool kill) {
    if (ended_) return ending_;
    {
      std::lock_guard lock(runningMutex);
      // The app on its way out waits for no renderer to end by itself.
      kill = kill || stopping;
      if (!kill) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == 0)
          return {};  // still running
      }
      if (kill) ::kill(pid_, SIGKILL);
      running.erase(pid_);
    }
    int status = 0;
    rusage usage{};
    pid_t done;
    while ((done = wait4(pid_, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    ended_ = true;
    if (done != pid_) {
      ending_.way = PdfRenderer::Ending::Way::Lost;
      return ending_;
    }
    ending_.peakBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
    ending_.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(status)) {
      ending_.way = PdfRenderer::Ending::Way::Exited;
      ending_.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      ending_.way = PdfRenderer::Ending::Way::Signalled;
      ending_.status = WTERMSIG(status);
    }
    return ending_;
  }

 private:
  RendererChild(pid_t pid, int socket) : pid_(pid), socket_(socket) {}

  pid_t pid_;
  int socket_;
  bool ended_ = false;
  PdfRenderer::Ending ending_;
};

// Runs `work` on a thread of its own, or here when no thread can be had: a process's end takes
// as long as its memory takes to give back, and a spawn milliseconds, which neither a request
// nor the main thread waits for.
void Apart(const std::function<void()>& work) {
  try {
    std::thread(work).detach();
  } catch (const std::system_error&) {
    work();
  }
}

// The renderer started ahead with the default limits, waiting for its request: one at most, and
// only while one is wanted (StartAhead to StopAhead). Never destroyed, as a thread of Apart may
// use them while the app's statics go.
std::mutex spareMutex;
std::unique_ptr<RendererChild>& spare = *new std::unique_ptr<RendererChild>;
bool spareWanted = false;
PdfRenderer::Limits defaultLimits;

std::unique_ptr<RendererChild> TakeSpare(const PdfRenderer::Limits& limits) {
  std::lock_guard lock(spareMutex);
  if (!(limits == defaultLimits)) return nullptr;
  return std::move(spare);
}

// Starts the renderer ahead when one is wanted and none waits.
void Replenish() {
  std::lock_guard lock(spareMutex);
  if (spareWanted && !spare && !stopping) spare = RendererChild::Start(defaultLimits);
}

// Ends a renderer apart (killed if it still runs, and reaped), then starts the next one ahead
// when `replenish`: once this one's memory is given back, not beside it.
void EndApart(std::unique_ptr<RendererChild> child, bool replenish) {
  std::shared_ptr<RendererChild> ending(std::move(child));
  Apart([ending, replenish]() mutable {
    ending.reset();
    if (replenish) Replenish();
  });
}

// The bytes a renderer may answer a request with.
size_t AnswerBound(const wire::Request& request) {
  constexpr size_t kLine = 96;
  switch (request.kind) {
    case wire::Request::Kind::Info:
      return kLine + static_cast<size_t>(request.maxPages) * kLine * 2 +
             (request.HasFirstView()
                  ? static_cast<size_t>(wire::GridColumns(request.firstWidth)) * 4 *
                            static_cast<size_t>(request.firstHeight + request.maxPages) +
                        kLine + static_cast<size_t>(request.maxText)
                  : 0);
    case wire::Request::Kind::Text:
      return kLine + static_cast<size_t>(request.maxText);
    case wire::Request::Kind::Render:
      return static_cast<size_t>(request.width) * static_cast<size_t>(request.height) * 4;
  }
  return 0;
}

}  // namespace

PdfPixels::PdfPixels(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {}

PdfPixels::~PdfPixels() {
  cairo_surface_destroy(surface_);
}

unsigned char* PdfPixels::Data() {
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_stride(surface_) != static_cast<std::int64_t>(width_) * 4)
    return nullptr;
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

void PdfPixels::Filled() {
  cairo_surface_mark_dirty(surface_);
}

void PdfPixels::Draw(CGContext& context, const CGRect& rect) const {
  if (width_ <= 0 || height_ <= 0) return;
  auto* cr = context.Cairo();
  cairo_save(cr);
  cairo_rectangle(cr, rect.X(), rect.Y(), rect.Width(), rect.Height());
  cairo_clip(cr);
  cairo_translate(cr, rect.X(), rect.Y());
  cairo_scale(cr, rect.Width() / width_, rect.Height() / height_);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, context.Alpha());
  cairo_restore(cr);
}

std::shared_ptr<PdfRenderer> PdfRenderer::ForDocument(const std::vector<std::uint8_t>& bytes) {
  Limits limits;
  {
    std::lock_guard lock(spareMutex);
    limits = defaultLimits;
  }
  return ForDocument(bytes, limits);
}

void PdfRenderer::SetDefaultLimits(const Limits& limits) {
  std::unique_ptr<RendererChild> old;
  {
    std::lock_guard lock(spareMutex);
    defaultLimits = limits;
    old = std::move(spare);
  }
  if (old) EndApart(std::move(old), true);
}

std::shared_ptr<PdfRenderer> PdfRenderer::ForDocument(const std::vector<std::uint8_t>& bytes,
                                                      const Limits& limits) {
  // Sealed once written: no renderer can change what the next one reads.
  const int fd = memfd_create("statement.pdf", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n =
        pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return nullptr;
    }
    written += static_cast<size_t>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return nullptr;
  }
  return std::shared_ptr<PdfRenderer>(new PdfRenderer(fd, limits));
}

PdfRenderer::~PdfRenderer() {
  close(documentFd_);
}

std::string PdfRenderer::ProgramPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path() / kProgramName;
    if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
  }
#ifdef FIELDAPP_PDF_RENDERER
  return FIELDAPP_PDF_RENDERER;
#else
  return kProgramName;
#endif
}

void PdfRenderer::StartAhead() {
  {
    std::lock_guard lock(spareMutex);
    spareWanted = true;
  }
  Apart(Replenish);
}

void PdfRenderer::StopAhead() {
  std::unique_ptr<RendererChild> idle;
  {
    std::lock_guard lock(spareMutex);
    spareWanted = false;
    idle = std::move(spare);
  }
  if (idle) EndApart(std::move(idle), false);
}

void PdfRenderer::StopAll() {
  std::unique_ptr<RendererChild> idle;
  {
    std::lock_guard lock(spareMutex);
    stopping = true;
    idle = std::move(spare);
  }
  std::lock_guard lock(runningMutex);
  for (pid_t pid : running) kill(pid, SIGKILL);
}

PdfRenderer::Ending PdfRenderer::LastEnding() const {
  std::lock_guard lock(mutex_);
  return lastEnding_;
}

std::string PdfRenderer::Describe(const Ending& ending) {
  switch (ending.way) {
    case Ending::Way::None:
      return "no renderer was asked";
    case Ending::Way::NotStarted:
      return "the renderer could not be started";
    case Ending::Way::Exited:
      return ending.status == 2 ? "the renderer found no readable PDF document"
                                : "the renderer ended with status " + std::to_string(ending.status);
    case Ending::Way::Signalled:
      return "the renderer was stopped by signal " + std::to_string(ending.status) + " (" +
             strsignal(ending.status) + ")";
    case Ending::Way::TimedOut:
      return "the renderer took too long and was stopped";
    case Ending::Way::Cancelled:
      return "the renderer was stopped when its request was cancelled";
    case Ending::Way::Lost:
      return "the renderer's ending could not be had";
    case Ending::Way::Answered:
      return "the renderer answered";
  }
  return {};
}

bool PdfRenderer::Ending::HitLimit() const {
  // SIGXCPU and SIGKILL are the CPU limit's, SIGABRT poppler's when the memory limit refuses it
  // an allocation.
  return way == Way::TimedOut ||
         (way == Way::Signalled && (status == SIGXCPU || status == SIGKILL || status == SIGABRT));
}

void PdfRenderer::RecordEnding(const Ending& ending) const {
  std::lock_guard lock(mutex_);
  lastEnding_ = ending;
}

PdfRenderer::Ending PdfRenderer::Run(const wire::Request& request,
                                     const std::function<bool(const char*, size_t)>& take,
                                     const std::function<bool()>& whole,
                                     const Cancelled& cancelled) const {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(limits_.timeoutSeconds));
  const std::string line = request.Encode();
  std::unique_ptr<RendererChild> child = TakeSpare(limits_);
  // The one started ahead is replaced once this request is done with it.
  const bool ahead = child != nullptr;
  // One that waited may have gone meanwhile: a new one is started then.
  if (!child || !child->Send(line, documentFd_)) {
    child = RendererChild::Start(limits_);
    if (!child || !child->Send(line, documentFd_)) {
      if (ahead) Apart(Replenish);
      return {Ending::Way::NotStarted};
    }
  }

  auto stopped = [&] { return stopping || Clock::now() >= deadline || (cancelled && cancelled()); };
  bool ended = false, welcome = true;
  char buffer[65536];
  while (welcome && !stopped()) {
    pollfd p{child->Socket(), POLLIN, 0};
    const int ready = poll(&p, 1, kPollMilliseconds);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = read(child->Socket(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    welcome = take(buffer, static_cast<size_t>(n));
  }
  // A whole answer is all it was asked for: its end is not waited for.
  if (ended && welcome && whole()) {
    EndApart(std::move(child), ahead);
    return {Ending::Way::Answered};
  }
  // Any other has failed; how it did is for the log, and the renderer is given until the
  // deadline to end by itself and tell.
  Ending ending;
  while (ended && welcome && !stopped()) {
    ending = child->End(false);
    if (ending.way != Ending::Way::None) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (ending.way == Ending::Way::None) {
    const bool timedOut = Clock::now() >= deadline;
    ending = child->End(true);
    if (ending.way == Ending::Way::Signalled && ending.status == SIGKILL)
      ending.way = timedOut ? Ending::Way::TimedOut : Ending::Way::Cancelled;
  }
  if (ahead) Apart(Replenish);
  return ending;
}

std::optional<PdfInfo> PdfRenderer::Info(const Cancelled& cancelled, double firstWidth,
                                         int firstHeight, double gap, Ending* ended) const {
  wire::Request request;
  request.kind = wire::Request::Kind::Info;
  request.maxPages = kMaxPages;
  request.firstWidth = firstWidth;
  request.firstHeight = firstHeight;
  request.gap = gap;
  request.maxText = static_cast<std::int64_t>(kMaxTextBytes);
  // A first view the renderer would refuse is not asked for.
  const std::string line = request.Encode();
  if (!wire::Request::Decode(std::string_view(line).substr(0, line.size() - 1)))
    request.firstWidth = request.firstHeight = 0, request.gap = 0, request.maxText = 0;
  const size_t bound = AnswerBound(request);
  std::string answer;
  answer.reserve(std::min<size_t>(bound, 16 << 20));
  // What the answer holds: the sizes, and each part of the first view that came whole.
  struct Read {
    std::vector<wire::PageSize> sizes;
    std::vector<std::pair<wire::FirstViewPart, std::string_view>> parts;
    std::optional<std::string_view> text;
    int count = 0;
    int failedPage = -1;
    bool whole = false;
  };
  auto read = [&]() -> std::optional<Read> {
    // The sizes come first: they stand even when the renderer went down drawing a page.
    wire::AnswerReader reader(answer);
    Read r;
    int laidOut = 0;
    if (!reader.Counts(r.count, laidOut) || laidOut > kMaxPages) return std::nullopt;
    r.sizes.resize(static_cast<size_t>(laidOut));
    for (auto& size : r.sizes)
      if (!reader.Size(size)) return std::nullopt;
    // Every part the view shows, as the renderer finds them too: one that is not there is the
    // page it went down drawing.
    const auto columns = static_cast<size_t>(wire::GridColumns(request.firstWidth));
    for (const auto& part : wire::FirstView(request, r.sizes)) {
      const size_t length = columns * static_cast<size_t>(part.rows) * 4;
      std::optional<std::string_view> bytes;
      if (!reader.Part(part) || !(bytes = reader.Bytes(length))) {
        r.failedPage = part.page;
        break;
      }
      r.parts.emplace_back(part, *bytes);
      if (part.page == 0 && !(r.text = reader.TextPart())) break;
    }
    r.whole = r.failedPage < 0 && (!request.HasFirstView() || r.text) && reader.AtEnd();
    return r;
  };
  std::optional<Read> r;
  bool readDone = false;
  const Ending ending = Run(
      request,
      [&](const char* data, size_t size) {
        answer.append(data, size);
        return answer.size() <= bound;
      },
      [&] {
        // Asked once, when all has come: read then, and not again.
        r = read();
        readDone = true;
        return r && r->whole;
      },
      cancelled);
  RecordEnding(ending);
  if (ended) *ended = ending;
  if (!readDone) r = read();
  if (!r || (!request.HasFirstView() && !r->whole)) return std::nullopt;
  PdfInfo info;
  info.pageCount = r->count;
  for (const auto& size : r->sizes) info.pageSizes.push_back({size.width, size.height});
  info.failedPage = r->failedPage;
  if (r->text) info.firstPageText = std::string(*r->text);
  if (r->parts.empty()) return info;
  const auto grid = wire::Grid(r->sizes, request.firstWidth, request.gap);
  for (const auto& [part, bytes] : r->parts) {
    const auto& page = grid[static_cast<size_t>(part.page)];
    auto pixels = std::make_shared<PdfPixels>(static_cast<int>(page.columns), part.rows);
    unsigned char* data = pixels->Data();
    if (!data) break;
    std::memcpy(data, bytes.data(), bytes.size());
    pixels->Filled();
    info.firstParts.push_back({part.page,
                               CGRectMake(0, 0, page.columns / page.scale, part.rows / page.scale),
                               std::move(pixels)});
  }
  return info;
}

std::optional<std::string> PdfRenderer::FirstPageText(const Cancelled& cancelled) const {
  wire::Request request;
  request.kind = wire::Request::Kind::Text;
  request.maxText = static_cast<std::int64_t>(kMaxTextBytes);
  const size_t bound = AnswerBound(request);
  std::string answer;
  std::optional<std::string_view> text;
  const Ending ending = Run(
      request,
      [&](const char* data, size_t size) {
        answer.append(data, size);
        return answer.size() <= bound;
      },
      [&] {
        text = wire::AnswerReader(answer).Text();
        return text.has_value();
      },
      cancelled);
  RecordEnding(ending);
  // Answered: `text` is what came, whole.
  if (ending.way != Ending::Way::Answered) return std::nullopt;
  return std::string(*text);
}

std::shared_ptr<PdfPixels> PdfRenderer::Render(int page, const CGRect& region, int width,
                                               int height, const Cancelled& cancelled,
                                               Ending* ended) const {
  wire::Request request;
  request.kind = wire::Request::Kind::Render;
  request.page = page;
  request.x = region.X();
  request.y = region.Y();
  request.w = region.Width();
  request.h = region.Height();
  request.width = width;
  request.height = height;
  // What the renderer would refuse is not asked of it.
  const std::string line = request.Encode();
  if (!wire::Request::Decode(std::string_view(line).substr(0, line.size() - 1))) return nullptr;
  auto pixels = std::make_shared<PdfPixels>(width, height);
  unsigned char* data = pixels->Data();
  if (!data) return nullptr;
  const size_t expected = AnswerBound(request);
  size_t got = 0;
  const Ending ending = Run(
      request,
      [&](const char* bytes, size_t size) {
        if (size > expected - got) return false;
        std::memcpy(data + got, bytes, size);
        got += size;
        return true;
      },
      [&] { return got == expected; }, cancelled);
  RecordEnding(ending);
  if (ended) *ended = ending;
  // All the pixels came: a renderer stopped after writing them still drew the page.
  if (got != expected) return nullptr;
  pixels->Filled();
  return pixels;
}

}  // namespace gfx
