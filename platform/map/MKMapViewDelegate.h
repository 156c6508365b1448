#pragma once

#include <memory>

#include "map/MKAnnotation.h"

class MKMapView;
class MKAnnotationView;
class MKOverlayView;

// What a map tells its delegate and asks of it. Every call does nothing (or answers nil) until
// a subclass overrides it. Called on the main thread.
class MKMapViewDelegate {
 public:
  virtual ~MKMapViewDelegate() = default;
  // mapView:regionDidChangeAnimated:
  virtual void regionDidChangeAnimated(MKMapView& /*mapView*/, bool /*animated*/) {}
  // mapView:viewForAnnotation:
  virtual std::shared_ptr<MKAnnotationView> viewForAnnotation(
      MKMapView& /*mapView*/, const std::shared_ptr<MKAnnotation>& /*annotation*/) {
    return nullptr;
  }
  // mapView:viewForOverlay:
  virtual std::shared_ptr<MKOverlayView> viewForOverlay(
      MKMapView& /*mapView*/, const std::shared_ptr<MKOverlay>& /*overlay*/) {
    return nullptr;
  }
  // mapView:didSelectAnnotationView: / mapView:didDeselectAnnotationView:
  virtual void didSelectAnnotationView(MKMapView& /*mapView*/,
                                       const std::shared_ptr<MKAnnotationView>& /*view*/) {}
  virtual void didDeselectAnnotationView(MKMapView& /*mapView*/,
                                         const std::shared_ptr<MKAnnotationView>& /*view*/) {}
};
