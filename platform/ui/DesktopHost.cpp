#include "ui/DesktopHost.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "ui/DesktopURLOpener.h"
#include "ui/ScriptDriver.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UITextField.h"
#include "ui/UIWindow.h"
#include "ui/detail/DesktopKeyboard.h"
#include "ui/detail/DesktopWindowWatch.h"

namespace ui {

namespace {

// How much one wheel notch with Ctrl magnifies (a map's visible width shrinks to 0.8 of it).
constexpr double kZoomPerNotch = 1.25;

// Where a gesture at `view` (the one under the pointer) goes: the first view at or above it
// that takes that kind of gesture.
std::shared_ptr<UIView> TakerAt(std::shared_ptr<UIView> view, bool (UIView::*takes)() const) {
  for (; view; view = view->superview())
    if (((*view).*takes)()) return view;
  return nullptr;
}

// The window's picture is drawn at a new scale: whatever rendered pixels of its own renders
// them again.
void RedrawTree(UIView& view) {
  view.setNeedsDisplay();
  for (const auto& sub : view.subviews()) RedrawTree(*sub);
}

// Starts SDL's video on a real display. SDL falls back to drawing off screen when it finds no
// display; a window nobody can see is no window, so that counts as none.
void InitVideo() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw NoDisplayError(std::string("cannot open a window: ") + SDL_GetError());
  }
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw NoDisplayError("cannot open a window: no display");
  }
}

// A display refresh, in seconds: the pace of animation frames (60 Hz when the display does not
// say).
double RefreshSeconds(SDL_Window* window) {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
    return 1.0 / mode.refresh_rate;
  return 1.0 / 60;
}

// Whether the event closes the app as the window's close button does: the close button, Ctrl+Q
// or Ctrl+W, or the window destroyed from outside.
bool AsksToClose(const SDL_Event& e, detail::WindowWatch* watch) {
  if (e.type == SDL_QUIT) return true;
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return true;
  if (e.type == SDL_KEYDOWN && detail::IsCloseKey(e.key)) return true;
  return watch && watch->TellsGone(e);
}

}  // namespace

struct DesktopHost::Impl {
  SDL_Window* sdlWindow = nullptr;
  Uint32 wakeEvent = 0;
  bool pressed = false;
  bool dragging = false;
  CGPoint pressPoint{};
  // The view a press drags: the first at or above the one pressed that takes drags.
  std::shared_ptr<UIView> dragged;
  bool closed = false;
  double refreshSeconds = 1.0 / 60;
  Uint64 lastShown = 0;  // SDL's performance counter
  std::unique_ptr<detail::WindowWatch> watch;
  detail::CaretBlink blink;
};

void DesktopHost::CheckDisplay() {
  InitVideo();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

DesktopHost::DesktopHost(std::shared_ptr<UIWindow> window, int scale, Links links)
    : impl_(std::make_unique<Impl>()), window_(std::move(window)) {
  impl_->watch = std::make_unique<detail::WindowWatch>();
  InitVideo();
  CGSize size = window_->bounds().size;
  int width = static_cast<int>(std::ceil(size.width));
  int height = static_cast<int>(std::ceil(size.height));
  SDL_Rect usable{};
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  // Resized, the window takes whole steps of the device's size: 1x, 2x, and 3x when the display
  // has room for it.
  maxScale_ = known && usable.w >= 3 * width && usable.h >= 3 * height ? 3 : 2;
  scale_ = scale;
  if (scale_ <= 0) {
    bool roomy = known && usable.h >= 2 * height;
    scale_ = roomy ? 2 : 1;
  }
  // The picture is a plain bitmap copied to the window: no GL renderer behind the window surface
  // (it would load the whole GL stack for nothing).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  impl_->sdlWindow = SDL_CreateWindow("fieldapp", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      width * scale_, height * scale_, SDL_WINDOW_RESIZABLE);
  if (!impl_->sdlWindow) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw NoDisplayError("cannot open a window: " + why);
  }
  SDL_SetWindowMinimumSize(impl_->sdlWindow, width, height);
  SDL_SetWindowMaximumSize(impl_->sdlWindow, width * maxScale_, height * maxScale_);
  impl_->refreshSeconds = RefreshSeconds(impl_->sdlWindow);
  UIScreen::mainScreen().setScale(scale_);
  impl_->watch->Watch(impl_->sdlWindow);
  if (links == Links::Open) {
    auto& app = UIApplication::sharedApplication();
    previousOpener_ = app.urlOpener();
    opensLinks_ = true;
    app.setURLOpener(std::make_shared<DesktopURLOpener>());
  }
  impl_->wakeEvent = SDL_RegisterEvents(1);
  SDL_StartTextInput();
  Uint32 wakeType = impl_->wakeEvent;
  fdn::MainLoop::Main().SetIdleWait([this](double seconds) { Wait(seconds); },
                                    [wakeType] {
                                      SDL_Event e{};
                                      e.type = wakeType;
                                      SDL_PushEvent(&e);
                                    });
  Present();
}

