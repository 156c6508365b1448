#pragma once

#include "location/CLLocationCoordinate2D.h"

// MapKit's flat world: a Web Mercator square of 2^28 map points a side, origin at the top left
// (180 degrees west, 85.0511 degrees north), x growing east and y growing south. Latitudes
// beyond +-85.0511 are pressed onto the top and bottom edges. Plain values; any thread.

struct MKMapPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const MKMapPoint&, const MKMapPoint&) = default;
};

struct MKMapSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const MKMapSize&, const MKMapSize&) = default;
};

struct MKMapRect {
  MKMapPoint origin;
  MKMapSize size;
  friend bool operator==(const MKMapRect&, const MKMapRect&) = default;
};

struct MKCoordinateSpan {
  double latitudeDelta = 0;
  double longitudeDelta = 0;
  friend bool operator==(const MKCoordinateSpan&, const MKCoordinateSpan&) = default;
};

struct MKCoordinateRegion {
  CLLocationCoordinate2D center;
  MKCoordinateSpan span;
  friend bool operator==(const MKCoordinateRegion&, const MKCoordinateRegion&) = default;
};

// Screen points per map point.
using MKZoomScale = double;

inline constexpr double MKMapWorldSide = 268435456.0;  // 2^28
inline constexpr double MKMaxMercatorLatitude = 85.05112877980659;
inline constexpr MKMapSize MKMapSizeWorld{MKMapWorldSide, MKMapWorldSide};
inline constexpr MKMapRect MKMapRectWorld{{0, 0}, {MKMapWorldSide, MKMapWorldSide}};

inline MKMapPoint MKMapPointMake(double x, double y) {
  return {x, y};
}
inline MKMapSize MKMapSizeMake(double width, double height) {
  return {width, height};
}
inline MKMapRect MKMapRectMake(double x, double y, double width, double height) {
  return {{x, y}, {width, height}};
}
inline MKCoordinateSpan MKCoordinateSpanMake(double latitudeDelta, double longitudeDelta) {
  return {latitudeDelta, longitudeDelta};
}
inline MKCoordinateRegion MKCoordinateRegionMake(CLLocationCoordinate2D center,
                                                 MKCoordinateSpan span) {
  return {center, span};
}

inline double MKMapRectGetMinX(const MKMapRect& r) {
  return r.origin.x;
}
inline double MKMapRectGetMinY(const MKMapRect& r) {
  return r.origin.y;
}
inline double MKMapRectGetMaxX(const MKMapRect& r) {
  return r.origin.x + r.size.width;
}
inline double MKMapRectGetMaxY(const MKMapRect& r) {
  return r.origin.y + r.size.height;
}
inline double MKMapRectGetMidX(const MKMapRect& r) {
  return r.origin.x + r.size.width / 2;
}
inline double MKMapRectGetMidY(const MKMapRect& r) {
  return r.origin.y + r.size.height / 2;
}
inline double MKMapRectGetWidth(const MKMapRect& r) {
  return r.size.width;
}
inline double MKMapRectGetHeight(const MKMapRect& r) {
  return r.size.height;
}
bool MKMapRectIntersectsRect(const MKMapRect& a, const MKMapRect& b);
bool MKMapRectContainsPoint(const MKMapRect& r, MKMapPoint p);

MKMapPoint MKMapPointForCoordinate(CLLocationCoordinate2D coordinate);
CLLocationCoordinate2D MKCoordinateForMapPoint(MKMapPoint point);
// Map points per metre along the ground at a latitude (grows towards the poles).
double MKMapPointsPerMeterAtLatitude(double latitude);
double MKMetersPerMapPointAtLatitude(double latitude);
// The map rectangle from the region's north-west corner to its south-east corner.
MKMapRect MKMapRectForCoordinateRegion(const MKCoordinateRegion& region);
MKCoordinateRegion MKCoordinateRegionForMapRect(const MKMapRect& rect);
// What MKMapView::setRegion accepts: spans from 0 to 180 and 360 degrees, a centre on the
// globe, no NaN.
bool MKCoordinateRegionIsValid(const MKCoordinateRegion& region);
