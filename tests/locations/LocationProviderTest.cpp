/*
 * Checks which coordinate LocationProvider gives for the shared simulated device: the device's fix
 * when there is one and reading it is allowed, else the fallback from the settings. The device
 * lists the requests made to it, which shows whether updates were started and stopped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationsTestSupport.h"
#include "location/CLLocationManager.h"
#include "pins/LocationProvider.h"
#include "settings/Settings.h"

namespace {

using locations_test::LocationsTest;
using LocationProviderTest = LocationsTest;

TEST_F(LocationProviderTest, WithoutAFixGivesTheFallbackAndStopsUpdating) {
  auto& device = loc::DevicePosition::Shared();
  device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
  LocationProvider provider;
  const auto coordinate = provider.GetCoordinate();
  EXPECT_EQ(coordinate, Settings::FallbackCoordinate());
  EXPECT_EQ(provider.Counter, 0);
  EXPECT_FALSE(provider.Manager->isUpdatingLocation());
  EXPECT_EQ(device.updatingManagers(), 0);
  // The whole list in order: one start and its stop, with no second try.
  EXPECT_EQ(device.requests(),
            (std::vector<std::string>{"startUpdatingLocation", "stopUpdatingLocation"}));
}

TEST_F(LocationProviderTest, AFixIsReadAtOnceWithoutStartingUpdates) {
  auto& device = loc::DevicePosition::Shared();
  device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedAlways);
  device.setFix(CLLocationCoordinate2D{42.03, -93.62});
  LocationProvider provider;
  EXPECT_EQ(provider.GetCoordinate(), (CLLocationCoordinate2D{42.03, -93.62}));
  EXPECT_EQ(device.requests(), std::vector<std::string>{});
}

TEST_F(LocationProviderTest, AFixTheUserDidNotAllowIsNotRead) {
  auto& device = loc::DevicePosition::Shared();
  device.setFix(CLLocationCoordinate2D{42.03, -93.62});
  // The fix stays set, so the denied status alone must keep it from being read.
  device.setAuthorizationStatus(kCLAuthorizationStatusDenied);
  EXPECT_EQ(LocationProvider().GetCoordinate(), Settings::FallbackCoordinate());
}

}  // namespace
