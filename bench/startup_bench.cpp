// The app's start-up, from its entry to the first screen (the bids page) shown and all work
// idle, with the service doubles on loopback. Each iteration is a whole new start: the location
// database rebuilt and the bundle's location file imported into it (the locations map does that
// when it is made), the shell, menu, top bar and every screen made, and the first page fetched.
// The main loop runs on the virtual clock, so animations cost no waiting: what is measured is
// the app's own work and its one page request.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "AccountServiceDouble.h"
#include "BenchApp.h"
#include "PagesDouble.h"
#include "foundation/MainLoop.h"
#include "pages/BidsController.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"

namespace {

struct Doubles {
  Doubles() {
    ::setenv(Settings::kAccountServiceUrlVariables[1], account.Url().c_str(), 1);
    ::setenv(Settings::kBidsPageAddressFormatVariable, pages.BidsAddressFormat().c_str(), 1);
    ::setenv(Settings::kMarketsPageAddressFormatVariable, pages.MarketsAddressFormat().c_str(), 1);
  }

  BenchScratch scratch{"startup-bench"};
  AccountServiceDouble account;
  PagesDouble pages;
};

// Starts the app afresh and runs it until idle; the shell, or null when it did not come up.
std::shared_ptr<SplitViewController> StartApp() {
  auto& loop = fdn::MainLoop::Main();
  loop.ResetForTesting();
  loop.UseVirtualClock(true);
  auto window = LaunchApp();
  loop.RunUntilIdle();
  return ShellOf(window);
}

void BM_StartUpToFirstScreenIdle(benchmark::State& state) {
  static Doubles doubles;
  for (auto _ : state) {
    auto shell = StartApp();
    state.PauseTiming();
    if (!shell || !shell->Screen<BidsController>(SplitViewController::ScreenIndex::Bids) ||
        shell->Navigation->topViewController() !=
            shell->ScreenController(SplitViewController::ScreenIndex::Bids)) {
      state.SkipWithError("the bids screen is not the first screen");
      break;
    }
    if (shell->Screen<BidsController>(SplitViewController::ScreenIndex::Bids)->PageHtml().empty()) {
      state.SkipWithError("the first page did not load");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToFirstScreenIdle)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
