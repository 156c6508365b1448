// Writes small base-map files into the folder given, as seeds for base_map_fuzz (the bundle's
// own file is built from the atlases and far larger than a fuzz input).
//   base_map_seeds DIR
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "map/BaseMapFile.h"

namespace {

void Write(const std::filesystem::path& path, const map::BaseMapData& data) {
  std::ofstream(path, std::ios::binary) << map::EncodeBaseMap(data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: base_map_seeds DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  constexpr std::int32_t world = static_cast<std::int32_t>(map::kMapWorldSize);

  Write(dir / "empty", {});

  map::BaseMapData small;
  small.Layer(map::BaseMapLayer::kLandCoarse).AddPath({10, 10, 500, 10, 500, 400, 10, 10});
  // Land continued across the antimeridian runs past the eastern edge.
  small.Layer(map::BaseMapLayer::kLandFine).AddPath({world - 5, 100, world + 50, 200, world, 300});
  small.Layer(map::BaseMapLayer::kStateBorders).AddPath({0, 0, world, world});
  small.Layer(map::BaseMapLayer::kCountyBorders).AddPath({7, 8, 9, 10});
  small.Layer(map::BaseMapLayer::kLakesFine).AddPath({20, 20, 40, 20, 40, 40, 20, 20});
  small.Layer(map::BaseMapLayer::kRiversCoarse).AddPath({100, 100, 150, 180, 160, 260});
  small.places.push_back({map::BaseMapPlaceKind::kTown, 5000, 6000, "Ames", 66427});
  small.places.push_back({map::BaseMapPlaceKind::kCountry, 1000, 2000, "United States", 0});
  small.places.push_back({map::BaseMapPlaceKind::kState, 3000, 4000, "Iowa", 0});
  Write(dir / "small", small);
  return 0;
}