DesktopHost::~DesktopHost() {
  if (opensLinks_) UIApplication::sharedApplication().setURLOpener(previousOpener_);
  fdn::MainLoop::Main().SetIdleWait(nullptr, nullptr);
  SDL_StopTextInput();
  SDL_DestroyWindow(impl_->sdlWindow);
  // A window destroyed from outside fails SDL's last requests on it (answered as late as its
  // connections close); the watch takes them.
  impl_->watch->Sync();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  UIScreen::mainScreen().setScale(1);
  impl_->watch.reset();  // after SDL's video: its last errors come as it closes its connections
}

void DesktopHost::Run() {
  fdn::MainLoop::Main().Run();
}

void DesktopHost::RunUntilIdle() {
  auto& loop = fdn::MainLoop::Main();
  for (;;) {
    loop.RunUntilIdle();
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
      any = true;
      HandleEvent(&e);
    }
    if (!any) break;
  }
  if (impl_->watch->Gone()) {
    impl_->closed = true;
    loop.Quit();
    return;
  }
  if (dirty_) Present();
}

// The loop has nothing to run: show what changed, then sleep until the window has an event,
// the loop is woken, or its next timer is due.
void DesktopHost::Wait(double seconds) {
  if (dirty_) Present();
  seconds = impl_->blink.Limit(*window_, UntilNextFrame(seconds));
  SDL_Event e;
  int got = seconds < 0 ? SDL_WaitEvent(&e)
                        : SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(seconds * 1000)));
  // Whatever woke us (an event, posted work, a due timer) may change the picture.
  dirty_ = true;
  impl_->blink.Turn(*window_);
  if (got) {
    HandleEvent(&e);
    while (SDL_PollEvent(&e)) HandleEvent(&e);
  }
  if (impl_->watch->Gone()) impl_->closed = true;
  if (impl_->closed) fdn::MainLoop::Main().Quit();
}

double DesktopHost::UntilNextFrame(double seconds) const {
  if (UIView::animationsRunning() <= 0) return seconds;
  double since = static_cast<double>(SDL_GetPerformanceCounter() - impl_->lastShown) /
                 static_cast<double>(SDL_GetPerformanceFrequency());
  double next = std::max(0.0, impl_->refreshSeconds - since);
  return seconds < 0 ? next : std::min(seconds, next);
}

bool DesktopHost::AnimatedBetween(double from, double until) {
  const auto& records = UIView::recordedAnimations();
  return std::any_of(records.begin(), records.end(), [&](const UIViewAnimation& a) {
    return a.duration > 0 && a.start < until && a.end > from;
  });
}

void DesktopHost::RunFor(double seconds) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(&e);
  fdn::MainLoop::Main().RunFor(seconds);
  Present();
}

