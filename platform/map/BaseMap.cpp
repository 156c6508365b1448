#include "map/BaseMap.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

#include "graphics/CGContext.h"
#include "graphics/TextRenderer.h"
#include "map/BaseMapFile.h"
#include "map/MKGeometry.h"
#include "ui/NSBundle.h"

namespace map {

namespace {

struct Rgb {
  double r, g, b, a = 1;
};

// Colours after the usual street map: pale water, warm land, borders darker the higher their
// rank, so that a county line never reads as a state line.
constexpr Rgb kWater{0.667, 0.827, 0.875};
constexpr Rgb kLand{0.949, 0.937, 0.914};
constexpr Rgb kCountyBorder{0.80, 0.78, 0.80};
constexpr Rgb kStateBorder{0.55, 0.50, 0.62};
constexpr Rgb kCountryBorder{0.45, 0.38, 0.52};
constexpr Rgb kGraticule{0.30, 0.40, 0.55, 0.25};
constexpr Rgb kStateName{0.42, 0.38, 0.48};
constexpr Rgb kCountryName{0.25, 0.25, 0.28};
constexpr Rgb kTownName{0.20, 0.20, 0.22};

// Longitude spans (degrees across the view) at which the layers change: the coarse outlines
// for a continent or more, states up to a continent, counties only once they can be told apart.
constexpr double kCoarseAboveSpan = 45;
constexpr double kStatesBelowSpan = 150;
constexpr double kCountiesBelowSpan = 6;
constexpr double kStateNamesBelowSpan = 40;
constexpr double kStateNamesAboveSpan = 2;
constexpr double kCountryNamesAboveSpan = 15;
constexpr double kRiverWidth = 1.2;

// Points nearer than this to the last drawn one (in view points) are skipped: detail finer than
// a pixel costs time and shows nothing.
constexpr double kMinStep = 0.75;
// Cairo's fixed-point coordinates overflow near 2^23; far points are clamped well inside.
constexpr double kFar = 4194304.0;

struct Loaded {
  std::mutex mutex;
  std::string path;  // empty: the bundle's
  bool tried = false;
  std::shared_ptr<const BaseMapData> data;
  std::uint64_t generation = 0;  // counts the files set
};

Loaded& State() {
  static Loaded loaded;
  return loaded;
}

std::shared_ptr<const BaseMapData> ReadBaseMap(const std::string& configuredPath) {
  std::string path = configuredPath;
  if (path.empty()) {
    auto found = NSBundle::mainBundle()->pathForResource(kBaseMapResource, kBaseMapType);
    if (!found) {
      std::cerr << "map: no base-map file in the bundle; drawing the graticule alone\n";
      return nullptr;
    }
    path = *found;
  }
  auto bytes = ReadBaseMapBytes(path);
  if (!bytes) {
    std::cerr << "map: cannot open the base-map file " << path << "; drawing the graticule alone\n";
    return nullptr;
  }
  try {
    return std::make_shared<const BaseMapData>(DecodeBaseMap(*bytes));
  } catch (const std::exception& e) {
    std::cerr << "map: " << e.what() << " (" << path << "); drawing the graticule alone\n";
    return nullptr;
  }
}

std::shared_ptr<const BaseMapData> Data() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.tried) {
    state.tried = true;
    state.data = ReadBaseMap(state.path);
  }
  return state.data;
}

// From map points to view points, for one copy of the world (the view may straddle the
// antimeridian, where the next copy continues).
// `seen` is the part of the view's plane being drawn (the view itself, or a tile of it that may
// reach beyond it); paths outside it are skipped.
struct Transform {
  double mapX, mapY, sx, sy, width, height;
  CGRect seen{{0, 0}, {width, height}};

  double X(double px) const { return std::clamp((px - mapX) * sx, -kFar, kFar); }
  double Y(double py) const { return std::clamp((py - mapY) * sy, -kFar, kFar); }
  bool Sees(const BaseMapPath& path, double margin) const {
    return X(path.maxX) >= seen.X() - margin && X(path.minX) <= seen.MaxX() + margin &&
           Y(path.maxY) >= seen.Y() - margin && Y(path.minY) <= seen.MaxY() + margin;
  }
};

void SetColor(cairo_t* cr, const Rgb& c) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Adds the layer's paths whose boxes meet the view, thinned to what the view can show.
void AddLayer(cairo_t* cr, const BaseMapLayerData& layer, const Transform& t, bool closed) {
  for (const auto& path : layer.paths) {
    if (!t.Sees(path, 2)) continue;
    const std::int32_t* p = layer.points.data() + 2 * static_cast<std::size_t>(path.first);
    double lastX = t.X(p[0]), lastY = t.Y(p[1]);
    cairo_move_to(cr, lastX, lastY);
    for (std::uint32_t i = 1; i < path.count; ++i) {
      double x = t.X(p[2 * i]), y = t.Y(p[2 * i + 1]);
      bool last = i + 1 == path.count;
      if (!last && std::abs(x - lastX) < kMinStep && std::abs(y - lastY) < kMinStep) continue;
      cairo_line_to(cr, x, y);
      lastX = x;
      lastY = y;
    }
    if (closed) cairo_close_path(cr);
  }
}

