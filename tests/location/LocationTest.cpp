/*
 * Checks distances between coordinates, and how location managers answer from one shared device
 * position. A test sets services, authorization status and fix on that position, then reads the
 * outcome through managers: their location, the requests they recorded and the events they raised.
 * The position also counts updating managers and keeps alive those that have handlers. What one
 * test left there would show in the next, so the fixture resets it before and after each one.
 */
#include <gtest/gtest.h>

#include "location/CLLocation.h"
#include "location/CLLocationManager.h"

namespace {

class LocationTest : public ::testing::Test {
 protected:
  void SetUp() override { loc::DevicePosition::Shared().ResetForTesting(); }
  void TearDown() override { loc::DevicePosition::Shared().ResetForTesting(); }
  loc::DevicePosition& position = loc::DevicePosition::Shared();
};

TEST_F(LocationTest, DistanceIsTheGeodesicOnTheEllipsoid) {
  // Des Moines to Chicago: 499727.9 m on WGS84 (Vincenty's inverse formula, worked separately);
  // a mean-radius sphere gives 498436 m, 0.26 % short, which this bound rejects.
  CLLocation desMoines(41.5868, -93.625), chicago(41.8781, -87.6298);
  // The 0.1 % bound allows about 499.7 m either way, while the spherical result falls 1291.9 m
  // short. The line after it narrows the bound to 1 m.
  EXPECT_NEAR(desMoines.distanceFromLocation(chicago), 499727.9, 499727.9 * 0.001);
  EXPECT_NEAR(desMoines.distanceFromLocation(chicago), 499727.9, 1);
  EXPECT_DOUBLE_EQ(desMoines.distanceFromLocation(chicago),
                   chicago.distanceFromLocation(desMoines));
  // A formula that divides by the sine of the angular distance would give NaN for coincident
  // points; the result has to be exactly 0.
  EXPECT_EQ(desMoines.distanceFromLocation(desMoines), 0);
  CLLocation origin;
  EXPECT_EQ(origin.coordinate(), (CLLocationCoordinate2D{0, 0}));
  // A quarter of the equator: 10018.754 km on WGS84.
  EXPECT_NEAR(origin.distanceFromLocation(CLLocation(0, 90)), 10018754, 1);
}

TEST_F(LocationTest, LocationNeedsServicesAnAuthorizedStatusAndAFix) {
  CLLocationManager manager;
  const CLLocationCoordinate2D here{41.6, -93.6};
  // The first two rows meet all three conditions. Each later row takes away one: rows three to
  // five the authorized status, row six the services, row seven the fix.
  struct Case {
    bool services;
    CLAuthorizationStatus status;
    bool fix;
    bool hasLocation;
  } cases[] = {
      {true, kCLAuthorizationStatusAuthorizedAlways, true, true},
      {true, kCLAuthorizationStatusAuthorizedWhenInUse, true, true},
      {true, kCLAuthorizationStatusNotDetermined, true, false},
      {true, kCLAuthorizationStatusDenied, true, false},
      {true, kCLAuthorizationStatusRestricted, true, false},
      {false, kCLAuthorizationStatusAuthorizedAlways, true, false},
      {true, kCLAuthorizationStatusAuthorizedAlways, false, false},
  };
  for (const auto& c : cases) {
    position.setServicesEnabled(c.services);
    position.setAuthorizationStatus(c.status);
    // nullopt clears the fix, so a row without one does not inherit it from the row before.
    position.setFix(c.fix ? std::optional(here) : std::nullopt);
    auto location = manager.location();
    EXPECT_EQ(location != nullptr, c.hasLocation) << c.services << " " << c.status << " " << c.fix;
    if (location) {
      EXPECT_EQ(location->coordinate(), here);
    }
    EXPECT_EQ(CLLocationManager::locationServicesEnabled(), c.services);
  }
}

TEST_F(LocationTest, RequestsAndUpdatingStateAreRecorded) {
  {
    auto manager = std::make_shared<CLLocationManager>();
    manager->requestWhenInUseAuthorization();
    manager->startUpdatingLocation();
    manager->startUpdatingHeading();
    manager->requestAlwaysAuthorization();
    EXPECT_TRUE(manager->isUpdatingLocation());
    EXPECT_TRUE(manager->isUpdatingHeading());
    // A manager updating both location and heading counts once. The count follows location alone:
    // after the stop below it is 0, though the heading was not stopped.
    EXPECT_EQ(position.updatingManagers(), 1);
    manager->stopUpdatingLocation();
    EXPECT_FALSE(manager->isUpdatingLocation());
    EXPECT_EQ(position.updatingManagers(), 0);
    // Started again so that the manager is destroyed while still updating.
    manager->startUpdatingLocation();
  }
  // A manager that goes away stops updating with it.
  EXPECT_EQ(position.updatingManagers(), 0);
  // The log outlives the manager and keeps repeated calls in order. It ends with the second start:
  // destruction lowers the count but records no stop.
  EXPECT_EQ(position.requests(),
            (std::vector<std::string>{"requestWhenInUseAuthorization", "startUpdatingLocation",
                                      "startUpdatingHeading", "requestAlwaysAuthorization",
                                      "stopUpdatingLocation", "startUpdatingLocation"}));
  // Asking is not answering.
  EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusNotDetermined);
}

