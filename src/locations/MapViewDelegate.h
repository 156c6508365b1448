#pragma once

#include <memory>
#include <string>

#include "map/MKMapViewDelegate.h"

class Callout;
class LocationCallout;
class MapController;

// The locations map's delegate: caps the region's spans at 30 degrees, hands out the location
// pin views, and attaches its one location callout to the selected pin (centring the map on it
// while the screen's CenterOnSelect is set) and hides it on deselection. Owned by the map; refers
// to the screen without owning it. Main thread.
class MapViewDelegate : public MKMapViewDelegate {
 public:
  static constexpr double MaximumSpan = 30;

  MapViewDelegate();
  ~MapViewDelegate() override;

  void regionDidChangeAnimated(MKMapView& mapView, bool animated) override;  // RegionChanged
  std::shared_ptr<MKOverlayView> viewForOverlay(
      MKMapView& mapView, const std::shared_ptr<MKOverlay>& overlay) override;  // GetViewForOverlay
  std::shared_ptr<MKAnnotationView> viewForAnnotation(
      MKMapView& mapView,
      const std::shared_ptr<MKAnnotation>& annotation) override;  // GetViewForAnnotation
  void didSelectAnnotationView(
      MKMapView& mapView,
      const std::shared_ptr<MKAnnotationView>& view) override;  // DidSelectAnnotationView
  void didDeselectAnnotationView(
      MKMapView& mapView,
      const std::shared_ptr<MKAnnotationView>& view) override;  // DidDeselectAnnotationView

  std::shared_ptr<Callout> CurrentCallout;
  std::shared_ptr<LocationCallout> AddressCallout;
  std::string Mode;
  std::weak_ptr<MapController> Screen;
};
