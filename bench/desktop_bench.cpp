// The app in a desktop window (on an Xvfb of the benchmark's own), with its services unreachable
// so nothing is waiting on the network:
// - idle: the process's CPU time over ten seconds of the window's main loop with nothing to do
//   (it should sleep on the window's events and its timers: no measurable CPU);
// - the menu slide: a click on the top bar's menu button until the window shows the result,
//   beside a bare snapshot (a render of the same window) for scale;
// - one frame of the menu slide under way: the window drawn where the animation shows it and
//   put on screen, beside the same bare snapshot;
// - a pan step on the locations map and on the weather map (its radar picture from a weather
//   double on loopback) in a window at 2x: one move of a drag with the button held, handled and
//   put on screen, beside the same bare snapshot. A person's drag gives about 33 of them a second.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>

#include "BenchApp.h"
#include "TimesReporter.h"
#include "WeatherDouble.h"
#include "Xvfb.h"
#include "app/Application.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "location/CLLocationManager.h"
#include "map/MKMapView.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "ui/DesktopHost.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIWindow.h"
#include "weather/WeatherMapController.h"

namespace {

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The app started once, shown in a window on the benchmark's X server.
struct WindowedApp {
  WindowedApp() {
    // Port 9 (discard) refuses at once: no request stays under way.
    for (const char* variable : Settings::kAccountServiceUrlVariables)
      ::setenv(variable, "http://127.0.0.1:9/", 1);
    ::setenv(Settings::kBidsPageAddressFormatVariable, "http://127.0.0.1:9/{0}", 1);
    ::setenv(Settings::kMarketsPageAddressFormatVariable, "http://127.0.0.1:9/{0}", 1);
    ::setenv(Settings::kRadarAddressFormatVariable,
             weather.Url("/radar.png?south={0}&north={1}&west={2}&east={3}&width={4}&height={5}")
                 .c_str(),
             1);
    ::setenv(Settings::kConditionsAddressFormatVariable, weather.Url("/conditions/{0}.xml").c_str(),
             1);
    // As the tour's device: near Ames, allowed to read its position.
    auto& device = loc::DevicePosition::Shared();
    device.setFix(CLLocationCoordinate2D{42.03, -93.62});
    device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedAlways);
    window = LaunchApp();
    if (!window) return;
    host = std::make_unique<ui::DesktopHost>(window, 1);
    host->RunUntilIdle();
    shell = ShellOf(window);
  }

  // The top bar's menu button's centre, in window points (null point when there is none).
  bool MenuButtonCenter(int& x, int& y) const {
    for (const auto& bar : shell->view()->subviews()) {
      for (const auto& sub : bar->subviews()) {
        auto button = std::dynamic_pointer_cast<UIButton>(sub);
        if (!button ||
            button->titleForState(UIControlStateNormal) != SplitViewController::MenuButtonTitle)
          continue;
        CGRect b = button->bounds();
        CGPoint p = button->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr);
        x = static_cast<int>(p.x);
        y = static_cast<int>(p.y);
        return true;
      }
    }
    return false;
  }

  Xvfb xvfb;
  WeatherDouble weather;
  BenchScratch scratch{"desktop-bench"};
  std::shared_ptr<UIWindow> window;
  std::unique_ptr<ui::DesktopHost> host;
  std::shared_ptr<SplitViewController> shell;
};

WindowedApp& App() {
  static WindowedApp app;
  return app;
}

void BM_IdleWindowCpuOverTenSeconds(benchmark::State& state) {
  auto& app = App();
  if (!app.shell) {
    state.SkipWithError("the app did not come up in a window");
    return;
  }
  auto& loop = fdn::MainLoop::Main();
  loop.UseVirtualClock(false);
  // Start-up's last animations (the loading overlay's fade) end first: idle is after them.
  loop.RunUntil([] { return UIView::animationsRunning() == 0; }, 5);
  app.host->RunUntilIdle();
  double cpu = 0;
  int frames = 0;
  for (auto _ : state) {
    loop.ScheduleAfter(10, [&loop] { loop.Quit(); });
    double before = ProcessCpuSeconds();
    int framesBefore = app.host->FramesShown();
    app.host->Run();
    cpu = ProcessCpuSeconds() - before;
    frames = app.host->FramesShown() - framesBefore;
  }
  state.counters["cpu_ms"] = cpu * 1000;
  state.counters["frames"] = frames;
  state.counters["cpu_share_pct"] = cpu / 10 * 100;
}
BENCHMARK(BM_IdleWindowCpuOverTenSeconds)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MenuSlideShown(benchmark::State& state) {
  auto& app = App();
  int x = 0, y = 0;
  if (!app.shell || !app.MenuButtonCenter(x, y)) {
    state.SkipWithError("no menu button in a window");
    return;
  }
  for (auto _ : state) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
    }
    app.host->RunUntilIdle();
  }
}
BENCHMARK(BM_MenuSlideShown)->Unit(benchmark::kMillisecond);

