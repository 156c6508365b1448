// The base map under a 320 x 498 map view, from the bundle's base-map file, at three spans: the
// United States (states), the Midwest (states and names) and a few counties. Beside them, a bare
// cairo fill of the same surface, the floor any drawing of that size pays.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <numbers>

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
  map::DrawBaseMap(s.cr, cx - w / 2, cy - h / 2, w, h, kWidth, kHeight);  // reads the file
  for (auto _ : state) {
    map::DrawBaseMap(s.cr, cx - w / 2, cy - h / 2, w, h, kWidth, kHeight);
    cairo_surface_flush(s.surface);
  }
}
BENCHMARK_CAPTURE(BM_BaseMap, UnitedStates, 39, -96, 60);
BENCHMARK_CAPTURE(BM_BaseMap, Midwest, 42, -90, 14);
BENCHMARK_CAPTURE(BM_BaseMap, Counties, 41.9, -93.6, 3);
BENCHMARK_CAPTURE(BM_BaseMap, World, 20, 0, 360);

}  // namespace

BENCHMARK_MAIN();
