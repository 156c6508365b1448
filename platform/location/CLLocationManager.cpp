/*
 * Holds one location state for the whole process behind a mutex; managers read it and report their
 * requests to it. A manager itself stores only its updating flags and its event. Adding a handler
 * puts the manager in the kept list, a status change raises the event on a copy of that list, and
 * removing the last handler takes the manager out. The mutex is not recursive and a manager's
 * destructor may lock it, so kept managers are released and handlers called only while it is free.
 */
#include "location/CLLocationManager.h"

#include <algorithm>
#include <mutex>

namespace loc {

// `mutex` guards every other field. `kept` owns its managers and lists each once; `updating`
// counts managers whose location flag is on.
struct DevicePosition::State {
  mutable std::mutex mutex;
  std::optional<CLLocationCoordinate2D> fix;
  bool servicesEnabled = true;
  CLAuthorizationStatus status = kCLAuthorizationStatusNotDetermined;
  std::vector<std::string> requests;
  std::vector<std::shared_ptr<CLLocationManager>> kept;
  int updating = 0;
};

DevicePosition& DevicePosition::Shared() {
  static DevicePosition position;
  return position;
}

// Hands out a mutable State from a const method, so that the const getters can lock the mutex.
DevicePosition::State& DevicePosition::state() const {
  // Never destroyed: a kept manager may be touched while the process exits.
  static State* state = new State();
  return *state;
}

std::optional<CLLocationCoordinate2D> DevicePosition::fix() const {
  std::lock_guard lock(state().mutex);
  return state().fix;
}

void DevicePosition::setFix(std::optional<CLLocationCoordinate2D> fix) {
  std::lock_guard lock(state().mutex);
  state().fix = fix;
}

bool DevicePosition::servicesEnabled() const {
  std::lock_guard lock(state().mutex);
  return state().servicesEnabled;
}

void DevicePosition::setServicesEnabled(bool on) {
  std::lock_guard lock(state().mutex);
  state().servicesEnabled = on;
}

CLAuthorizationStatus DevicePosition::authorizationStatus() const {
  std::lock_guard lock(state().mutex);
  return state().status;
}

void DevicePosition::setAuthorizationStatus(CLAuthorizationStatus status) {
  std::vector<std::shared_ptr<CLLocationManager>> kept;
  {
    std::lock_guard lock(state().mutex);
    state().status = status;
    // The copy keeps each manager alive while its handlers run and lets them change the kept list
    // without disturbing the loop. A manager added by a handler is not told in this round.
    kept = state().kept;
  }
  // Outside the lock: handlers read the position and make new managers.
  CLAuthorizationChangedEventArgs args{status};
  for (auto& manager : kept) manager->AuthorizationChanged.event_.Raise(*manager, args);
}

std::vector<std::string> DevicePosition::requests() const {
  std::lock_guard lock(state().mutex);
  return state().requests;
}

int DevicePosition::updatingManagers() const {
  std::lock_guard lock(state().mutex);
  return state().updating;
}

size_t DevicePosition::keptManagers() const {
  std::lock_guard lock(state().mutex);
  return state().kept.size();
}

void DevicePosition::ResetForTesting() {
  std::vector<std::shared_ptr<CLLocationManager>> kept;
  {
    std::lock_guard lock(state().mutex);
    state().fix.reset();
    state().servicesEnabled = true;
    state().status = kCLAuthorizationStatusNotDetermined;
    state().requests.clear();
    // Empties the shared list under the lock but leaves the destructors to run after it.
    kept.swap(state().kept);
  }
  // Released outside the lock: a manager's destructor reports to the position.
  kept.clear();
  std::lock_guard lock(state().mutex);
  // Zeroed last, because a released manager that was still updating takes 1 off the count; zeroing
  // first would leave it at -1.
  state().updating = 0;
}

void DevicePosition::record(const char* request) {
  std::lock_guard lock(state().mutex);
  // A long interactive run must not grow without bound; tests look at the latest requests.
  constexpr size_t kMaxRequests = 1024;
  // At the limit the oldest request goes, so the list holds the latest 1024 in order.
  if (state().requests.size() >= kMaxRequests) state().requests.erase(state().requests.begin());
  state().requests.emplace_back(request);
}

void DevicePosition::keep(std::shared_ptr<CLLocationManager> manager) {
  std::lock_guard lock(state().mutex);
  auto& kept = state().kept;
  // A second handler on the same manager adds no second entry, so one release is enough to let it
  // go.
  if (std::find(kept.begin(), kept.end(), manager) == kept.end())
    kept.push_back(std::move(manager));
}

void DevicePosition::release(const CLLocationManager* manager) {
  // Declared outside the block so that it outlives the lock guard.
  std::shared_ptr<CLLocationManager> released;
  {
    std::lock_guard lock(state().mutex);
    auto& kept = state().kept;
    auto it = std::find_if(kept.begin(), kept.end(),
                           [manager](const auto& m) { return m.get() == manager; });
    // Nothing to do for a manager that was never kept or has been dropped by a reset.
    if (it == kept.end()) return;
    released = std::move(*it);
    kept.erase(it);
  }
  // Released outside the lock: a manager's destructor reports to the position.
}

void DevicePosition::updating(int delta) {
  std::lock_guard lock(state().mutex);
  state().updating += delta;
}

}  // namespace loc

