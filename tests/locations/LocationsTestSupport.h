#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PlatformTest.h"
#include "data/LocationRecord.h"
#include "data/LocationStore.h"

namespace locations_test {

// A location with the given name and coordinate and Category1 set; the other texts plain.
LocationRecord Record(const std::string& name, double latitude, double longitude);

// Each test gets a reset platform (virtual clock, a device without a fix), system version 8.0,
// the built bundle, and its own data folder with an empty location store.
class LocationsTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Saves the records in order.
  void Store(std::initializer_list<LocationRecord> records);

  std::filesystem::path root_;
  std::unique_ptr<LocationStore> store_;
};

}  // namespace locations_test
