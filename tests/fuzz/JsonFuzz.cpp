// libFuzzer target: JSON documents. Parsing may refuse; what parses must serialise to text that
// parses and serialises to the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "foundation/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string written;
  try {
    written = fdn::JsonValue::Parse(text).ToString();
  } catch (const std::exception&) {
    return 0;
  }
  try {
    if (fdn::JsonValue::Parse(written).ToString() == written) return 0;
    std::fprintf(stderr, "serialising %s again gives other text\n", written.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "serialised %s, which does not parse: %s\n", written.c_str(), e.what());
  }
  std::abort();
}
