#pragma once

#include <cstdint>
#include <string_view>

// Classifies the hardware the app runs on from the system's hardware model identifier. No state;
// any thread. An identifier it does not know exactly (letter case counts), or no answer at all,
// is Unknown.
class DeviceModel {
 public:
  enum class DeviceModelKind : std::int32_t {
    iPhone = 0,
    iPhone3G = 1,
    iPhone3GS = 2,
    iPhone4 = 3,
    iPhone4S = 4,
    iPodTouch1G = 5,
    iPodTouch2G = 6,
    iPodTouch3G = 7,
    iPodTouch4G = 8,
    iPad = 10,
    iPad2 = 11,
    Simulator = 12,
    Unknown = 13,
  };

  // The system value that answers the hardware model identifier.
  static constexpr std::string_view SystemValueName = "hw.machine";

  static DeviceModelKind Kind();
};
