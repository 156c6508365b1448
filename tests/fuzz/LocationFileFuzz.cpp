// libFuzzer target: any bytes as the bundle's location file. Lines may be skipped; the reader
// must not crash, hang or read out of bounds, and hands on at most one record per line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "data/LocationLoader.h"
#include "data/LocationRecord.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every skipped line writes a diagnostic; the fuzzer needs none of them.
  std::cout.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::size_t records = 0;
  LocationLoader::ReadLocations(in, [&](const LocationRecord&) { ++records; });
  // A line ends at LF, CR or CR LF, the last one at the end of the bytes.
  std::size_t lines = 1;
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n' || data[i] == '\r';
  if (records > lines) std::abort();
  return 0;
}
