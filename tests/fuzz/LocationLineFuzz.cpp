// libFuzzer target: one line of the location file (the reader hands its line reader valid UTF-8
// without line breaks; other input is passed over). The line may be skipped; reading it must not
// crash or read out of bounds.
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string_view>

#include "data/LocationLoader.h"
#include "data/LocationRecord.h"

namespace {

bool IsLine(std::string_view bytes) {
  if (bytes.find_first_of("\r\n") != std::string_view::npos) return false;
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(bytes.size()); i < n;) {
    UChar32 c;
    U8_NEXT(bytes.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A skipped line writes a diagnostic; the fuzzer needs none of them.
  std::cout.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (!IsLine(line)) return 0;
  LocationRecord record;
  LocationLoader::ReadLine(line, 1, record);
  return 0;
}
