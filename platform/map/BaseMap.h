#pragma once

#include <cairo.h>

#include <string>

namespace map {

// Draws the base map for a visible Web Mercator rectangle (map points, world 2^28 wide, origin
// top-left at 180W / 85.05N) into a cairo context whose user space is the view's points, (0,0)
// to (width,height): land, water, borders, places where data is present, then a light
// graticule. Without data, the graticule alone (said once on standard error).
// The base-map file is read once, on first use, from the main bundle; drawing only reads it, so
// any thread may draw.
void DrawBaseMap(cairo_t* cr, double mapX, double mapY, double mapWidth, double mapHeight,
                 double width, double height);

// The bundle's resource name of the base-map file.
inline constexpr const char* kBaseMapResource = "BaseMap";
inline constexpr const char* kBaseMapType = ".bin";

// Reads the base map from this file on the next draw instead of the bundle's (empty: the
// bundle's again), forgetting what was read and whether its absence was reported.
void SetBaseMapPath(const std::string& path);

}  // namespace map
