// Links on the desktop: the desktop's opener for web and mail addresses, an alert for calls.
#include "ui/DesktopURLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "foundation/MainLoop.h"
#include "foundation/NSURL.h"
#include "ui/UIAlertView.h"

// Hands web and mail addresses to a child process and shows alerts for phone numbers and failures.
// For a web or mail address, a true result from openURL means only that the child started. The
// child goes into started_, and a one-shot main-loop timer polls that list, re-arming itself until
// the list is empty, so a failing exit is told later by an alert.
extern char** environ;

namespace {
constexpr double kReapSeconds = 0.25;

bool IsOneOf(const std::string& scheme, std::initializer_list<const char*> schemes) {
  for (const char* s : schemes)
    if (scheme == s) return true;
  return false;
}

// Setting bit 0x20 folds upper case onto lower: 'F' (0x46) becomes 'f' (0x66) and gives 15.
// Anything that is not a hex digit gives -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A tel: address's number as a person reads it: escapes of printable characters decoded.
std::string NumberOf(const NSURL& url) {
  const std::string& encoded = url.path();
  std::string out;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      const int high = HexDigit(encoded[i + 1]), low = HexDigit(encoded[i + 2]);
      const int byte = high * 16 + low;
      // "%2B" gives 2 * 16 + 11 = 43, a plus sign. Both digits need their own check: "%3G" would
      // give 3 * 16 - 1 = 47, which is in the printable range. Escapes that fail here are copied
      // unchanged.
      if (high >= 0 && low >= 0 && byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
        i += 2;
        continue;
      }
    }
    out += encoded[i];
  }
  return out;
}

// Replaces the first %s by plain substitution, so percent signs within an address are not read as
// format directives.
std::string Format(const char* format, const std::string& text) {
  std::string out = format;
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, text);
  return out;
}
}  // namespace

bool DesktopURLOpener::canOpenURL(const NSURL& url) {
  return IsOneOf(url.scheme(), {"http", "https", "mailto", "tel", "telprompt"});
}

bool DesktopURLOpener::openURL(const NSURL& url) {
  if (IsOneOf(url.scheme(), {"tel", "telprompt"})) {
    ShowAlert(kCannotCallTitle, kCannotCallMessage, NumberOf(url));
    return true;
  }
  if (!IsOneOf(url.scheme(), {"http", "https", "mailto"})) return false;
  const std::string& address = url.absoluteString();
  std::string program = kOpenerProgram;
  char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp reports a program it cannot start (none on PATH) as its result.
  const int failed = posix_spawnp(&pid, kOpenerProgram, nullptr, nullptr, argv, environ);
  if (failed == ENOENT) {
    ShowAlert(kCannotOpenTitle, kNoOpenerMessage, address);
    return false;
  }
  if (failed != 0) {
    ShowAlert(kCannotOpenTitle, kOpenerFailedMessage, address);
    return false;
  }
  // The pid is kept because an ended child stays a zombie until waitpid collects it.
  started_.push_back({pid, address});
  WatchStarted();
  return true;
}

void DesktopURLOpener::ShowAlert(const char* title, const char* format, const std::string& text) {
  UIAlertView::initWithTitle(title, Format(format, text), {}, kOkButton)->show();
}

void DesktopURLOpener::Reap() {
  for (auto it = started_.begin(); it != started_.end();) {
    int status = 0;
    // WNOHANG makes waitpid return 0 at once for a child still running, so the main loop is not
    // held up.
    const pid_t done = waitpid(it->pid, &status, WNOHANG);
    if (done == 0) {
      ++it;
      continue;
    }
    // Death by a signal counts as failure too. When waitpid itself fails, the entry is dropped
    // without an alert.
    if (done == it->pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      ShowAlert(kCannotOpenTitle, kOpenerFailedMessage, it->address);
    it = started_.erase(it);
  }
}

void DesktopURLOpener::WatchStarted() {
  if (watching_) return;
  watching_ = true;
  // The weak pointer lets the opener be destroyed while the timer is pending. It also requires a
  // shared_ptr owner: without one, lock() gives null and nothing is reaped.
  fdn::MainLoop::Main().ScheduleAfter(kReapSeconds, [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before re-arming, since WatchStarted returns at once while the flag is set.
    self->watching_ = false;
    self->Reap();
    if (!self->started_.empty()) self->WatchStarted();
  });
}
