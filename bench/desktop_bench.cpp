// The app in a desktop window (on an Xvfb of the benchmark's own), with its services unreachable
// so nothing is waiting on the network:
// - idle: the process's CPU time over ten seconds of the window's main loop with nothing to do
//   (it should sleep on the window's events and its timers: no measurable CPU);
// - the menu slide: a click on the top bar's menu button until the window shows the result,
//   beside a bare snapshot (a render of the same window) for scale;
// - one frame of the menu slide under way: the window drawn where the animation shows it and
//   put on screen, beside the same bare snapshot.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>

#include "BenchApp.h"
#include "TimesReporter.h"
#include "Xvfb.h"
#include "app/Application.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "ui/DesktopHost.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIWindow.h"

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

void PrintRatios(const TimesReporter& times) {
  const auto snapshot = times.Time("BM_BareSnapshotOfTheWindow");
  if (!snapshot || *snapshot <= 0) return;
  for (const char* name : {"BM_MenuSlideShown", "BM_AnimationFrameShown"})
    if (const auto t = times.Time(name))
      std::cout << name << ": " << *t << " ms, " << *t / *snapshot
                << " times a bare snapshot of the window (" << *snapshot << " ms)\n";
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenRatios(argc, argv, PrintRatios);
}