void BM_AnimationFrameShown(benchmark::State& state) {
  auto& app = App();
  if (!app.shell) {
    state.SkipWithError("the app did not come up in a window");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (app.shell->MenuOpen) {
      app.shell->HideMenu();
    } else {
      app.shell->ShowMenu();
    }
    state.ResumeTiming();
    app.host->RunFor(0);  // nothing to run: a frame of the slide that has just begun
  }
}
BENCHMARK(BM_AnimationFrameShown)->Unit(benchmark::kMillisecond);

void BM_BareSnapshotOfTheWindow(benchmark::State& state) {
  auto& app = App();
  if (!app.window) {
    state.SkipWithError("the app did not come up in a window");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(app.window->renderBitmap());
}
BENCHMARK(BM_BareSnapshotOfTheWindow)->Unit(benchmark::kMillisecond);

// The map of the screen shown now, or null.
std::shared_ptr<MKMapView> ShownMap(const SplitViewController& shell,
                                    SplitViewController::ScreenIndex index) {
  auto screen = shell.ScreenController(index);
  if (!screen || !screen->isViewLoaded()) return nullptr;
  std::shared_ptr<MKMapView> found;
  std::function<void(const std::shared_ptr<UIView>&)> look = [&](const auto& view) {
    if (auto map = std::dynamic_pointer_cast<MKMapView>(view)) found = map;
    for (const auto& sub : view->subviews())
      if (!found) look(sub);
  };
  look(screen->view());
  return found;
}

void PushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

// Each iteration is one move of a drag across the map's middle, 12 window pixels (6 points)
// from the last, back and forth, handled and shown. The window is at 2x for these.
void PanStep(benchmark::State& state, SplitViewController::ScreenIndex index) {
  auto& app = App();
  if (!app.shell) {
    state.SkipWithError("the app did not come up in a window");
    return;
  }
  if (app.host->Scale() != 2) {
    app.host.reset();
    app.host = std::make_unique<ui::DesktopHost>(app.window, 2);
  }
  auto& loop = fdn::MainLoop::Main();
  auto& shell = *app.shell;
  if (index == SplitViewController::ScreenIndex::Map) {
    shell.ShowLocationMap();
  } else {
    shell.SwitchTo(index);
    if (auto weather = shell.Screen<WeatherMapController>(index)) {
      weather->LoadRadarImage(true);
      weather->ShowOverlays();
    }
  }
  app.host->RunUntilIdle();
  loop.RunUntil([] { return UIView::animationsRunning() == 0; }, 5);
  app.host->RunUntilIdle();
  auto map = ShownMap(shell, index);
  if (!map) {
    state.SkipWithError("no map on the screen");
    return;
  }
  const CGRect b = map->bounds();
  const CGPoint middle = map->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr);
  const int scale = app.host->Scale();
  const int x = static_cast<int>(middle.x) * scale, y = static_cast<int>(middle.y) * scale;
  PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
  int step = 0;
  // Past the tap's slop first: the steps measured are all pan steps.
  PushMouse(SDL_MOUSEMOTION, x + 40, y);
  app.host->RunUntilIdle();
  const int frames = app.host->FramesShown();
  for (auto _ : state) {
    // Out and back over eight steps, so the map stays about where it was.
    const int phase = step++ % 16;
    const int offset = 12 * (phase < 8 ? phase : 16 - phase);
    PushMouse(SDL_MOUSEMOTION, x + 40 + offset, y + offset / 2);
    app.host->RunUntilIdle();
  }
  state.counters["frames"] = app.host->FramesShown() - frames;
  PushMouse(SDL_MOUSEBUTTONUP, x + 40, y);
  app.host->RunUntilIdle();
}

void BM_PanStepLocationsMap2x(benchmark::State& state) {
  PanStep(state, SplitViewController::ScreenIndex::Map);
}
BENCHMARK(BM_PanStepLocationsMap2x)->Unit(benchmark::kMillisecond);

void BM_PanStepWeatherMap2x(benchmark::State& state) {
  PanStep(state, SplitViewController::ScreenIndex::WeatherMap);
}
BENCHMARK(BM_PanStepWeatherMap2x)->Unit(benchmark::kMillisecond);

void PrintRatios(const TimesReporter& times) {
  const auto snapshot = times.Time("BM_BareSnapshotOfTheWindow");
  if (!snapshot || *snapshot <= 0) return;
  for (const char* name : {"BM_MenuSlideShown", "BM_AnimationFrameShown",
                           "BM_PanStepLocationsMap2x", "BM_PanStepWeatherMap2x"})
    if (const auto t = times.Time(name))
      std::cout << name << ": " << *t << " ms, " << *t / *snapshot
                << " times a bare snapshot of the window (" << *snapshot << " ms)\n";
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenRatios(argc, argv, PrintRatios);
}
