#pragma once

#include <memory>
#include <string>

#include "foundation/BackgroundRequest.h"
#include "map/MKMapViewDelegate.h"
#include "weather/WeatherMapController.h"

class Callout;
class WeatherCallout;

// The weather map's delegate. On every region change it caps both spans at 30 degrees and renews
// the radar overlay, the circle around the device position and the centre annotation; it hands
// every overlay a radar view, every location pin a WeatherAnnotationView, and the centre
// annotation a view with the zoomed radar picture of the visible region while both spans are
// below 10 degrees (downloaded in the background; a newer region cancels the older download);
// selecting a pin attaches the weather callout, asks for its conditions and centres the map on
// it. Owned by the map; refers to its screen weakly. Main thread.
class WeatherMapViewDelegate : public MKMapViewDelegate {
 public:
  static constexpr const char* OverlayReuseIdentifier = "RadarCentre";
  static constexpr double MaximumSpan = 30;
  // Closer in than this (both spans), the centre annotation carries the zoomed picture.
  static constexpr double ZoomedSpan = 10;

  WeatherMapViewDelegate();

  void regionDidChangeAnimated(MKMapView& mapView, bool animated) override;  // RegionChanged
  std::shared_ptr<MKOverlayView> viewForOverlay(
      MKMapView& mapView, const std::shared_ptr<MKOverlay>& overlay) override;  // GetViewForOverlay
  std::shared_ptr<MKAnnotationView> viewForAnnotation(
      MKMapView& mapView,
      const std::shared_ptr<MKAnnotation>& annotation) override;  // GetViewForAnnotation
  void didSelectAnnotationView(MKMapView& mapView,
                               const std::shared_ptr<MKAnnotationView>& view) override;
  void didDeselectAnnotationView(MKMapView& mapView,
                                 const std::shared_ptr<MKAnnotationView>& view) override;

  // Cancels the zoomed picture's and the callout's downloads.
  void CancelRequests();

  std::weak_ptr<WeatherMapController> Screen;
  std::shared_ptr<::Callout> CurrentCallout;
  std::shared_ptr<WeatherCallout> ConditionsCallout;
  std::shared_ptr<WeatherMapController::WeatherMapOverlayView> OverlayView;
  std::shared_ptr<fdn::BackgroundRequest> ZoomedRequest;
};