void DesktopHost::HandleEvent(const void* event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  auto& d = *impl_;
  if (AsksToClose(e, d.watch.get())) {
    d.closed = true;
    fdn::MainLoop::Main().Quit();
    return;
  }
  // The window system's own events matter only for telling the window gone.
  if (e.type == SDL_SYSWMEVENT) return;
  dirty_ = true;
  if (e.type == SDL_KEYDOWN || e.type == SDL_TEXTINPUT || e.type == SDL_MOUSEBUTTONDOWN)
    d.blink.KeepLit();
  auto toPoints = [this](int x, int y) {
    return CGPoint{static_cast<double>(x) / scale_, static_cast<double>(y) / scale_};
  };
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_RESIZED) SnapToScale(e.window.data1, e.window.data2);
      return;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) return;
      d.pressed = true;
      d.dragging = false;
      d.pressPoint = toPoints(e.button.x, e.button.y);
      // The press belongs to the view under it; it acts on the release, if that is a tap.
      d.dragged = TakerAt(window_->pressAt(d.pressPoint), &UIView::takesDrag);
      return;
    case SDL_MOUSEMOTION: {
      if (!d.pressed) return;
      CGPoint p = toPoints(e.motion.x, e.motion.y);
      window_->moveTouchTo(p);
      if (!d.dragging &&
          std::hypot(p.x - d.pressPoint.x, p.y - d.pressPoint.y) < UIWindow::TouchSlop)
        return;
      if (!d.dragging && d.dragged) d.dragged->beginDrag(d.pressPoint);
      d.dragging = true;
      if (d.dragged) d.dragged->moveDrag(p);
      return;
    }
    case SDL_MOUSEBUTTONUP: {
      if (e.button.button != SDL_BUTTON_LEFT || !d.pressed) return;
      d.pressed = false;
      auto dragged = std::exchange(d.dragged, nullptr);
      if (d.dragging && dragged) dragged->endDrag(toPoints(e.button.x, e.button.y));
      // A drag has cancelled the touch already; a tap acts here, once.
      window_->releaseAt(toPoints(e.button.x, e.button.y));
      return;
    }
    case SDL_MOUSEWHEEL: {
      CGPoint at = toPoints(e.wheel.mouseX, e.wheel.mouseY);
      auto hit = window_->hitTest(at, nullptr);
      auto zoomed = SDL_GetModState() & KMOD_CTRL ? TakerAt(hit, &UIView::takesZoom) : nullptr;
      if (zoomed) {
        zoomed->zoomAt(at, std::pow(kZoomPerNotch, e.wheel.y));
      } else if (auto view = TakerAt(hit, &UIView::takesScroll)) {
        // SDL's wheel counts up and right as positive; a view's lines count towards the end.
        view->scrollBy(at, {static_cast<double>(e.wheel.x), -static_cast<double>(e.wheel.y)});
      }
      return;
    }
    case SDL_TEXTINPUT:
      if (auto field = UITextField::firstResponderIn(*window_)) field->insertText(e.text.text);
      return;
    case SDL_KEYDOWN:
      detail::PressKey(*window_, e.key);
      return;
    default:
      return;
  }
}

// The person resized the window to `pixelWidth` x `pixelHeight`: it snaps to the nearest whole
// step of the device's size, judged by the side that changed more. The app keeps its points;
// only the picture and the pointer's scale change.
void DesktopHost::SnapToScale(int pixelWidth, int pixelHeight) {
  CGSize size = window_->bounds().size;
  if (!(size.width > 0 && size.height > 0)) return;
  double across = pixelWidth / size.width, down = pixelHeight / size.height;
  double ratio = std::abs(across - scale_) >= std::abs(down - scale_) ? across : down;
  const int before = scale_;
  scale_ = static_cast<int>(std::clamp(std::lround(ratio), 1L, static_cast<long>(maxScale_)));
  if (scale_ != before) {
    UIScreen::mainScreen().setScale(scale_);
    RedrawTree(*window_);
  }
  int width = static_cast<int>(std::ceil(size.width)) * scale_;
  int height = static_cast<int>(std::ceil(size.height)) * scale_;
  if (width != pixelWidth || height != pixelHeight)
    SDL_SetWindowSize(impl_->sdlWindow, width, height);
  dirty_ = true;
}

void DesktopHost::Present() {
  PresentAt(fdn::MainLoop::Main().Now());
}

void DesktopHost::PresentAt(double now) {
  dirty_ = false;
  ++framesShown_;
  impl_->lastShown = SDL_GetPerformanceCounter();
  auto bitmap = window_->renderPresentationBitmap(now);
  SDL_Surface* screen = SDL_GetWindowSurface(impl_->sdlWindow);
  if (!screen) return;
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<unsigned char*>(bitmap->Data()), bitmap->Width(), bitmap->Height(), 32,
      bitmap->Stride(), SDL_PIXELFORMAT_ARGB8888);
  if (!picture) return;
  // The window's drawing is opaque (it starts from white), so no blending is wanted.
  SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
  SDL_BlitScaled(picture, nullptr, screen, nullptr);
  SDL_FreeSurface(picture);
  if (scale_ > 1 && UIView::animationsRunning() <= 0) ShowSharp(now, screen);
  SDL_UpdateWindowSurface(impl_->sdlWindow);
}

