#pragma once

#include <memory>
#include <string>

#include "map/MKAnnotationView.h"

class Callout;
class UIViewController;
struct LocationRecord;

// The 20 x 20 pin of a LocationAnnotation: the bundle's pin image, or a red square when that
// does not load. While selected it carries the map's callout as a subview and takes touches on
// the callout's bubble; a touch that ends on the address or city line opens directions from the
// user's position, one on the telephone line calls the location. Main thread.
class LocationAnnotationView : public MKAnnotationView {
 public:
  // The reuse identifier of location pins on both maps.
  static constexpr const char* PinReuseIdentifier = "LocationPin";
  // The pin image: the top bar's "pin" image as a bundle file, also the filter panel's default
  // row icon.
  static constexpr const char* PinImageFile = "images/pin.png";
  static constexpr double PinSize = 20;

  // A pin at the origin, on either map: the pin image at PinSize, or what stands in for it when
  // it does not load.
  static void DrawPin(CGContext& context);
  // What stands in for a picture that does not load: a red PinSize square at the origin, its
  // path left open (filled, then stroked).
  static void DrawMissingImage(CGContext& context);

  LocationAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier);

  // The pin and, while attached, the callout's bubble.
  CGRect selectedContentRect() const override;
  bool pointInside(CGPoint point, UIEvent* event) override;  // PointInside
  bool touchEnded(CGPoint point) override;
  void drawRect(const CGRect& rect) override;                             // Draw
  void setAnnotation(std::shared_ptr<MKAnnotation> annotation) override;  // set_Annotation

  // The callout attached while the pin is selected.
  std::shared_ptr<::Callout> Callout;
  // The screen that shows the pin.
  std::weak_ptr<UIViewController> Screen;
  std::shared_ptr<LocationRecord> Location;
  // Whether the last hit test fell inside the callout's bubble.
  bool InsideCallout = false;
};
