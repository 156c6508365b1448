/*
 * Gives each test a data folder of its own and a known platform state around it, and takes both
 * down again in roughly the reverse order.
 */
#include "LocationsTestSupport.h"

#include <stdlib.h>

#include "foundation/Folders.h"
#include "ui/NSBundle.h"
#include "ui/UIDevice.h"

namespace locations_test {

namespace fs = std::filesystem;

LocationRecord Record(const std::string& name, double latitude, double longitude) {
  LocationRecord r;
  r.Field02 = "100";
  r.Field03 = "Grain";
  r.Name = name;
  r.Address = "100 Elevator Rd";
  r.City = "Ames";
  r.State = "IA";
  r.ZipCode = "50010";
  r.PhoneNumber = "515-555-0100";
  r.Category1 = true;
  r.Coordinate = {latitude, longitude};
  return r;
}

void LocationsTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "fieldapp-locations-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in place, so afterwards the string holds the real
  // path.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  // Set before the standard folders are made and the store is opened, so that both use the
  // temporary folder.
  setenv("XDG_DATA_HOME", root_.c_str(), 1);
  fdn::Folders::EnsureStandard();
  PlatformTest::SetUp();
  UIDevice::currentDevice().setSystemVersion("8.0");
  NSBundle::setMainBundlePath(FIELDAPP_TEST_BUNDLE);
  store_ = std::make_unique<LocationStore>(true);
}

void LocationsTest::TearDown() {
  // The store goes before the folder that holds its data.
  store_.reset();
  UIDevice::currentDevice().setSystemVersion("7.0");
  PlatformTest::TearDown();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void LocationsTest::Store(std::initializer_list<LocationRecord> records) {
  for (const auto& r : records) store_->Save(r);
}

}  // namespace locations_test