void StrokeLayer(cairo_t* cr, const BaseMapLayerData& layer, const std::vector<Transform>& copies,
                 const Rgb& color, double lineWidth) {
  for (const auto& t : copies) AddLayer(cr, layer, t, false);
  SetColor(cr, color);
  cairo_set_line_width(cr, lineWidth);
  cairo_stroke(cr);
}

void FillLayer(cairo_t* cr, const BaseMapLayerData& layer, const std::vector<Transform>& copies,
               const Rgb& color) {
  for (const auto& t : copies) AddLayer(cr, layer, t, true);
  SetColor(cr, color);
  cairo_fill(cr);
}

// The base map stands in the annotations' projection, MapKit's world of map points.
static_assert(kMapWorldSize == MKMapWorldSide);
double MapXForLongitude(double lon) {
  return MKMapPointForCoordinate({0, lon}).x;
}
double MapYForLatitude(double lat) {
  return MKMapPointForCoordinate({lat, 0}).y;
}
double LatitudeForMapY(double y) {
  return MKCoordinateForMapPoint({0, y}).latitude;
}

// A few lines across the view: the largest round step that still gives three of them.
double GraticuleStep(double lonSpan) {
  static constexpr double kSteps[] = {30,  15,   10,   5,    2,     1,     0.5,   0.25,
                                      0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0005};
  for (double step : kSteps) {
    if (lonSpan / step >= 3) return step;
  }
  return kSteps[std::size(kSteps) - 1];
}

// The lines' step follows the view's span; they are drawn across the part being drawn, and
// those just beyond its edges too, so that tiles side by side show a line on their seam whole.
void DrawGraticule(cairo_t* cr, double mapWidth, const Transform& t) {
  double lonSpan = mapWidth / kMapWorldSize * 360;
  double step = GraticuleStep(lonSpan);
  const double margin = 1;  // view points: past half the lines' width
  const CGRect& seen = t.seen;
  const double left = t.mapX + (seen.X() - margin) / t.sx;
  const double right = t.mapX + (seen.MaxX() + margin) / t.sx;
  double west = left / kMapWorldSize * 360 - 180;
  double east = right / kMapWorldSize * 360 - 180;
  for (double lon = std::ceil(west / step) * step; lon <= east; lon += step) {
    double x = t.X(MapXForLongitude(lon));
    cairo_move_to(cr, x, seen.Y());
    cairo_line_to(cr, x, seen.MaxY());
  }
  const double top = t.mapY + (seen.Y() - margin) / t.sy;
  const double bottom = t.mapY + (seen.MaxY() + margin) / t.sy;
  double north = LatitudeForMapY(std::max(top, 0.0));
  double south = LatitudeForMapY(std::min(bottom, kMapWorldSize));
  for (double lat = std::ceil(south / step) * step; lat <= north; lat += step) {
    double y = t.Y(MapYForLatitude(lat));
    cairo_move_to(cr, seen.X(), y);
    cairo_line_to(cr, seen.MaxX(), y);
  }
  SetColor(cr, kGraticule);
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
}

// One transform per copy of the world the part of the view's plane `base` draws shows, and the
// copy west of them, whose land may reach past its eastern edge.
std::vector<Transform> Copies(const Transform& base) {
  const double west = base.mapX + base.seen.X() / base.sx;
  const double east = base.mapX + base.seen.MaxX() / base.sx;
  std::vector<Transform> copies;
  for (double k = std::floor(west / kMapWorldSize) - 1; k * kMapWorldSize < east; ++k) {
    Transform t = base;
    t.mapX -= k * kMapWorldSize;
    copies.push_back(t);
    if (copies.size() > 5) break;
  }
  return copies;
}

// The same for the whole view.
std::vector<Transform> Copies(double mapX, double mapY, double mapWidth, double mapHeight,
                              double width, double height) {
  return Copies({mapX, mapY, width / mapWidth, height / mapHeight, width, height});
}

bool Drawable(double mapWidth, double mapHeight, double width, double height) {
  return mapWidth > 0 && mapHeight > 0 && width > 0 && height > 0;
}

const Rgb& NameColor(BaseMapPlaceKind kind) {
  switch (kind) {
    case BaseMapPlaceKind::kCountry:
      return kCountryName;
    case BaseMapPlaceKind::kState:
      return kStateName;
    case BaseMapPlaceKind::kTown:
      break;
  }
  return kTownName;
}

gfx::FontSpec NameFont(BaseMapPlaceKind kind) {
  if (kind == BaseMapPlaceKind::kCountry) return {11.0, true};
  return {10.0, false};
}

}  // namespace

