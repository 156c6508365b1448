// Writes small PNG pictures of every form into the folder given, as seeds for png_decode_fuzz
// beside the bundle's pictures (which are all 8-bit RGBA, as the SVG renderer writes them).
//   png_seeds DIR
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "graphics/testsupport/PngFixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: png_seeds DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const auto sample = [](int x, int y, int channel) {
    return static_cast<unsigned>(x * 31 + y * 17 + channel * 7);
  };
  struct Seed {
    const char* name;
    gfx::testing::PngForm form;
  };
  const Seed seeds[] = {
      {"grey-1", {9, 5, 1, 0, false, {}, {}, 0}},
      {"grey-16-interlaced", {11, 9, 16, 0, true, {}, {}, 0}},
      {"grey-alpha-8", {6, 6, 8, 4, false, {}, {}, 0}},
      {"rgb-8-transparent", {7, 4, 8, 2, false, {}, {0, 7, 0, 14, 0, 21}, 0}},
      {"rgba-16-interlaced", {10, 10, 16, 6, true, {}, {}, 0}},
      {"palette-2",
       {8, 3, 2, 3, false, {0, 0, 0, 80, 80, 80, 160, 160, 160, 255, 255, 255}, {0, 128}, 0}},
      {"rgba-8-extra-data", {4, 4, 8, 6, false, {}, {}, 3}},
  };
  for (const Seed& seed : seeds) {
    const auto png = gfx::testing::MakePngOf(seed.form, sample);
    std::ofstream(dir / seed.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  return 0;
}
