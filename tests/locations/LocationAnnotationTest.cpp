/*
 * Checks how pins are made from stored locations and what they answer from their record. The
 * fixture's store is filled, read through GetStoreAnnotations, and the pins are compared by
 * identity, name and title.
 */
#include <gtest/gtest.h>

#include "LocationsTestSupport.h"
#include "data/LocationLoader.h"
#include "map/MKGeometry.h"
#include "pins/LocationAnnotation.h"

namespace {

using locations_test::LocationsTest;
using locations_test::Record;
using LocationAnnotationTest = LocationsTest;

const MKCoordinateRegion kRegion{{41.5, -93.6}, {4, 6}};

TEST_F(LocationAnnotationTest, StorePinsAreNewEachCallInStoreOrder) {
  EXPECT_TRUE(GetStoreAnnotations(*store_, kRegion).empty());

  auto boone = Record("Boone", 42.06, -93.88);
  boone.Address = "";
  Store({Record("Ames", 42.03, -93.62), boone});
  auto first = GetStoreAnnotations(*store_, kRegion);
  // Neither stored point lies in this region, yet both pins must come back: the region does not
  // filter the result.
  auto second = GetStoreAnnotations(*store_, {{0, 0}, {1, 1}});
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(*first[0]->Location->Name, "Ames");
  EXPECT_EQ(*first[1]->Location->Name, "Boone");
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NE(first[i], second[i]);
    EXPECT_NE(first[i]->Location, second[i]->Location);
  }
  EXPECT_EQ(first[0]->title(), "100 Elevator Rd") << "the address, not the name";
  EXPECT_EQ(first[1]->title(), "") << "an empty address gives the empty title";
}

TEST_F(LocationAnnotationTest, CoordinateFollowsTheRecord) {
  auto record = std::make_shared<LocationRecord>(Record("Ames", 42.03, -93.62));
  LocationAnnotation pin(record);
  EXPECT_EQ(pin.coordinate(), (CLLocationCoordinate2D{42.03, -93.62}));
  // Changed after the pin was made: a coordinate copied in the constructor would fail the next
  // check.
  record->Coordinate = {40.11, -88.24};
  EXPECT_EQ(pin.coordinate(), (CLLocationCoordinate2D{40.11, -88.24}));
}

}  // namespace
