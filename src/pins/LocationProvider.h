#pragma once

#include <cstdint>
#include <memory>

#include "location/CLLocationCoordinate2D.h"

class CLLocationManager;

// The device's current coordinate, or the fallback coordinate of the settings when the device has
// no fix. Never waits for a fix to arrive: at most 101 immediate reads. Main thread.
class LocationProvider {
 public:
  // Reads after the first that may give nothing before the fallback stands in.
  static constexpr std::int32_t MaxPolls = 100;

  LocationProvider();
  ~LocationProvider();

  CLLocationCoordinate2D GetCoordinate();

  std::shared_ptr<CLLocationManager> Manager;
  // The poll count of the running GetCoordinate; 0 otherwise.
  std::int32_t Counter = 0;
};
