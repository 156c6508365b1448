/*
 * Converts between degrees and map points on the Web Mercator square. Longitude maps linearly to
 * x, while latitude goes through a logarithm to y and back through its inverse; the region and
 * rectangle conversions apply this to corners. Latitudes are clamped on the way in, longitudes are
 * not.
 */
#include "map/MKGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Earth's equatorial circumference in metres: the world's width at the equator.
constexpr double kEquatorMetres = 40075016.685578488;

double MercatorY(double latitude) {
  double lat = std::clamp(latitude, -MKMaxMercatorLatitude, MKMaxMercatorLatitude);
  double phi = lat * std::numbers::pi / 180;
  // The equator gives half the side, 134217728; the clamp keeps the logarithm finite at the poles
  // and puts the northern limit at about 0.
  return (0.5 - std::log(std::tan(std::numbers::pi / 4 + phi / 2)) / (2 * std::numbers::pi)) *
         MKMapWorldSide;
}

double LatitudeForY(double y) {
  double n = std::numbers::pi * (1 - 2 * y / MKMapWorldSide);
  return std::atan(std::sinh(n)) * 180 / std::numbers::pi;
}

}  // namespace

bool MKMapRectIntersectsRect(const MKMapRect& a, const MKMapRect& b) {
  // The comparisons are strict: rectangles that only share an edge do not intersect, and a NaN
  // yields false.
  return MKMapRectGetMinX(a) < MKMapRectGetMaxX(b) && MKMapRectGetMinX(b) < MKMapRectGetMaxX(a) &&
         MKMapRectGetMinY(a) < MKMapRectGetMaxY(b) && MKMapRectGetMinY(b) < MKMapRectGetMaxY(a);
}

bool MKMapRectContainsPoint(const MKMapRect& r, MKMapPoint p) {
  // The minimum edges belong to the rectangle and the maximum edges do not, so a point on the
  // border of two neighbours lies in just one.
  return p.x >= MKMapRectGetMinX(r) && p.x < MKMapRectGetMaxX(r) && p.y >= MKMapRectGetMinY(r) &&
         p.y < MKMapRectGetMaxY(r);
}

MKMapPoint MKMapPointForCoordinate(CLLocationCoordinate2D c) {
  return {(c.longitude + 180) / 360 * MKMapWorldSide, MercatorY(c.latitude)};
}

CLLocationCoordinate2D MKCoordinateForMapPoint(MKMapPoint p) {
  return {LatitudeForY(p.y), p.x / MKMapWorldSide * 360 - 180};
}

double MKMapPointsPerMeterAtLatitude(double latitude) {
  double lat = std::clamp(latitude, -MKMaxMercatorLatitude, MKMaxMercatorLatitude);
  return MKMapWorldSide / (kEquatorMetres * std::cos(lat * std::numbers::pi / 180));
}

double MKMetersPerMapPointAtLatitude(double latitude) {
  return 1 / MKMapPointsPerMeterAtLatitude(latitude);
}

MKMapRect MKMapRectForCoordinateRegion(const MKCoordinateRegion& region) {
  MKMapPoint nw =
      MKMapPointForCoordinate({region.center.latitude + region.span.latitudeDelta / 2,
                               region.center.longitude - region.span.longitudeDelta / 2});
  MKMapPoint se =
      MKMapPointForCoordinate({region.center.latitude - region.span.latitudeDelta / 2,
                               region.center.longitude + region.span.longitudeDelta / 2});
  return {nw, {se.x - nw.x, se.y - nw.y}};
}

MKCoordinateRegion MKCoordinateRegionForMapRect(const MKMapRect& rect) {
  CLLocationCoordinate2D nw = MKCoordinateForMapPoint(rect.origin);
  CLLocationCoordinate2D se =
      MKCoordinateForMapPoint({MKMapRectGetMaxX(rect), MKMapRectGetMaxY(rect)});
  // The centre is the middle in map points, not in degrees: edges at 0 and 60 degrees north give
  // about 35.26, not 30.
  CLLocationCoordinate2D mid =
      MKCoordinateForMapPoint({MKMapRectGetMidX(rect), MKMapRectGetMidY(rect)});
  return {mid, {nw.latitude - se.latitude, se.longitude - nw.longitude}};
}

bool MKCoordinateRegionIsValid(const MKCoordinateRegion& r) {
  auto within = [](double v, double low, double high) {
    return v >= low && v <= high;
  };  // NaN fails
  // The edges are not checked: centre 80 with span 40 passes although its north edge is at 100,
  // which MercatorY then presses onto the limit.
  return within(r.center.latitude, -90, 90) && within(r.center.longitude, -180, 180) &&
         within(r.span.latitudeDelta, 0, 180) && within(r.span.longitudeDelta, 0, 360);
}
