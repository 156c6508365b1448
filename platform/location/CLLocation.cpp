/*
 * Solves the inverse geodesic problem with GeographicLib, passing degrees as stored and receiving
 * the metres through the last argument.
 */
#include "location/CLLocation.h"

#include <GeographicLib/Geodesic.hpp>

double CLLocation::distanceFromLocation(const CLLocation& other) const {
  double metres = 0;
  GeographicLib::Geodesic::WGS84().Inverse(coordinate_.latitude, coordinate_.longitude,
                                           other.coordinate_.latitude, other.coordinate_.longitude,
                                           metres);
  return metres;
}
