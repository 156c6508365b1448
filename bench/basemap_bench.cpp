// The base map under a 320 x 498 map view, from the bundle's base-map file, at the spans the maps
// show: the United States (states), the Midwest (cities), a few counties, a field's
// surroundings near Ames (towns), and the world. Each draw is what a map view draws: the base
// map, then the names. Beside them, a bare cairo fill of the same surface, the floor any drawing
// of that size pays.
// Loading: the file read and decoded, beside today's content (the file without its lakes, rivers
// and towns, as it was before they came, in the same format) read the same way and read as the
// map read it until now; both sizes are printed.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>

#include "TimesReporter.h"
#include "map/BaseMap.h"
#include "map/BaseMapFile.h"

namespace {

constexpr int kWidth = 320, kHeight = 498;

struct Surface {
  Surface()
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)),
        cr(cairo_create(surface)) {}
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

void BM_BareFill(benchmark::State& state) {
  Surface s;
  for (auto _ : state) {
    cairo_set_source_rgb(s.cr, 0.9, 0.9, 0.9);
    cairo_paint(s.cr);
    cairo_surface_flush(s.surface);
  }
}
BENCHMARK(BM_BareFill);

// Draws the view centred on (lat, lon), lonSpan degrees across.
void BM_BaseMap(benchmark::State& state, double lat, double lon, double lonSpan) {
  map::SetBaseMapPath(FIELDAPP_BASEMAP_FILE);
  Surface s;
  double world = map::kMapWorldSize;
  double w = lonSpan / 360 * world, h = w * kHeight / kWidth;
  double sinLat = std::sin(lat * std::numbers::pi / 180);
  double cx = (lon + 180) / 360 * world;
  double cy = (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * std::numbers::pi)) * world;
  auto draw = [&] {
    map::DrawBaseMap(s.cr, cx - w / 2, cy - h / 2, w, h, kWidth, kHeight);
    map::DrawBaseMapLabels(s.cr,
                           map::PlaceBaseMapLabels(cx - w / 2, cy - h / 2, w, h, kWidth, kHeight));
  };
  draw();  // reads the file
  for (auto _ : state) {
    draw();
    cairo_surface_flush(s.surface);
  }
}
BENCHMARK_CAPTURE(BM_BaseMap, UnitedStates, 39, -96, 60);
BENCHMARK_CAPTURE(BM_BaseMap, Midwest, 42, -90, 14);
BENCHMARK_CAPTURE(BM_BaseMap, Counties, 41.9, -93.6, 3);
BENCHMARK_CAPTURE(BM_BaseMap, Ames, 42.03, -93.63, 1);
BENCHMARK_CAPTURE(BM_BaseMap, World, 20, 0, 360);

// Today's content: the built file without what the lakes, rivers and towns added.
std::string TodaysBytes() {
  auto data = map::DecodeBaseMap(map::ReadBaseMapBytes(FIELDAPP_BASEMAP_FILE).value());
  for (auto layer : {map::BaseMapLayer::kLakesCoarse, map::BaseMapLayer::kLakesFine,
                     map::BaseMapLayer::kRiversCoarse, map::BaseMapLayer::kRiversFine}) {
    data.Layer(layer) = {};
  }
  std::erase_if(data.places,
                [](const auto& place) { return place.kind == map::BaseMapPlaceKind::kTown; });
  return map::EncodeBaseMap(data);
}

struct TodaysFile {
  TodaysFile()
      : path((std::filesystem::temp_directory_path() /
              ("basemap-today-" + std::to_string(::getpid()) + ".bin"))
                 .string()) {
    std::ofstream(path, std::ios::binary) << TodaysBytes();
  }
  ~TodaysFile() { std::filesystem::remove(path); }
  std::string path;
};

// What the map does once, on its first draw: the whole file read and decoded, as it reads it.
void Load(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto data = map::DecodeBaseMap(map::ReadBaseMapBytes(path).value());
    benchmark::DoNotOptimize(data);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_Load(benchmark::State& state) {
  Load(state, FIELDAPP_BASEMAP_FILE);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_LoadTodaysContent(benchmark::State& state) {
  TodaysFile today;
  Load(state, today.path);
}
BENCHMARK(BM_LoadTodaysContent)->Unit(benchmark::kMillisecond);

// Today's figure: today's content read as the map read it until now, through a string stream.
void BM_LoadToday(benchmark::State& state) {
  TodaysFile today;
  for (auto _ : state) {
    std::ifstream file(today.path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    auto data = map::DecodeBaseMap(bytes.str());
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_LoadToday)->Unit(benchmark::kMillisecond);

void PrintRatios(const TimesReporter& times) {
  auto load = times.Time("BM_Load"), content = times.Time("BM_LoadTodaysContent"),
       today = times.Time("BM_LoadToday");
  if (load && today) {
    std::printf("load: %.3f ms, today %.3f ms (%.2fx)\n", *load, *today, *load / *today);
  }
  if (load && content) {
    std::printf("load: %.3f ms, today's content read the same way %.3f ms (%.2fx)\n", *load,
                *content, *load / *content);
  }
  TodaysFile todays;
  auto size = std::filesystem::file_size(FIELDAPP_BASEMAP_FILE);
  auto todaySize = std::filesystem::file_size(todays.path);
  std::printf("size: %ju bytes, today's content %ju bytes (%.2fx)\n",
              static_cast<std::uintmax_t>(size), static_cast<std::uintmax_t>(todaySize),
              static_cast<double>(size) / static_cast<double>(todaySize));
}

}  // namespace

int main(int argc, char** argv) {
  // Both loads from the same reused heap: left alone, glibc maps a block as large as the last one
  // freed afresh each time, page faults and all, and not a smaller one, so the figures would
  // measure which file ran after which.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  return RunBenchmarksThenRatios(argc, argv, PrintRatios);
}
