// libFuzzer target: XML Schema date-times. Whatever reads must write back to text that reads as
// the same instant.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "soap/Envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sys::DateTime value;
  try {
    value = soap::ParseDateTime(text);
  } catch (const std::exception&) {
    return 0;
  }
  const std::string written = soap::FormatDateTime(value);
  sys::DateTime again;
  try {
    again = soap::ParseDateTime(written);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wrote %s, which does not read back: %s\n", written.c_str(), e.what());
    std::abort();
  }
  if (!(again == value)) {
    std::fprintf(stderr, "wrote %s, which reads back as another instant\n", written.c_str());
    std::abort();
  }
  return 0;
}
