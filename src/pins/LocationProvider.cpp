#include "pins/LocationProvider.h"

#include "location/CLLocationManager.h"
#include "settings/Settings.h"

LocationProvider::LocationProvider() : Manager(std::make_shared<CLLocationManager>()) {}

LocationProvider::~LocationProvider() = default;

CLLocationCoordinate2D LocationProvider::GetCoordinate() {
  auto location = Manager->location();
  if (!location) {
    Manager->startUpdatingLocation();
    // No waiting and no return to the run loop: a fix either is there now or the fallback serves.
    for (location = Manager->location(); !location && Counter < MaxPolls;
         location = Manager->location())
      ++Counter;
    Counter = 0;
    Manager->stopUpdatingLocation();
  }
  if (location) return location->coordinate();
  return Settings::FallbackCoordinate();
}