// The picture is drawn at one pixel a point and scaled up (cheap for every frame); views that
// render pixels of their own at the screen's scale are drawn again over it at the window's
// scale, so that those pixels show one for one. Not while an animation moves anything: the
// views' places would not be where the model says.
void DesktopHost::ShowSharp(double now, void* surface) {
  auto* screen = static_cast<SDL_Surface*>(surface);
  const CGRect window = window_->bounds();
  for (const auto& view : window_->shownViews()) {
    if (!view->drawsAtScreenScale()) continue;
    const CGRect frame = view->convertRectToView(view->bounds(), nullptr);
    const double left = std::max(window.X(), std::floor(frame.X()));
    const double top = std::max(window.Y(), std::floor(frame.Y()));
    const double right = std::min(window.MaxX(), std::ceil(frame.MaxX()));
    const double bottom = std::min(window.MaxY(), std::ceil(frame.MaxY()));
    if (right <= left || bottom <= top) continue;
    auto part = window_->renderPresentationBitmap(
        now, scale_, CGRectMake(left, top, right - left, bottom - top));
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(part->Data()), part->Width(), part->Height(), 32, part->Stride(),
        SDL_PIXELFORMAT_ARGB8888);
    if (!pixels) continue;
    SDL_SetSurfaceBlendMode(pixels, SDL_BLENDMODE_NONE);
    SDL_Rect at{static_cast<int>(left) * scale_, static_cast<int>(top) * scale_, part->Width(),
                part->Height()};
    SDL_BlitSurface(pixels, nullptr, screen, &at);
    SDL_FreeSurface(pixels);
  }
}

bool DesktopHost::Show(double seconds) {
  seconds = std::max(0.0, seconds);
  // The app's clock moved `seconds` while the command ran; what animated then plays again over
  // the same real time, a frame per display refresh.
  const double until = fdn::MainLoop::Main().Now(), from = until - seconds;
  const bool replay = AnimatedBetween(from, until);
  const Uint64 begin = SDL_GetTicks64();
  const Uint64 end = begin + static_cast<Uint64>(seconds * 1000);
  auto show = [&] {
    double gone = static_cast<double>(SDL_GetTicks64() - begin) / 1000;
    PresentAt(replay ? std::min(until, from + gone) : until);
  };
  const int refresh = static_cast<int>(std::ceil(impl_->refreshSeconds * 1000));
  show();
  for (;;) {
    SDL_Event e;
    Uint64 now = SDL_GetTicks64();
    int left = now < end ? static_cast<int>(end - now) : 0;
    int wait = replay ? std::min(left, refresh) : left;
    if (!SDL_WaitEventTimeout(&e, wait)) {
      if (replay) show();
      if (wait == left) return !impl_->watch->Gone();
      continue;
    }
    if (AsksToClose(e, impl_->watch.get()) || impl_->watch->Gone()) return false;
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_RESIZED) SnapToScale(e.window.data1, e.window.data2);
      show();  // uncovered, moved or resized: show it again
    }
    if (left == 0) {
      // Time is up: take what is queued without waiting any longer.
      while (SDL_PollEvent(&e))
        if (AsksToClose(e, impl_->watch.get())) return false;
      return !impl_->watch->Gone();
    }
  }
}

namespace {
// Runs a script with the step hook that shows the window; checks for a display first.
int InWindow(const std::function<int()>& runScript) {
  DesktopHost::CheckDisplay();
  std::unique_ptr<DesktopHost> host;
  SetScriptStepHook([&](double seconds) {
    if (!host) {
      auto window = UIApplication::sharedApplication().keyWindow();
      if (!window) return;
      host = std::make_unique<DesktopHost>(window, 0, DesktopHost::Links::AsBefore);
    }
    if (!host->Show(seconds)) throw ScriptError("the window was closed");
  });
  struct Unhook {
    ~Unhook() { SetScriptStepHook(nullptr); }
  } unhook;
  return runScript();
}
}  // namespace

int RunScriptTextInWindow(const std::string& text, const std::string& name,
                          const std::function<int()>& appMain, std::ostream& out,
                          std::ostream& err) {
  return InWindow([&] { return RunScriptText(text, name, appMain, out, err); });
}

int RunScriptInWindow(const std::string& path, const std::function<int()>& appMain) {
  return InWindow([&] { return RunScript(path, appMain); });
}

CGSize DesktopHost::PixelSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->sdlWindow, &w, &h);
  return {static_cast<double>(w), static_cast<double>(h)};
}

CGColor DesktopHost::ShownPixelAt(int x, int y) const {
  SDL_Surface* screen = SDL_GetWindowSurface(impl_->sdlWindow);
  if (!screen || x < 0 || y < 0 || x >= screen->w || y >= screen->h) return {0, 0, 0, 0};
  SDL_LockSurface(screen);
  const auto* row = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
  Uint32 pixel = 0;
  std::memcpy(&pixel, row + x * screen->format->BytesPerPixel, screen->format->BytesPerPixel);
  Uint8 r, g, b;
  SDL_GetRGB(pixel, screen->format, &r, &g, &b);
  SDL_UnlockSurface(screen);
  return {r / 255.0, g / 255.0, b / 255.0, 1};
}

}  // namespace ui
