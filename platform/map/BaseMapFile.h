#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace map {

// The base-map file: geographic layers already projected to Web Mercator map points (world
// 2^28 wide), so drawing only scales and offsets integers. Written at build time by
// tools/basemap-build, read once by the map. Little-endian:
//   "FABMAP2\0", u32 layer count, per layer: u32 path count, u32 point count, per path its
//   bounding box (4 x i32) and u32 point count, then the points (2 x i32 each);
//   x may run up to one world past the eastern edge, for land continued across the antimeridian;
//   u32 place count, per place: u8 kind, 2 x i32 position, u32 population (towns; 0 for
//   regions), u16 name length, the UTF-8 name. Places come in the order the map gives them room:
//   towns most populous first, then countries and states largest first.
enum class BaseMapLayer : std::uint32_t {
  kLandCoarse,            // land rings for a view of a continent or more
  kLandFine,              // land rings for closer views
  kCountryBordersCoarse,  // borders between countries, lines
  kCountryBordersFine,
  kStateBorders,   // borders between US states
  kCountyBorders,  // borders between US counties
  kLakesCoarse,    // lake rings (islands as inner rings) for a view of a continent or more
  kLakesFine,      // lake rings for closer views, around the business's region only
  kRiversCoarse,   // the larger rivers, lines
  kRiversFine,
  kCount
};
inline constexpr std::size_t kBaseMapLayerCount = static_cast<std::size_t>(BaseMapLayer::kCount);

inline constexpr double kMapWorldSize = 268435456.0;  // 2^28 map points

struct BaseMapPath {
  std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::uint32_t first = 0;  // index of the first point in the layer's points
  std::uint32_t count = 0;
};

struct BaseMapLayerData {
  std::vector<BaseMapPath> paths;
  std::vector<std::int32_t> points;  // x, y pairs

  // Appends a path of x, y pairs, computing its bounding box.
  void AddPath(const std::vector<std::int32_t>& xy);
};

enum class BaseMapPlaceKind : std::uint8_t { kCountry, kState, kTown };

struct BaseMapPlace {
  BaseMapPlaceKind kind = BaseMapPlaceKind::kCountry;
  std::int32_t x = 0, y = 0;
  std::string name;
  std::uint32_t population = 0;  // towns only
};

// Towns are named by size: a view at most `maxSpan` degrees of longitude across names towns of
// `minPopulation` or more, so that more of them come as the map zooms in. The builder keeps only
// the towns that a view naming them can show near the business's region.
struct TownNaming {
  double maxSpan;
  std::uint32_t minPopulation;
};
inline constexpr TownNaming kTownNaming[] = {{1.5, 0},    {3, 2000},   {6, 5000},
                                             {12, 20000}, {24, 50000}, {40, 150000}};

// The least population a view this wide names; none (the largest number) past the widest step.
inline std::uint32_t MinimumPopulationNamed(double lonSpan) {
  for (const auto& step : kTownNaming) {
    if (lonSpan <= step.maxSpan) return step.minPopulation;
  }
  return UINT32_MAX;
}

// The widest view that names a town of this population.
inline double WidestSpanNaming(std::uint32_t population) {
  double widest = 0;
  for (const auto& step : kTownNaming) {
    if (population >= step.minPopulation) widest = step.maxSpan;
  }
  return widest;
}

struct BaseMapData {
  std::array<BaseMapLayerData, kBaseMapLayerCount> layers;
  std::vector<BaseMapPlace> places;

  BaseMapLayerData& Layer(BaseMapLayer layer) { return layers[static_cast<std::size_t>(layer)]; }
  const BaseMapLayerData& Layer(BaseMapLayer layer) const {
    return layers[static_cast<std::size_t>(layer)];
  }
};

std::string EncodeBaseMap(const BaseMapData& data);
// The whole file in one read, sized from the file first; nullopt when it cannot be opened or
// read to its end.
std::optional<std::string> ReadBaseMapBytes(const std::string& path);
// Throws std::runtime_error saying what is wrong when the bytes are not a whole, consistent
// base-map file (truncated, wrong magic, counts that disagree, points off the world).
BaseMapData DecodeBaseMap(std::string_view bytes);

}  // namespace map
