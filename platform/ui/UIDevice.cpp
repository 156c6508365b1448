// The device.
#include "ui/UIDevice.h"

#include <cstdlib>

UIDevice& UIDevice::currentDevice() {
  static UIDevice device;
  return device;
}

// Parsing stops at a second dot, so "7.1.2" gives 7.1.
double UIDevice::systemVersionNumber() const {
  return std::strtod(version_.c_str(), nullptr);
}
