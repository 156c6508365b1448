#pragma once

#include <SDL.h>

namespace ui::detail {

// Watches an SDL window's X connection (nothing on other video drivers). A window destroyed
// from outside (a window manager's close, xdotool's windowclose) counts as closed rather than
// ending the process in Xlib's fatal BadWindow message; a lost connection to the display ends
// the process at once with one line on standard error and status 1, since Xlib allows no way
// back. One watch at a time, on the main thread.
// Made before SDL's video starts: SDL puts back the error handler it found when its video stops,
// and only a handler it found there also takes the errors of its last requests.
class WindowWatch {
 public:
  WindowWatch();
  // Watches the window (once it is made).
  void Watch(SDL_Window* window);
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // Reads an event of the window system's own (SDL_SYSWMEVENT); true when it told that the
  // window was destroyed.
  bool TellsGone(const SDL_Event& event);
  // Whether the window has been found gone.
  bool Gone() const;
  // Lets the requests sent so far be answered, so their errors reach the watch.
  void Sync();

 private:
  void* display_ = nullptr;  // Display*
};

}  // namespace ui::detail
