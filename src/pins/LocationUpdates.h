#pragma once

#include <functional>
#include <memory>

#include "location/CLLocationManager.h"

// A location manager started as the map screens start one: on systems that ask the user for
// permission (8.0 on), permission is asked for, location and heading updates start, and
// `onAuthorizationChanged` hears the answers through `handler` (empty on older systems). One
// with a handler stays alive for the run by itself until the handler is removed. Main thread.
struct StartedLocationManager {
  std::shared_ptr<CLLocationManager> manager;
  CLAuthorizationChangedEvent::Handler handler;
};

StartedLocationManager StartLocationManager(
    std::function<void(CLLocationManager&, const CLAuthorizationChangedEventArgs&)>
        onAuthorizationChanged);

// The one location manager of a screen: Start stops the one it started before, Stop (also on
// destruction) stops its updates and removes its handler, so the manager goes. A screen starts
// it on each visit and stops it when it goes away. Main thread.
class ScreenLocationManager {
 public:
  ScreenLocationManager() = default;
  ~ScreenLocationManager();
  ScreenLocationManager(const ScreenLocationManager&) = delete;
  ScreenLocationManager& operator=(const ScreenLocationManager&) = delete;

  // The new manager, as StartLocationManager starts it.
  std::shared_ptr<CLLocationManager> Start(
      std::function<void(CLLocationManager&, const CLAuthorizationChangedEventArgs&)>
          onAuthorizationChanged);
  void Stop();
  // The manager started last and not stopped; nullptr when none.
  const std::shared_ptr<CLLocationManager>& Manager() const { return started_.manager; }

 private:
  StartedLocationManager started_;
};