TEST_F(LocationTest, StatusChangeReachesHandlersOfManagersNobodyKeeps) {
  // The handlers hold these by reference and run after the blocks that add them have ended, so
  // they are declared outside.
  std::vector<CLAuthorizationStatus> first, second;
  {
    auto manager = std::make_shared<CLLocationManager>();
    manager->AuthorizationChanged.Add(
        [&](CLLocationManager&, const CLAuthorizationChangedEventArgs& e) {
          first.push_back(e.Status);
        });
  }
  std::weak_ptr<CLLocationManager> secondManager;
  {
    auto manager = std::make_shared<CLLocationManager>();
    secondManager = manager;
    auto handler = manager->AuthorizationChanged.Add(
        [&](CLLocationManager& sender, const CLAuthorizationChangedEventArgs& e) {
          // Looked up through the weak pointer: a captured shared pointer would make the manager
          // own itself through its own handler.
          EXPECT_EQ(&sender, secondManager.lock().get());
          second.push_back(e.Status);
        });
    // The same manager with a second handler is kept once.
    manager->AuthorizationChanged.Add([](CLLocationManager&, const auto&) {});
  }
  // A manager without handlers is not kept.
  std::make_shared<CLLocationManager>();
  EXPECT_EQ(position.keptManagers(), 2u);
  EXPECT_FALSE(secondManager.expired());

  position.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
  position.setAuthorizationStatus(kCLAuthorizationStatusDenied);
  // 4 is the when-in-use status and 2 is denied: each handler heard both changes once, in the
  // order they were set.
  EXPECT_EQ(first, (std::vector<CLAuthorizationStatus>{4, 2}));
  EXPECT_EQ(second, (std::vector<CLAuthorizationStatus>{4, 2}));
  EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusDenied);

  // The position held the last strong reference to the second manager, and the reset releases it.
  position.ResetForTesting();
  EXPECT_TRUE(secondManager.expired());
}

TEST_F(LocationTest, RemovingTheLastHandlerLetsTheManagerGo) {
  std::weak_ptr<CLLocationManager> weak;
  int heard = 0;
  CLAuthorizationChangedEvent::Handler first, second;
  {
    auto manager = std::make_shared<CLLocationManager>();
    weak = manager;
    first = manager->AuthorizationChanged.Add([&](CLLocationManager&, const auto&) { ++heard; });
    second = manager->AuthorizationChanged.Add([&](CLLocationManager&, const auto&) { ++heard; });
  }
  // The pointer from lock() lasts to the end of the statement, so the manager outlives the Remove
  // call even when that call ends its keeping, as the removal of the second handler does.
  weak.lock()->AuthorizationChanged.Remove(first);
  EXPECT_EQ(position.keptManagers(), 1u) << "one handler left";
  position.setAuthorizationStatus(kCLAuthorizationStatusDenied);
  EXPECT_EQ(heard, 1);
  weak.lock()->AuthorizationChanged.Remove(second);
  EXPECT_EQ(position.keptManagers(), 0u);
  EXPECT_TRUE(weak.expired());
}

}  // namespace
