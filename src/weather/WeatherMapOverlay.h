#pragma once

#include <memory>
#include <string>

#include "map/MKAnnotation.h"
#include "map/MKAnnotationView.h"

class CGContext;
class MKMapView;
class UIImage;

// The box the fixed radar picture covers, in degrees: the contiguous United States.
struct RadarBox {
  static constexpr double South = 21.6525380628;
  static constexpr double North = 50.406626367301044;
  static constexpr double West = -127.62037552387542;
  static constexpr double East = -66.5179378768;
};

// The radar overlay: a box of the map between two corners, set by its maker. Main thread.
class WeatherMapOverlay : public MKOverlay {
 public:
  WeatherMapOverlay() = default;

  // boundingMapRect: from the north-west to the south-east corner.
  MKMapRect boundingMapRect() const override;
  // The centre of the box.
  CLLocationCoordinate2D coordinate() const override;

  CLLocationCoordinate2D TopLeft;
  CLLocationCoordinate2D BottomRight;
};

// Draws the fixed radar picture over the map, at 70 % opacity, when it was handed out while the
// map showed more than SpanThreshold degrees of latitude (closer in, the zoomed picture of the
// centre annotation takes over). Keeps the picture and the span of that moment. The map calls
// drawMapRect on a drawing thread; the drawing itself is handed to the main thread, which also
// owns the members.
class WeatherMapOverlayView : public MKOverlayView {
 public:
  // One drawing request, carried to the main thread.
  struct DrawContext {
    std::shared_ptr<WeatherMapOverlayView> View;
    CGContext* Context = nullptr;
    MKMapRect MapRect;
    void Draw() const;
  };

  // The picture's box is the radar box moved by these (single-precision) degrees, and drawn a
  // further eighth of its width to the west: where the radar pictures line up with the map.
  static constexpr double LatitudeShift = static_cast<double>(0.55f);
  static constexpr double LongitudeShift = static_cast<double>(7.55f);
  static constexpr double Alpha = static_cast<double>(0.7f);

  // The map view is not used: the view is made plain, for whichever overlay it is handed.
  explicit WeatherMapOverlayView(MKMapView* mapView = nullptr);

  // drawMapRect:zoomScale:inContext:, on a drawing thread.
  void drawMapRect(const MKMapRect& mapRect, MKZoomScale zoomScale, CGContext* context) override;
  // Main thread: the picture over the shifted radar box; the map rectangle and zoom scale do
  // not matter.
  void DrawRadarImage(const std::shared_ptr<UIImage>& image, const MKMapRect& mapRect,
                      MKZoomScale zoomScale, CGContext* context) const;

  std::shared_ptr<UIImage> Image;
  double LatitudeSpan = 0;
  double SpanThreshold = 10.0;
};
