/*
 * Starts location and heading updates together with the permission requests, and undoes them for a
 * screen. ScreenLocationManager holds the manager and its handler as a pair, because removing the
 * handler needs both.
 */
#include "pins/LocationUpdates.h"

#include <utility>

#include "ui/UIDevice.h"

namespace {
// The first system version that asks the user before giving an app its location.
constexpr double kAuthorizationSystemVersion = 8.0;
}  // namespace

StartedLocationManager StartLocationManager(
    std::function<void(CLLocationManager&, const CLAuthorizationChangedEventArgs&)>
        onAuthorizationChanged) {
  StartedLocationManager started{std::make_shared<CLLocationManager>(), {}};
  auto& manager = *started.manager;
  // Older systems get a manager that is created but not started, with an empty handler.
  if (UIDevice::currentDevice().systemVersionNumber() >= kAuthorizationSystemVersion) {
    manager.requestWhenInUseAuthorization();
    manager.startUpdatingLocation();
    manager.startUpdatingHeading();
    started.handler = manager.AuthorizationChanged.Add(std::move(onAuthorizationChanged));
    manager.requestAlwaysAuthorization();
  }
  return started;
}

ScreenLocationManager::~ScreenLocationManager() {
  Stop();
}

std::shared_ptr<CLLocationManager> ScreenLocationManager::Start(
    std::function<void(CLLocationManager&, const CLAuthorizationChangedEventArgs&)>
        onAuthorizationChanged) {
  // Overwriting a running manager would lose the handler needed to remove it.
  Stop();
  started_ = StartLocationManager(std::move(onAuthorizationChanged));
  return started_.manager;
}

void ScreenLocationManager::Stop() {
  // Emptying the member first makes a repeated Stop, such as the destructor's, return at the next
  // check.
  auto started = std::exchange(started_, {});
  if (!started.manager) return;
  // Only what it started: before 8.0 nothing was.
  if (started.manager->isUpdatingLocation()) started.manager->stopUpdatingLocation();
  if (started.manager->isUpdatingHeading()) started.manager->stopUpdatingHeading();
  if (started.handler) started.manager->AuthorizationChanged.Remove(started.handler);
}
