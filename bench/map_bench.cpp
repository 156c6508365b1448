// What a map costs to draw and to move, beside the floor of drawing anything at that size: a bare
// cairo fill of a 320 x 498 bitmap, measured in the same run. The map is the phone's map screen:
// base map, 100 pins, one overlay (the weather map's radar overlay hands its drawing to the main
// thread from the drawing thread, as here). A region change re-adds the 100 pins, as the weather
// map's delegate does on every change.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <iostream>
#include <map>
#include <string>

#include "TimesReporter.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "map/BaseMap.h"
#include "map/MKMapView.h"
#include "ui/UIGraphics.h"
#include "ui/UIWindow.h"

namespace {

// Shared by the bare fill and the map scenes, so the printed ratios compare equal areas.
constexpr int kWidth = 320, kHeight = 498, kPins = 100;

class PinView : public MKAnnotationView {
 public:
  using MKAnnotationView::MKAnnotationView;
  void drawRect(const CGRect&) override {
    CGContext* c = UIGraphicsGetCurrentContext();
    c->SetFillColor({0.8, 0.1, 0.1, 1});
    // Covers x 4 to 16 over the full height of the 20 x 20 frame set in viewForAnnotation, so
    // change the two together.
    c->FillRect({{4, 0}, {12, 20}});
  }
};

class RadarView : public MKOverlayView {
 public:
  MKMapRect box;
  void drawMapRect(const MKMapRect&, MKZoomScale, CGContext* context) override {
    // The closure captures the context pointer and this view by reference, so it has to finish
    // before drawMapRect returns.
    performOnMainThread(
        [&] {
          context->SetAlpha(0.7);
          context->SetFillColor({0.2, 0.7, 0.2, 1});
          context->FillRect(rectForMapRect(box));
        },
        true);
  }
};

class Delegate : public MKMapViewDelegate {
 public:
  std::vector<std::shared_ptr<MKPointAnnotation>> pins;
  bool readdOnChange = false;

  // A reused view is returned untouched: frame and offset are set just once, at creation, which is
  // enough because the pins all look alike.
  std::shared_ptr<MKAnnotationView> viewForAnnotation(
      MKMapView& map, const std::shared_ptr<MKAnnotation>& a) override {
    auto view = map.dequeueReusableAnnotationViewWithIdentifier("pin");
    if (view) return view;
    view = std::make_shared<PinView>(a, "pin");
    view->setFrame({{0, 0}, {20, 20}});
    view->setCenterOffset({10, 10});
    return view;
  }
  std::shared_ptr<MKOverlayView> viewForOverlay(MKMapView&,
                                                const std::shared_ptr<MKOverlay>& o) override {
    auto view = std::make_shared<RadarView>();
    view->box = o->boundingMapRect();
    return view;
  }
  void regionDidChangeAnimated(MKMapView& map, bool) override {
    if (!readdOnChange) return;
    // The same pin objects go out and back in; removing them first keeps the map from being handed
    // pins it already holds.
    map.removeAnnotations(pins);
    map.addAnnotations(pins);
  }
};

struct Scene {
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, kWidth, kHeight));
  std::shared_ptr<MKMapView> map = std::make_shared<MKMapView>(CGRectMake(0, 0, kWidth, kHeight));
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();

  // The delegate is set before any pin or overlay is added, since it supplies their views. Running
  // the loop until idle at the end keeps set-up work out of the timed iterations.
  Scene() {
    window->addSubview(map);
    map->setDelegate(delegate);
    map->setRegion({{41.5, -93.6}, {10, 10}}, false);
    for (int i = 0; i < kPins; ++i) {
      auto pin = std::make_shared<MKPointAnnotation>();
      // A 10 x 10 grid one degree apart: pin 0 lies at 37, -98 and pin 99 at 46, -89, all inside
      // the requested region of 36.5 to 46.5 by -98.6 to -88.6.
      pin->setCoordinate({37.0 + i % 10, -98.0 + i / 10});
      pin->setTitle("Location " + std::to_string(i));
      delegate->pins.push_back(pin);
    }
    map->addAnnotations(delegate->pins);
    auto radar = MKCircle::circleWithCenterCoordinate({41.5, -93.6}, 300000);
    map->addOverlay(radar);
    fdn::MainLoop::Main().RunUntilIdle();
  }
};

void CairoFill(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.87, 0.91, 0.82);
    cairo_paint(cr);
    // Cairo requires a flush before the pixels are read directly, as the next line's data pointer
    // allows.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(CairoFill)->Unit(benchmark::kMicrosecond)->UseRealTime();

void MapDraw(benchmark::State& state) {
  Scene scene;
  gfx::Bitmap bitmap(kWidth, kHeight);
  for (auto _ : state) {
    // Clearing to white is timed along with the render.
    bitmap.Fill({1, 1, 1, 1});
    scene.window->render(bitmap.Context());
  }
}
BENCHMARK(MapDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

void RegionChange(benchmark::State& state) {
  Scene scene;
  scene.delegate->readdOnChange = true;
  auto& loop = fdn::MainLoop::Main();
  double shift = 0;
  for (auto _ : state) {
    // Alternates the centre latitude between 42.0 and 41.5. The scene starts at 41.5, so even the
    // first iteration is a real change.
    shift = shift == 0 ? 0.5 : 0;
    scene.map->setRegion({{41.5 + shift, -93.6}, {10, 10}}, true);
    loop.RunUntilIdle();
  }
}
BENCHMARK(RegionChange)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintRatios(const TimesReporter& times) {
  const auto fill = times.Time("CairoFill");
  // The fill may be absent, for instance when filtered out, and a zero time cannot be divided by.
  if (!fill || *fill <= 0) return;
  for (const char* name : {"MapDraw", "RegionChange"})
    if (const auto t = times.Time(name))
      std::cout << name << ": " << *t << " us, " << *t / *fill << " times a bare cairo fill of "
                << kWidth << " x " << kHeight << " (" << *fill << " us)\n";
}

}  // namespace

int main(int argc, char** argv) {
  // These settings come before the run because each scene is built inside its benchmark.
  fdn::MainLoop::Main().UseVirtualClock(true);
  map::RegisterMapClasses();
  map::SetBaseMapPath(FIELDAPP_BASEMAP_FILE);
  return RunBenchmarksThenRatios(argc, argv, PrintRatios);
}
