#pragma once

#include <memory>
#include <optional>
#include <string>

#include "map/MKGeometry.h"

// Something with a place on the map. App classes derive from it (or from MKPointAnnotation) and
// may compute their coordinate on every call; the map reads it anew whenever it lays out.
class MKAnnotation {
 public:
  virtual ~MKAnnotation() = default;
  virtual CLLocationCoordinate2D coordinate() const = 0;
  virtual std::optional<std::string> title() const { return std::nullopt; }
};

// An annotation with a settable coordinate and title.
class MKPointAnnotation : public MKAnnotation {
 public:
  MKPointAnnotation() = default;
  CLLocationCoordinate2D coordinate() const override { return coordinate_; }
  void setCoordinate(CLLocationCoordinate2D coordinate) { coordinate_ = coordinate; }
  std::optional<std::string> title() const override { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

 private:
  CLLocationCoordinate2D coordinate_;
  std::optional<std::string> title_;
};

// The device's position as an annotation; one per map, shown while the map shows the user's
// position. Its coordinate is the device position's fix while one can be read, else (0, 0).
class MKUserLocation : public MKAnnotation {
 public:
  CLLocationCoordinate2D coordinate() const override;
  std::optional<std::string> title() const override { return "Current Location"; }
  // Whether the device has a position the user allowed the app to read.
  bool isLocated() const;
};

// An area drawn over the map by an overlay view.
class MKOverlay : public MKAnnotation {
 public:
  virtual MKMapRect boundingMapRect() const = 0;
};

// A circle of a radius in metres around a centre. Made with circleWithCenterCoordinate:radius:,
// or plainly (a subclass's init) at (0, 0) with radius 0.
class MKCircle : public MKOverlay {
 public:
  MKCircle() = default;
  MKCircle(CLLocationCoordinate2D center, double radius) : center_(center), radius_(radius) {}
  static std::shared_ptr<MKCircle> circleWithCenterCoordinate(CLLocationCoordinate2D center,
                                                              double radius) {
    return std::make_shared<MKCircle>(center, radius);
  }

  CLLocationCoordinate2D coordinate() const override { return center_; }
  double radius() const { return radius_; }
  MKMapRect boundingMapRect() const override;

 private:
  CLLocationCoordinate2D center_;
  double radius_ = 0;
};
