#pragma once

#include <functional>
#include <memory>

#include "location/CLLocationManager.h"

// A location manager started as the map screens start one: on systems that ask the user for
// permission (8.0 on), permission is asked for, location and heading updates start, and
// `onAuthorizationChanged` hears the answers through `handler` (empty on older systems). The
// screen keeps the manager only if it wants to stop it later; one with a handler stays alive for
// the run by itself. Main thread.
struct StartedLocationManager {
  std::shared_ptr<CLLocationManager> manager;
  CLAuthorizationChangedEvent::Handler handler;
};

StartedLocationManager StartLocationManager(
    std::function<void(CLLocationManager&, const CLAuthorizationChangedEventArgs&)>
        onAuthorizationChanged);