std::vector<BaseMapLabel> PlaceBaseMapLabels(double mapX, double mapY, double mapWidth,
                                             double mapHeight, double width, double height,
                                             const std::vector<CGRect>& keepClear) {
  std::vector<BaseMapLabel> labels;
  if (!Drawable(mapWidth, mapHeight, width, height)) return labels;
  auto data = Data();
  if (!data) return labels;
  double lonSpan = mapWidth / kMapWorldSize * 360;
  bool states = lonSpan < kStateNamesBelowSpan && lonSpan > kStateNamesAboveSpan;
  bool countries = lonSpan > kCountryNamesAboveSpan;
  std::uint32_t minPopulation = MinimumPopulationNamed(lonSpan);
  auto copies = Copies(mapX, mapY, mapWidth, mapHeight, width, height);
  std::vector<CGRect> taken = keepClear;
  auto isClear = [&](const CGRect& r) {
    return std::none_of(taken.begin(), taken.end(),
                        [&](const CGRect& o) { return r.Intersects(o); });
  };
  auto isCovered = [&](CGPoint p) {
    return std::any_of(taken.begin(), taken.end(), [&](const CGRect& o) { return o.Contains(p); });
  };
  // The file lists places in the order they get room (towns most populous first, then regions
  // largest first): where names would collide, the earlier keeps its name.
  for (const auto& place : data->places) {
    switch (place.kind) {
      case BaseMapPlaceKind::kCountry:
        if (!countries) continue;
        break;
      case BaseMapPlaceKind::kState:
        if (!states) continue;
        break;
      case BaseMapPlaceKind::kTown:
        if (place.population < minPopulation) continue;
        break;
    }
    gfx::FontSpec font = NameFont(place.kind);
    for (const auto& t : copies) {
      CGPoint at{t.X(place.x), t.Y(place.y)};
      if (at.x < 0 || at.x > t.width || at.y < 0 || at.y > t.height) continue;
      // A box centred here would meet the one covering its centre: no need to measure it.
      if (isCovered(at)) continue;
      CGSize size = gfx::MeasureText(place.name, font);
      CGRect box{{at.x - size.width / 2, at.y - size.height / 2}, size};
      if (box.X() < 0 || box.MaxX() > t.width || box.Y() < 0 || box.MaxY() > t.height) continue;
      if (!isClear(box)) continue;
      taken.push_back(box);
      labels.push_back({place.name, place.kind, font, box});
    }
  }
  return labels;
}

void DrawBaseMapLabels(cairo_t* cr, const std::vector<BaseMapLabel>& labels) {
  if (labels.empty()) return;
  cairo_save(cr);
  CGContext context(cr);
  for (const auto& label : labels) {
    const Rgb& c = NameColor(label.kind);
    context.SetFillColor({c.r, c.g, c.b, c.a});
    gfx::DrawText(context, label.name, label.font, label.box);
  }
  cairo_restore(cr);
}

void SetBaseMapPath(const std::string& path) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.path = path;
  ++state.generation;
  state.tried = false;
  state.data.reset();
}

void DrawBaseMap(cairo_t* cr, double mapX, double mapY, double mapWidth, double mapHeight,
                 double width, double height) {
  DrawBaseMapPart(cr, mapX, mapY, mapWidth, mapHeight, width, height, {{0, 0}, {width, height}});
}

void DrawBaseMapPart(cairo_t* cr, double mapX, double mapY, double mapWidth, double mapHeight,
                     double width, double height, const CGRect& part) {
  if (!Drawable(mapWidth, mapHeight, width, height)) return;
  if (!(part.Width() > 0 && part.Height() > 0)) return;
  cairo_save(cr);
  cairo_translate(cr, -part.X(), -part.Y());
  cairo_rectangle(cr, part.X(), part.Y(), part.Width(), part.Height());
  cairo_clip(cr);
  cairo_new_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Transform base{mapX, mapY, width / mapWidth, height / mapHeight, width, height, part};
  auto copies = Copies(base);
  double lonSpan = mapWidth / kMapWorldSize * 360;
  auto data = Data();
  if (data) {
    SetColor(cr, kWater);
    cairo_paint(cr);
    bool coarse = lonSpan > kCoarseAboveSpan;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    FillLayer(cr, data->Layer(coarse ? BaseMapLayer::kLandCoarse : BaseMapLayer::kLandFine), copies,
              kLand);
    if (lonSpan < kCountiesBelowSpan) {
      StrokeLayer(cr, data->Layer(BaseMapLayer::kCountyBorders), copies, kCountyBorder, 0.5);
    }
    // Lakes over the county lines that run out across them; an island is a lake's inner ring.
    FillLayer(cr, data->Layer(coarse ? BaseMapLayer::kLakesCoarse : BaseMapLayer::kLakesFine),
              copies, kWater);
    StrokeLayer(cr, data->Layer(coarse ? BaseMapLayer::kRiversCoarse : BaseMapLayer::kRiversFine),
                copies, kWater, kRiverWidth);
    if (lonSpan < kStatesBelowSpan) {
      StrokeLayer(cr, data->Layer(BaseMapLayer::kStateBorders), copies, kStateBorder, 1.0);
    }
    StrokeLayer(cr,
                data->Layer(coarse ? BaseMapLayer::kCountryBordersCoarse
                                   : BaseMapLayer::kCountryBordersFine),
                copies, kCountryBorder, 1.2);
  }
  DrawGraticule(cr, mapWidth, base);
  cairo_restore(cr);
}

std::uint64_t BaseMapGeneration() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return state.generation;
}

}  // namespace map
