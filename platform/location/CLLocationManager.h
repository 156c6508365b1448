#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "location/CLLocation.h"
#include "system/Event.h"

// CoreLocation's authorization states, with its numbers.
using CLAuthorizationStatus = std::int32_t;
constexpr CLAuthorizationStatus kCLAuthorizationStatusNotDetermined = 0;
constexpr CLAuthorizationStatus kCLAuthorizationStatusRestricted = 1;
constexpr CLAuthorizationStatus kCLAuthorizationStatusDenied = 2;
constexpr CLAuthorizationStatus kCLAuthorizationStatusAuthorizedAlways = 3;
constexpr CLAuthorizationStatus kCLAuthorizationStatusAuthorizedWhenInUse = 4;

struct CLAuthorizationChangedEventArgs {
  CLAuthorizationStatus Status = kCLAuthorizationStatusNotDetermined;
};

class CLLocationManager;
namespace loc {
class DevicePosition;
}

// The authorization-change event of one manager. Adding a handler to a manager that lives in a
// std::shared_ptr keeps that manager alive for the run: screens make a manager, add their
// handler and drop the manager, and still expect to hear about the user's answer. Removing the
// last handler lets it go.
class CLAuthorizationChangedEvent {
 public:
  using Event = sys::Event<CLLocationManager&, const CLAuthorizationChangedEventArgs&>;
  using Handler = Event::Handler;

  Handler Add(std::function<void(CLLocationManager&, const CLAuthorizationChangedEventArgs&)> fn);
  void Add(Handler handler);
  bool Remove(const Handler& handler);
  bool HasHandlers() const { return event_.HasHandlers(); }

 private:
  friend class CLLocationManager;
  friend class loc::DevicePosition;
  explicit CLAuthorizationChangedEvent(CLLocationManager& owner) : owner_(owner) {}
  CLLocationManager& owner_;
  Event event_;
};

// A view onto the process's one device position (loc::DevicePosition). `location` is nil while
// services are off, while the status is not 3 or 4 and while there is no fix. Requests and
// the updating state are recorded for tests and the script driver; requesting authorization
// changes nothing by itself (the answer comes from DevicePosition::setAuthorizationStatus).
// Main thread.
class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
 public:
  CLLocationManager();
  ~CLLocationManager();
  CLLocationManager(const CLLocationManager&) = delete;
  CLLocationManager& operator=(const CLLocationManager&) = delete;

  std::shared_ptr<CLLocation> location() const;
  void startUpdatingLocation();
  void stopUpdatingLocation();
  void startUpdatingHeading();
  void stopUpdatingHeading();
  void requestWhenInUseAuthorization();
  void requestAlwaysAuthorization();
  static bool locationServicesEnabled();
  static CLAuthorizationStatus authorizationStatus();

  bool isUpdatingLocation() const { return updatingLocation_; }
  bool isUpdatingHeading() const { return updatingHeading_; }

  CLAuthorizationChangedEvent AuthorizationChanged{*this};

 private:
  friend class CLAuthorizationChangedEvent;
  void record(const char* request);

  bool updatingLocation_ = false;
  bool updatingHeading_ = false;
};

namespace loc {

// The device's position as the process sees it: a fix or none, location services on or off and
// the authorization status (0, not determined, at first). Set by tests and the script driver.
// A status change raises the authorization-change event on every manager kept for its handlers.
// Thread-safe; the event is raised on the calling thread (the main thread in practice).
class DevicePosition {
 public:
  static DevicePosition& Shared();

  std::optional<CLLocationCoordinate2D> fix() const;
  void setFix(std::optional<CLLocationCoordinate2D> fix);
  bool servicesEnabled() const;
  void setServicesEnabled(bool on);
  CLAuthorizationStatus authorizationStatus() const;
  // Raises the event on every kept manager, also when the status stays the same (the user
  // answered again).
  void setAuthorizationStatus(CLAuthorizationStatus status);

  // Every request made of any manager, in order: "requestWhenInUseAuthorization",
  // "startUpdatingLocation", ...
  std::vector<std::string> requests() const;
  // Managers currently updating their location.
  int updatingManagers() const;
  // Managers kept alive for their authorization handlers.
  size_t keptManagers() const;

  // Back to no fix, services on, not determined, no requests, no kept managers.
  void ResetForTesting();

 private:
  friend class ::CLLocationManager;
  friend class ::CLAuthorizationChangedEvent;
  DevicePosition() = default;
  void record(const char* request);
  void keep(std::shared_ptr<CLLocationManager> manager);
  void release(const CLLocationManager* manager);
  void updating(int delta);

  struct State;
  State& state() const;
};

}  // namespace loc
