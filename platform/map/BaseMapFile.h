#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace map {

// The base-map file: geographic layers already projected to Web Mercator map points (world
// 2^28 wide), so drawing only scales and offsets integers. Written at build time by
// tools/basemap-build, read once by the map. Little-endian:
//   "FABMAP1\0", u32 layer count, per layer: u32 path count, u32 point count, per path its
//   bounding box (4 x i32) and u32 point count, then the points (2 x i32 each);
//   x may run up to one world past the eastern edge, for land continued across the antimeridian;
//   u32 place count, per place: u8 kind, 2 x i32 position, u16 name length, the UTF-8 name.
enum class BaseMapLayer : std::uint32_t {
  kLandCoarse,            // land rings for a view of a continent or more
  kLandFine,              // land rings for closer views
  kCountryBordersCoarse,  // borders between countries, lines
  kCountryBordersFine,
  kStateBorders,   // borders between US states
  kCountyBorders,  // borders between US counties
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

enum class BaseMapPlaceKind : std::uint8_t { kCountry, kState };

struct BaseMapPlace {
  BaseMapPlaceKind kind = BaseMapPlaceKind::kCountry;
  std::int32_t x = 0, y = 0;
  std::string name;
};

struct BaseMapData {
  std::array<BaseMapLayerData, kBaseMapLayerCount> layers;
  std::vector<BaseMapPlace> places;

  BaseMapLayerData& Layer(BaseMapLayer layer) { return layers[static_cast<std::size_t>(layer)]; }
  const BaseMapLayerData& Layer(BaseMapLayer layer) const {
    return layers[static_cast<std::size_t>(layer)];
  }
};

std::string EncodeBaseMap(const BaseMapData& data);
// Throws std::runtime_error saying what is wrong when the bytes are not a whole, consistent
// base-map file (truncated, wrong magic, counts that disagree, points off the world).
BaseMapData DecodeBaseMap(std::string_view bytes);

}  // namespace map
