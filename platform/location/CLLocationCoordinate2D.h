#pragma once

// A geographic position: latitude then longitude, in degrees. A plain value; any thread.
struct CLLocationCoordinate2D {
  double latitude = 0;
  double longitude = 0;

  friend bool operator==(const CLLocationCoordinate2D&, const CLLocationCoordinate2D&) = default;
};

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(double latitude, double longitude) {
  return CLLocationCoordinate2D{latitude, longitude};
}
