#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/CGGeometry.h"
#include "graphics/TextRenderer.h"
#include "map/BaseMapFile.h"

namespace map {

// Draws the base map for a visible Web Mercator rectangle (map points, world 2^28 wide, origin
// top-left at 180W / 85.05N) into a cairo context whose user space is the view's points, (0,0)
// to (width,height): land, lakes and rivers, borders where data is present, then a light
// graticule. Without data, the graticule alone (said once on standard error). Names are not
// drawn here: the map draws them over its overlays (PlaceBaseMapLabels, DrawBaseMapLabels).
// The base-map file is read once, on first use, from the main bundle; drawing only reads it, so
// any thread may draw.
void DrawBaseMap(cairo_t* cr, double mapX, double mapY, double mapWidth, double mapHeight,
                 double width, double height);
// The part of the same picture within `part` (view points; it may reach beyond the view, where
// the map goes on), drawn with the part's top left at the context's origin: a tile of the view's
// picture that a pan can move. Pixels match the view's own drawing where `part` lies on whole
// points.
void DrawBaseMapPart(cairo_t* cr, double mapX, double mapY, double mapWidth, double mapHeight,
                     double width, double height, const CGRect& part);

// A name the map placed, with its box in the view's points.
struct BaseMapLabel {
  std::string name;
  BaseMapPlaceKind kind = BaseMapPlaceKind::kTown;
  gfx::FontSpec font;
  CGRect box;
};

// The names of countries, states and towns for the same view: larger places and more populous
// towns first, each centred on its place, inside the view, clear of every label placed before it
// and of the boxes in `keepClear` (the map's pins); towns by size (MinimumPopulationNamed), so
// more of them as the span shrinks. No two boxes overlap. Any thread.
std::vector<BaseMapLabel> PlaceBaseMapLabels(double mapX, double mapY, double mapWidth,
                                             double mapHeight, double width, double height,
                                             const std::vector<CGRect>& keepClear = {});

// Draws placed labels with the platform's text renderer.
void DrawBaseMapLabels(cairo_t* cr, const std::vector<BaseMapLabel>& labels);

// The bundle's resource name of the base-map file.
inline constexpr const char* kBaseMapResource = "BaseMap";
inline constexpr const char* kBaseMapType = ".bin";

// Reads the base map from this file on the next draw instead of the bundle's (empty: the
// bundle's again), forgetting what was read and whether its absence was reported.
void SetBaseMapPath(const std::string& path);
// Changes whenever SetBaseMapPath is called: what was drawn from the file before is stale.
std::uint64_t BaseMapGeneration();

}  // namespace map
