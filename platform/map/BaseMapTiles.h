#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "graphics/CGColor.h"
#include "graphics/CGGeometry.h"
#include "map/MKGeometry.h"

namespace map {

// One map view's base map kept as square tiles of its picture at the zoom it shows, so that a
// pan only moves them: a tile is drawn when it first comes into view and reused while the zoom
// stays and the view's position keeps the same fraction of a point (a pan by whole points; other
// fractions get tiles of their own). The pixels are those DrawBaseMap draws for the view. A new
// zoom or a new base-map file starts afresh; tiles long out of view are let go, so that a few
// screens' worth are kept. Owned by its map view, used on the main thread.
class BaseMapTiles {
 public:
  // Tile side in view points: small enough that a pan draws little at a time, large enough that
  // a tile's share of the work on paths that cross it stays small.
  static constexpr int kTileSide = 128;

  BaseMapTiles() = default;
  ~BaseMapTiles();
  BaseMapTiles(const BaseMapTiles&) = delete;
  BaseMapTiles& operator=(const BaseMapTiles&) = delete;

  // Draws the base map of `visible` for a view of `size` points on `background` into `cr`, whose
  // user space is the view's points.
  void Draw(cairo_t* cr, const MKMapRect& visible, CGSize size, const CGColor& background);

  // Tiles kept, and tiles drawn since the map was made.
  std::size_t TilesKept() const { return tiles_.size(); }
  std::uint64_t TilesDrawn() const { return drawn_; }

 private:
  struct Tile {
    std::int64_t column = 0, row = 0;
    int phaseX = 0, phaseY = 0;  // the fraction of a point, in 1/kPhaseSteps
    cairo_surface_t* surface = nullptr;
    std::uint64_t lastUsed = 0;
  };

  void Clear();
  cairo_surface_t* DrawTile(const MKMapRect& visible, CGSize size, const CGColor& background,
                            const CGRect& part);
  void LetGoBeyond(std::size_t keep);

  std::vector<Tile> tiles_;
  double scale_ = 0;     // view points per map point
  MKMapPoint origin_{};  // the grid's origin
  std::uint64_t generation_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t drawn_ = 0;
};

}  // namespace map
