/*
 * Checks the conversions between degrees and map points, and the test for a valid region, with
 * plain values and no map view. Points are compared with fixed numbers and then taken back to
 * degrees; rectangles likewise go there and back, so an error in either direction shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "map/MKGeometry.h"

namespace {

TEST(MapGeometryTest, MapPointsOfKnownCoordinates) {
  struct Case {
    CLLocationCoordinate2D coordinate;
    // x grows eastward from longitude -180, so -90 gives 90/360 of 268435456 = 67108864. y grows
    // southward, so the northern edge is 0.
    double x, y;
  } cases[] = {
      {{0, 0}, 134217728, 134217728},  // the middle of the world
      {{MKMaxMercatorLatitude, -180}, 0, 0},
      {{-MKMaxMercatorLatitude, 180}, 268435456, 268435456},
      {{89.9, 0}, 134217728, 0},  // beyond the Mercator edge: pressed onto it
      // Worked separately from the spherical Mercator formulas.
      {{45, -90}, 67108864, 96562954.3189},
      {{41.5868, -93.625}, 64405868.0889, 100061072.6999},
  };
  for (const auto& c : cases) {
    MKMapPoint p = MKMapPointForCoordinate(c.coordinate);
    // The expected values carry four decimals, so the tolerance must stay above their rounding.
    EXPECT_NEAR(p.x, c.x, 1e-3) << c.coordinate.latitude << " " << c.coordinate.longitude;
    EXPECT_NEAR(p.y, c.y, 1e-3) << c.coordinate.latitude << " " << c.coordinate.longitude;
  }
  CLLocationCoordinate2D back =
      MKCoordinateForMapPoint(MKMapPointForCoordinate({41.5868, -93.625}));
  EXPECT_NEAR(back.latitude, 41.5868, 1e-9);
  EXPECT_NEAR(back.longitude, -93.625, 1e-9);
}

TEST(MapGeometryTest, RegionsAndMapRectangles) {
  MKCoordinateRegion region{{0, 0}, {20, 90}};
  MKMapRect r = MKMapRectForCoordinateRegion(region);
  // The west edge is at 0 - 90/2 = -45 degrees, which is 135 degrees from -180.
  EXPECT_DOUBLE_EQ(r.origin.x, MKMapWorldSide * 135 / 360);
  EXPECT_DOUBLE_EQ(r.size.width, MKMapWorldSide / 4);
  EXPECT_NEAR(MKMapRectGetMidY(r), MKMapWorldSide / 2, 1e-6);
  MKCoordinateRegion back = MKCoordinateRegionForMapRect(r);
  EXPECT_NEAR(back.span.latitudeDelta, 20, 1e-9);
  EXPECT_NEAR(back.span.longitudeDelta, 90, 1e-9);

  // A metre is one map point per 0.149 m at the equator, twice as many at 60 degrees.
  EXPECT_NEAR(MKMapPointsPerMeterAtLatitude(0), MKMapWorldSide / 40075016.685578488, 1e-12);
  // Mercator stretches lengths by 1/cos(latitude), and cos 60° is 0.5.
  EXPECT_NEAR(MKMapPointsPerMeterAtLatitude(60), 2 * MKMapPointsPerMeterAtLatitude(0), 1e-9);
}

TEST(MapGeometryTest, ValidRegions) {
  // NaN makes every ordered comparison false, so a check that only looks for values beyond a limit
  // would accept it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    MKCoordinateRegion region;
    // The limits themselves are valid, and so is a zero span.
    bool valid;
  } cases[] = {
      {{{41, -93}, {1, 5.6}}, true}, {{{0, 0}, {180, 360}}, true},  {{{90, 180}, {0, 0}}, true},
      {{{0, 0}, {180.1, 1}}, false}, {{{0, 0}, {1, 360.1}}, false}, {{{0, 0}, {-1, 1}}, false},
      {{{90.5, 0}, {1, 1}}, false},  {{{0, -181}, {1, 1}}, false},  {{{nan, 0}, {1, 1}}, false},
      {{{0, 0}, {1, nan}}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MKCoordinateRegionIsValid(c.region), c.valid)
        << c.region.center.latitude << " " << c.region.center.longitude << " "
        << c.region.span.latitudeDelta << " " << c.region.span.longitudeDelta;
}

}  // namespace
