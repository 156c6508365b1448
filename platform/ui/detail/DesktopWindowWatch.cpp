// The desktop window's X connection: a window destroyed from outside, a display gone away.
#include "ui/detail/DesktopWindowWatch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace ui::detail {

namespace {
// Xlib's handlers are plain functions; the watch keeps its state here (main thread).
Window gWatched = 0;
bool gGone = false;
XErrorHandler gPreviousError = nullptr;
XIOErrorHandler gPreviousIOError = nullptr;

bool AboutAGoneWindow(const XErrorEvent& error) {
  return error.error_code == BadWindow || error.error_code == BadDrawable;
}

int OnError(Display* display, XErrorEvent* error) {
  // The window was destroyed under us: SDL's requests on it fail until it is put away.
  if (AboutAGoneWindow(*error) && (error->resourceid == gWatched || gGone)) {
    gGone = true;
    return 0;
  }
  // Putting the gone window away, SDL also frees the graphics context it drew into it with; the
  // server may already have refused that context.
  if (gGone && error->error_code == BadGC) return 0;
  return gPreviousError ? gPreviousError(display, error) : 0;
}

// Xlib ends the process when this returns; it must not, so it ends it in one line of its own.
int OnIOError(Display*) {
  static const char kLine[] = "fieldapp: the connection to the display was lost\n";
  std::fflush(stdout);
  [[maybe_unused]] auto written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}
}  // namespace

WindowWatch::WindowWatch() {
  gGone = false;
  gPreviousError = XSetErrorHandler(OnError);
  gPreviousIOError = XSetIOErrorHandler(OnIOError);
}

void WindowWatch::Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  gWatched = info.info.x11.window;
  // The window's DestroyNotify reaches us only as one of the window system's own events.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

WindowWatch::~WindowWatch() {
  if (display_) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  XSetErrorHandler(gPreviousError);
  XSetIOErrorHandler(gPreviousIOError);
  gWatched = 0;
  gGone = false;
}

bool WindowWatch::TellsGone(const SDL_Event& event) {
  if (!display_ || event.type != SDL_SYSWMEVENT || !event.syswm.msg) return false;
  if (event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify || x.xdestroywindow.window != gWatched) return false;
  gGone = true;
  return true;
}

bool WindowWatch::Gone() const {
  return gGone;
}

void WindowWatch::Sync() {
  if (display_) XSync(static_cast<Display*>(display_), False);
}

}  // namespace ui::detail
