// libFuzzer target: any bytes as the weather conditions feed. The service may refuse them with
// its exceptions; it must not crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "foundation/Xml.h"
#include "weather/WeatherDataService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const WeatherDataService service;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto conditions = service.ParseConditions(fdn::XmlDocument::Parse(text));
    service.GetConditionImage(conditions);
  } catch (const std::exception&) {
    // A refusal is a fine answer to bytes that are no feed.
  }
  return 0;
}
