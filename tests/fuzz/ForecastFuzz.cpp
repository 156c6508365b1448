// libFuzzer target: any bytes as the forecast and the observation documents. Reading may
// refuse them with its exceptions; it must not crash or hang, and a forecast read has no days
// or exactly the seven it promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "foundation/Json.h"
#include "weather/WeatherDataService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<fdn::JsonValue> root;
  try {
    root = fdn::JsonValue::Parse(text);
  } catch (const std::exception&) {
    return 0;
  }
  try {
    const auto days = WeatherDataService::ParseForecastDays(*root);
    if (!days.empty() && days.size() != WeatherDataService::ForecastDayCount) std::abort();
  } catch (const std::exception&) {
    // Refused: not the forecast's shape.
  }
  try {
    WeatherDataService::ParseObservation(*root);
  } catch (const std::exception&) {
    // Refused: not the observation's shape.
  }
  return 0;
}
