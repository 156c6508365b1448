#include "map/BaseMapTiles.h"

#include <algorithm>
#include <cmath>

#include "map/BaseMap.h"

namespace map {

namespace {

// Positions are taken to 1/1024 of a point: closer than that, two positions share their tiles.
constexpr std::int64_t kPhaseSteps = 1024;
// Zooms closer than this (relative) are the same zoom: a pan's region goes through degrees and
// back, which moves the scale by some 1e-8. Over the few screens of tiles kept, what is left of
// the difference is a thousandth of a point.
constexpr double kSameScale = 1e-6;
// Beyond this many points from the grid's origin the position no longer fits the tiles' whole
// numbers; such a view is drawn directly.
constexpr double kFarthest = 1e15;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

BaseMapTiles::~BaseMapTiles() {
  Clear();
}

void BaseMapTiles::Clear() {
  for (auto& tile : tiles_) cairo_surface_destroy(tile.surface);
  tiles_.clear();
}

cairo_surface_t* BaseMapTiles::DrawTile(const MKMapRect& visible, CGSize size,
                                        const CGColor& background, const CGRect& part) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kTileSide, kTileSide);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, background.red, background.green, background.blue, background.alpha);
  cairo_paint(cr);
  DrawBaseMapPart(cr, visible.origin.x, visible.origin.y, visible.size.width, visible.size.height,
                  size.width, size.height, part);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  ++drawn_;
  return surface;
}

void BaseMapTiles::Draw(cairo_t* cr, const MKMapRect& visible, CGSize size,
                        const CGColor& background) {
  if (!(size.width > 0 && size.height > 0 && visible.size.width > 0 && visible.size.height > 0))
    return;
  const double scale = size.width / visible.size.width;
  const std::uint64_t generation = BaseMapGeneration();
  if (generation != generation_ || std::abs(scale - scale_) > kSameScale * scale) {
    Clear();
    scale_ = scale;
    generation_ = generation;
    origin_ = visible.origin;
  }
  // The tiles' grid is laid from where the view stood when the zoom was taken up, in that zoom's
  // points; a pan moves the view by whole points of it.
  const double ox = (visible.origin.x - origin_.x) * scale_;
  const double oy = (visible.origin.y - origin_.y) * scale_;
  const bool square = std::abs(size.height / visible.size.height - scale) <= kSameScale * scale;
  if (!square || !(std::abs(ox) < kFarthest && std::abs(oy) < kFarthest)) {
    // Not what a map shows (it keeps the view's aspect): drawn as it is, without tiles.
    cairo_save(cr);
    cairo_set_source_rgba(cr, background.red, background.green, background.blue, background.alpha);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_fill(cr);
    cairo_restore(cr);
    DrawBaseMap(cr, visible.origin.x, visible.origin.y, visible.size.width, visible.size.height,
                size.width, size.height);
    return;
  }
  // The view's top left in whole points of the zoom's plane, and the fraction left over.
  const std::int64_t qx = std::llround(ox * kPhaseSteps), qy = std::llround(oy * kPhaseSteps);
  const std::int64_t left = FloorDiv(qx, kPhaseSteps), top = FloorDiv(qy, kPhaseSteps);
  const int phaseX = static_cast<int>(qx - left * kPhaseSteps);
  const int phaseY = static_cast<int>(qy - top * kPhaseSteps);
  const std::int64_t firstColumn = FloorDiv(left, kTileSide);
  const std::int64_t lastColumn =
      FloorDiv(left + static_cast<std::int64_t>(std::ceil(size.width)), kTileSide);
  const std::int64_t firstRow = FloorDiv(top, kTileSide);
  const std::int64_t lastRow =
      FloorDiv(top + static_cast<std::int64_t>(std::ceil(size.height)), kTileSide);
  ++frame_;
  cairo_save(cr);
  for (std::int64_t row = firstRow; row <= lastRow; ++row) {
    for (std::int64_t column = firstColumn; column <= lastColumn; ++column) {
      // Where the tile stands in the view: whole points.
      const CGRect part{{static_cast<double>(column * kTileSide - left),
                         static_cast<double>(row * kTileSide - top)},
                        {kTileSide, kTileSide}};
      auto found = std::find_if(tiles_.begin(), tiles_.end(), [&](const Tile& t) {
        return t.column == column && t.row == row && t.phaseX == phaseX && t.phaseY == phaseY;
      });
      if (found == tiles_.end()) {
        tiles_.push_back(
            {column, row, phaseX, phaseY, DrawTile(visible, size, background, part), frame_});
        found = tiles_.end() - 1;
      }
      found->lastUsed = frame_;
      cairo_set_source_surface(cr, found->surface, part.X(), part.Y());
      cairo_rectangle(cr, part.X(), part.Y(), part.Width(), part.Height());
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
  const auto shown =
      static_cast<std::size_t>((lastRow - firstRow + 1) * (lastColumn - firstColumn + 1));
  LetGoBeyond(3 * shown);
}

// Lets go of the tiles used longest ago until `keep` are left.
void BaseMapTiles::LetGoBeyond(std::size_t keep) {
  if (tiles_.size() <= keep) return;
  std::sort(tiles_.begin(), tiles_.end(),
            [](const Tile& a, const Tile& b) { return a.lastUsed > b.lastUsed; });
  for (std::size_t i = keep; i < tiles_.size(); ++i) cairo_surface_destroy(tiles_[i].surface);
  tiles_.resize(keep);
}

}  // namespace map