// The returned handler is what the caller passes to Remove.
CLAuthorizationChangedEvent::Handler CLAuthorizationChangedEvent::Add(
    std::function<void(CLLocationManager&, const CLAuthorizationChangedEventArgs&)> fn) {
  auto handler = Event::MakeHandler(std::move(fn));
  Add(handler);
  return handler;
}

void CLAuthorizationChangedEvent::Add(Handler handler) {
  if (!handler) return;
  event_.Add(std::move(handler));
  // A manager not owned by a shared_ptr, such as one on the stack, locks to null: its handler is
  // added but the manager is not kept.
  if (auto self = owner_.weak_from_this().lock()) loc::DevicePosition::Shared().keep(self);
}

bool CLAuthorizationChangedEvent::Remove(const Handler& handler) {
  // Held in a local, so the return below touches no member of an event that may be gone.
  const bool removed = event_.Remove(handler);
  // Last: releasing may destroy the manager, and this event with it.
  if (removed && !event_.HasHandlers()) loc::DevicePosition::Shared().release(&owner_);
  return removed;
}

CLLocationManager::CLLocationManager() = default;

// Gives back this manager's share of the count if it was never stopped.
CLLocationManager::~CLLocationManager() {
  if (updatingLocation_) loc::DevicePosition::Shared().updating(-1);
}

std::shared_ptr<CLLocation> CLLocationManager::location() const {
  auto& position = loc::DevicePosition::Shared();
  if (!position.servicesEnabled()) return nullptr;
  auto status = position.authorizationStatus();
  if (status != kCLAuthorizationStatusAuthorizedAlways &&
      status != kCLAuthorizationStatusAuthorizedWhenInUse)
    return nullptr;
  auto fix = position.fix();
  if (!fix) return nullptr;
  // A new object for each call, so a location handed out earlier keeps its position when the fix
  // changes.
  return std::make_shared<CLLocation>(*fix);
}

void CLLocationManager::record(const char* request) {
  loc::DevicePosition::Shared().record(request);
}

// Each call is recorded, but the count moves only when the flag changes: two starts and one stop
// record three requests and bring the count back to where it was.
void CLLocationManager::startUpdatingLocation() {
  record("startUpdatingLocation");
  if (!updatingLocation_) loc::DevicePosition::Shared().updating(+1);
  updatingLocation_ = true;
}

void CLLocationManager::stopUpdatingLocation() {
  record("stopUpdatingLocation");
  if (updatingLocation_) loc::DevicePosition::Shared().updating(-1);
  updatingLocation_ = false;
}

// Heading updates have no process-wide count, only this manager's flag.
void CLLocationManager::startUpdatingHeading() {
  record("startUpdatingHeading");
  updatingHeading_ = true;
}

void CLLocationManager::stopUpdatingHeading() {
  record("stopUpdatingHeading");
  updatingHeading_ = false;
}

void CLLocationManager::requestWhenInUseAuthorization() {
  record("requestWhenInUseAuthorization");
}

void CLLocationManager::requestAlwaysAuthorization() {
  record("requestAlwaysAuthorization");
}

bool CLLocationManager::locationServicesEnabled() {
  return loc::DevicePosition::Shared().servicesEnabled();
}

CLAuthorizationStatus CLLocationManager::authorizationStatus() {
  return loc::DevicePosition::Shared().authorizationStatus();
}
