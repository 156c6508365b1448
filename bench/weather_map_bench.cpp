// The weather map's first showing against the weather double on loopback: the screen made and
// initialised (radar picture downloaded, the 40 bundle locations as pins, overlays, the nearest
// pin selected with its callout, the zoomed picture of the close-in region), all work run until
// idle and the map drawn once. Beside it, in the same run, the floors it cannot go below: the
// radar picture's download and decoding alone, and drawing a bare map of the same size.
// The main loop runs on the virtual clock, so the panel's slide costs no waiting.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchApp.h"
#include "TimesReporter.h"
#include "WeatherDouble.h"
#include "data/LocationLoader.h"
#include "data/LocationStore.h"
#include "foundation/Folders.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "map/MKMapView.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "ui/UIImage.h"
#include "ui/UIWindow.h"
#include "weather/WeatherDataService.h"
#include "weather/WeatherMapController.h"

namespace {

struct Fixture {
  Fixture() {
    fdn::Folders::EnsureStandard();
    Set(Settings::kRadarAddressFormatVariable,
        "/radar.png?south={0}&north={1}&west={2}&east={3}&width={4}&height={5}");
    Set(Settings::kConditionsAddressFormatVariable, "/conditions/{0}.xml");
    auto& loop = fdn::MainLoop::Main();
    loop.ResetForTesting();
    loop.UseVirtualClock(true);
    shell = std::make_shared<SplitViewController>();
    LocationLoader().ImportLocations(*shell->Store);
  }
  void Set(const char* variable, const std::string& path) {
    ::setenv(variable, weather.Url(path).c_str(), 1);
  }

  BenchScratch scratch{"weather-bench"};
  WeatherDouble weather;
  std::shared_ptr<SplitViewController> shell;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_FirstShowing(benchmark::State& state) {
  auto& f = Shared();
  for (auto _ : state) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    auto screen = std::make_shared<WeatherMapController>();
    screen->MapView = std::make_shared<MKMapView>(CGRectMake(0, 70, 320, 498));
    window->addSubview(screen->MapView);
    f.shell->SetScreenController(SplitViewController::ScreenIndex::WeatherMap, screen);
    screen->Initialize(f.shell.get());
    fdn::MainLoop::Main().RunUntilIdle();
    auto bitmap = window->renderBitmap();
    benchmark::DoNotOptimize(bitmap);
    if (screen->Annotations.size() != 40 || !screen->RadarImage)
      state.SkipWithError("the weather map did not come up whole");
    f.shell->SetScreenController(SplitViewController::ScreenIndex::WeatherMap, nullptr);
  }
}
BENCHMARK(BM_FirstShowing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorRadarDownload(benchmark::State& state) {
  auto& f = Shared();
  const std::string address = f.weather.Url(
      "/radar.png?south=21.6525380628&north=50.406626367301&west=-127.620375523875"
      "&east=-66.5179378768&width=566.666666666667&height=266.666666666667");
  for (auto _ : state) {
    // As the screen downloads it: within the radar's byte limit, decoded on the screen's budget.
    std::shared_ptr<UIImage> image;
    try {
      image =
          WeatherDataService::DownloadPicture(address, WeatherDataService::RadarByteLimit, nullptr)
              .Image;
    } catch (const std::exception&) {
    }
    if (!image) state.SkipWithError("no radar picture");
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_FloorRadarDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorBareMap(benchmark::State& state) {
  Shared();
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  auto map = std::make_shared<MKMapView>(CGRectMake(0, 70, 320, 498));
  window->addSubview(map);
  map->setRegion({{41.59, -93.62}, {0.53, 0.8}}, false);
  for (auto _ : state) {
    auto bitmap = window->renderBitmap();
    benchmark::DoNotOptimize(bitmap);
  }
}
BENCHMARK(BM_FloorBareMap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first showing against each floor, once all have run.
void PrintRatios(const TimesReporter& times) {
  const auto showing = times.Time("BM_FirstShowing");
  if (!showing) return;
  for (const char* floor : {"BM_FloorRadarDownload", "BM_FloorBareMap"}) {
    const auto f = times.Time(floor);
    if (!f || *f <= 0) continue;
    std::cout << "First showing " << *showing << " ms against " << floor << " " << *f
              << " ms: ratio " << *showing / *f << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenRatios(argc, argv, PrintRatios);
}
