// The app's start-up, from its entry to the first screen (the bids page) shown and all work
// idle, with the service doubles on loopback. Each iteration is a whole new start: the location
// database rebuilt and the bundle's location file imported into it (the locations map does that
// when it is made), the shell, menu, top bar and every screen made, and the first page fetched.
// The main loop runs on the virtual clock, so animations cost no waiting: what is measured is
// the app's own work and its one page request.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "AccountServiceDouble.h"
#include "BenchApp.h"
#include "PagesDouble.h"
#include "foundation/MainLoop.h"
#include "locations/MapController.h"
#include "pages/BidsController.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"
#include "weather/WeatherMapController.h"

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

// A location file of `count` lines in the bundle's form, spread over the Midwest, in a folder of
// its own; removed with the bench.
std::string WriteLocationFile(int count) {
  const auto folder = std::filesystem::temp_directory_path() / "fieldapp-startup-bench-locations";
  std::filesystem::create_directories(folder);
  const auto path = folder / ("locations-" + std::to_string(count) + ".txt");
  std::ofstream out(path);
  for (int i = 0; i < count; ++i)
    out << 1000 + i << "\tGrain\tElevator " << i << "\t" << i
        << " Main St\t\tAmes\tIA\t50010\t515-555-" << 1000 + i % 9000 << "\t\tMon-Fri\t"
        << 38.0 + (i % 100) * 0.08 << '\t' << -100.0 + (i / 100 % 100) * 0.12
        << "\t1\t0\t1\t0\t1\t1\n";
  return path.string();
}

// Start-up as above, then the locations map and the weather map shown, each until idle: what a
// person waits for before both maps show their pins. Argument: the number of locations in the
// location file (0: the bundle's own file).
void BM_StartUpAndBothMaps(benchmark::State& state) {
  static Doubles doubles;
  const int count = static_cast<int>(state.range(0));
  if (count > 0) ::setenv(Settings::kLocationFilePathVariable, WriteLocationFile(count).c_str(), 1);
  for (auto _ : state) {
    auto shell = StartApp();
    if (!shell) {
      state.SkipWithError("the app did not start");
      break;
    }
    shell->ShowLocationMap();
    fdn::MainLoop::Main().RunUntilIdle();
    shell->ScreenChosen(SplitViewController::ScreenIndex::WeatherMap);
    shell->SwitchTo(SplitViewController::ScreenIndex::WeatherMap);
    fdn::MainLoop::Main().RunUntilIdle();
    state.PauseTiming();
    auto map = shell->Screen<MapController>(SplitViewController::ScreenIndex::Map);
    auto weather =
        shell->Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap);
    if (!map || !weather || map->Annotations.empty() || weather->Annotations.empty() ||
        (count > 0 && map->Annotations.size() != static_cast<size_t>(count))) {
      state.SkipWithError("a map shows no pins, or not one per location");
      break;
    }
    state.ResumeTiming();
  }
  ::unsetenv(Settings::kLocationFilePathVariable);
}
BENCHMARK(BM_StartUpAndBothMaps)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
