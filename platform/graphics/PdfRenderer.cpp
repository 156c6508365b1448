#include "graphics/PdfRenderer.h"

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "graphics/CGContext.h"

extern char** environ;

namespace gfx {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for the renderer looks whether it was cancelled.
constexpr int kPollMilliseconds = 50;

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A line of the renderer's answer to `info`, as numbers; false when it is not that many.
bool ReadNumbers(const std::string& text, size_t& at, double* out, int count) {
  const size_t end = text.find('\n', at);
  if (end == std::string::npos) return false;
  const char* p = text.data() + at;
  const char* stop = text.data() + end;
  for (int i = 0; i < count; ++i) {
    while (p < stop && *p == ' ') ++p;
    auto [next, error] = std::from_chars(p, stop, out[i]);
    if (error != std::errc() || !std::isfinite(out[i])) return false;
    p = next;
  }
  at = end + 1;
  return p == stop;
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
      cairo_image_surface_get_stride(surface_) != width_ * 4)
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
  // Sealed once written: no renderer can change what the next one reads.
  const int fd = memfd_create("statement.pdf", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return nullptr;
    }
    written += static_cast<size_t>(n);
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return std::shared_ptr<PdfRenderer>(new PdfRenderer(fd));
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

bool PdfRenderer::Run(const std::vector<std::string>& arguments,
                      const std::function<bool(const char*, size_t)>& take,
                      const Cancelled& cancelled) const {
  const std::string program = ProgramPath();
  std::vector<std::string> all{program, std::to_string(kMemoryLimit), std::to_string(kCpuSeconds)};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, documentFd_, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // poppler's complaints about a broken document are no news to anyone.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Nothing else of the app's (its sockets, its files) goes with it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all_signals;
  sigemptyset(&none);
  sigfillset(&all_signals);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }

  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(kTimeoutSeconds));
  auto stopped = [&] { return Clock::now() >= deadline || (cancelled && cancelled()); };
  bool whole = false, welcome = true;
  char buffer[65536];
  while (welcome && !stopped()) {
    pollfd p{out[0], POLLIN, 0};
    const int ready = poll(&p, 1, kPollMilliseconds);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      whole = n == 0;
      break;
    }
    welcome = take(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  // It has said all it will; it is given until the deadline to end, as a renderer that keeps
  // running after its answer is no better than one that does not answer.
  int status = 0;
  bool reaped = false, gone = false;
  while (whole && !stopped()) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      reaped = true;
      break;
    }
    if (done < 0 && errno != EINTR) {
      gone = true;  // no longer ours to wait for, nor to kill: its pid may be another's
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!reaped && !gone) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
  return reaped && welcome && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<PdfInfo> PdfRenderer::Info(const Cancelled& cancelled, int firstWidth,
                                         int firstHeight, double gap) const {
  const bool first = firstWidth > 0 && firstHeight > 0 && gap >= 0 &&
                     static_cast<std::int64_t>(firstWidth) * firstHeight <= kMaxPixels;
  std::vector<std::string> arguments{"info", std::to_string(kMaxPages)};
  if (first) {
    arguments.push_back(std::to_string(firstWidth));
    arguments.push_back(std::to_string(firstHeight));
    arguments.push_back(Number(gap));
  }
  std::string answer;
  // The parts of a first view come to less than the view's pixels and a header per page.
  const size_t bound =
      64 + kMaxPages * 64 +
      (first ? kMaxPages * 64 + static_cast<size_t>(firstWidth) * (firstHeight + kMaxPages) * 4
             : 0);
  const bool ok = Run(
      arguments,
      [&](const char* data, size_t size) {
        answer.append(data, size);
        return answer.size() <= bound;
      },
      cancelled);
  // The sizes come first: they stand even when the renderer went down drawing a page.
  PdfInfo info;
  size_t at = 0;
  double counts[2];
  if (!ReadNumbers(answer, at, counts, 2)) return std::nullopt;
  if (counts[0] < 1 || counts[0] > 1e9 || counts[1] < 1 ||
      counts[1] > std::min<double>(counts[0], kMaxPages))
    return std::nullopt;
  info.pageCount = static_cast<int>(counts[0]);
  for (int i = 0; i < static_cast<int>(counts[1]); ++i) {
    double size[2];
    if (!ReadNumbers(answer, at, size, 2) || !(size[0] > 0 && size[1] > 0)) return std::nullopt;
    info.pageSizes.push_back({size[0], size[1]});
  }
  if (!first) {
    if (!ok || at != answer.size()) return std::nullopt;
    return info;
  }
  const std::string tag = "first ";
  for (int page = 0; page < static_cast<int>(info.pageSizes.size()); ++page) {
    double header[3];
    size_t next = at;
    const CGSize size = info.pageSizes[static_cast<size_t>(page)];
    const bool whole = answer.compare(next, tag.size(), tag) == 0 &&
                       ReadNumbers(answer, next += tag.size(), header, 3) && header[0] == page &&
                       header[1] > 0 && header[1] <= size.height && header[2] >= 1 &&
                       header[2] <= firstHeight &&
                       answer.size() - next >=
                           static_cast<size_t>(firstWidth) * static_cast<size_t>(header[2]) * 4;
    if (!whole) {
      // Ended early: the page it was drawing when it went down.
      if (!ok) info.failedPage = page;
      break;
    }
    auto pixels = std::make_shared<PdfPixels>(firstWidth, static_cast<int>(header[2]));
    unsigned char* data = pixels->Data();
    const size_t length = static_cast<size_t>(firstWidth) * static_cast<size_t>(header[2]) * 4;
    if (!data) break;
    std::memcpy(data, answer.data() + next, length);
    pixels->Filled();
    info.firstParts.push_back({page, CGRectMake(0, 0, size.width, header[1]), std::move(pixels)});
    at = next + length;
  }
  return info;
}

std::optional<std::string> PdfRenderer::FirstPageText(const Cancelled& cancelled) const {
  std::string text;
  const bool ok = Run(
      {"text", std::to_string(kMaxTextBytes)},
      [&](const char* data, size_t size) {
        text.append(data, size);
        return text.size() <= kMaxTextBytes;
      },
      cancelled);
  if (!ok) return std::nullopt;
  return text;
}

std::shared_ptr<PdfPixels> PdfRenderer::Render(int page, const CGRect& region, int width,
                                               int height, const Cancelled& cancelled) const {
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxPixels ||
      page < 0)
    return nullptr;
  auto pixels = std::make_shared<PdfPixels>(width, height);
  unsigned char* data = pixels->Data();
  if (!data) return nullptr;
  const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  size_t got = 0;
  const bool ok = Run(
      {"render", std::to_string(page), Number(region.X()), Number(region.Y()),
       Number(region.Width()), Number(region.Height()), std::to_string(width),
       std::to_string(height)},
      [&](const char* bytes, size_t size) {
        if (size > expected - got) return false;
        std::memcpy(data + got, bytes, size);
        got += size;
        return true;
      },
      cancelled);
  if (!ok || got != expected) return nullptr;
  pixels->Filled();
  return pixels;
}

}  // namespace gfx
