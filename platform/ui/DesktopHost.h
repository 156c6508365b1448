#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>

#include "graphics/CGColor.h"
#include "graphics/CGGeometry.h"

class UIURLOpener;
class UIWindow;

namespace ui {

// Thrown when no window can be opened (no display); the text says why.
class NoDisplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shows a UIWindow on the desktop through SDL2 and turns the mouse and keyboard into what a
// phone's fingers and keyboard would give it: a click is a touch through hit testing; a drag,
// the wheel and Ctrl+wheel (a pinch) go to the first view at or above the one under the pointer
// that takes them (UIView::takesDrag and its kin: a scroll view scrolls, a map pans and zooms,
// a picker spins); typed text goes to the first responder at its caret (the editing keys, Tab,
// the clipboard: ui/detail/DesktopKeyboard.h) and Escape presses the top alert's cancel button.
// Ctrl+Q, Ctrl+W, the close button and a window destroyed from outside close it.
// The window has the UIWindow's size, twice that on a display with room for it; resized by the
// person, it snaps to whole steps of that size (1x, 2x, 3x when the display has room), the
// app's points unchanged and the picture scaled. It is redrawn after input or main-loop work,
// and once per display refresh while animations run (showing them where they are on the main
// loop's clock), never while idle: the main loop sleeps on the window's events and its own
// timers together, and work posted from other threads wakes it.
// One host at a time, made and used on the main thread.
class DesktopHost {
 public:
  // Throws NoDisplayError when there is no display to open a window on; lets a caller find out
  // before it starts anything it would have to stop.
  static void CheckDisplay();
  // What the app's openURL does while the window is up.
  enum class Links {
    // A person at the window: links open on the desktop (DesktopURLOpener).
    Open,
    // As headless: the opener the app has (a watched script's run stays as it would be).
    AsBefore,
  };
  // Opens the window; throws NoDisplayError when there is no display to open it on.
  // scale: the window's pixels per point; 0 picks 2 when the display has room, else 1.
  explicit DesktopHost(std::shared_ptr<UIWindow> window, int scale = 0, Links links = Links::Open);
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  // Runs the main loop with the window until the window is closed or the loop is quit.
  void Run();
  // Handles the window's queued events and all main-loop work they cause, then shows the
  // result; returning is the idle signal tests wait for.
  void RunUntilIdle();
  // Handles the window's queued events, runs the main loop for `seconds` on its clock and shows
  // the result: on a virtual clock, a way to see an animation part of the way through.
  void RunFor(double seconds);

  // Shows the window as it is now and keeps it up for `seconds` of real time, handling only the
  // window's own events (a watched script drives the app, not the mouse). The main loop's clock
  // is taken to have just moved by `seconds` (the command's time): animations that ran in that
  // span play again meanwhile. False when the window was closed.
  bool Show(double seconds);

  int Scale() const { return scale_; }
  // The window's own pixel size.
  CGSize PixelSize() const;
  // A pixel of what the window shows now, in window pixels.
  CGColor ShownPixelAt(int x, int y) const;
  // How many pictures the window has shown so far.
  int FramesShown() const { return framesShown_; }

 private:
  struct Impl;
  void HandleEvent(const void* event);
  void Present();
  // Shows the window as its animations stand at `now` on the main loop's clock.
  void PresentAt(double now);
  // Draws the views that render at the screen's scale over `surface` (an SDL_Surface) at it.
  void ShowSharp(double now, void* surface);
  // Whether an animation ran at some time in the span.
  static bool AnimatedBetween(double from, double until);
  void Wait(double seconds);
  void SnapToScale(int pixelWidth, int pixelHeight);
  // While animations run the next frame is due a display refresh after the last: the longest
  // the loop may sleep then (`seconds`, negative for no limit, otherwise).
  double UntilNextFrame(double seconds) const;

  std::unique_ptr<Impl> impl_;
  std::shared_ptr<UIWindow> window_;
  // The app's opener before the window's, put back when the window goes.
  std::shared_ptr<UIURLOpener> previousOpener_;
  bool opensLinks_ = false;
  int scale_ = 1;
  int maxScale_ = 2;
  bool dirty_ = true;
  int framesShown_ = 0;
};

// Runs a script (ui/ScriptDriver.h) with the app shown in a desktop window from `start` on:
// after each command the window shows the result and stays for the virtual time the command
// took, so the script plays at its own pace. Closing the window stops the script (status 1).
// Throws NoDisplayError before anything runs when there is no display.
int RunScriptTextInWindow(const std::string& text, const std::string& name,
                          const std::function<int()>& appMain, std::ostream& out,
                          std::ostream& err);
int RunScriptInWindow(const std::string& path, const std::function<int()>& appMain);

}  // namespace ui
