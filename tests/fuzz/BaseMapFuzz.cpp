// libFuzzer target: any bytes as the base-map file. Decoding may refuse them; it must not crash
// or allocate past what the bytes can hold, and what it accepts encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "map/BaseMapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  map::BaseMapData decoded;
  try {
    decoded = map::DecodeBaseMap(bytes);
  } catch (const std::exception&) {
    return 0;
  }
  if (map::EncodeBaseMap(decoded) == bytes) return 0;
  std::fprintf(stderr, "a decoded base map encodes to other bytes\n");
  std::abort();
}
