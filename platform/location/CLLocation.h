#pragma once

#include "location/CLLocationCoordinate2D.h"

// A position the device reported or the app made. Immutable once made; any thread.
class CLLocation {
 public:
  // init: latitude 0, longitude 0.
  CLLocation() = default;
  // initWithLatitude:longitude:
  CLLocation(double latitude, double longitude) : coordinate_{latitude, longitude} {}
  explicit CLLocation(CLLocationCoordinate2D coordinate) : coordinate_(coordinate) {}

  CLLocationCoordinate2D coordinate() const { return coordinate_; }
  // The geodesic distance in metres on the WGS84 ellipsoid.
  double distanceFromLocation(const CLLocation& other) const;

 private:
  CLLocationCoordinate2D coordinate_;
};
