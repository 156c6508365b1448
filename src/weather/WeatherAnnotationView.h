#pragma once

#include <memory>
#include <string>

#include "map/MKAnnotationView.h"

class CGContext;
class Callout;
class WeatherMapController;

// The 20 x 20 pin of a location on the weather map: the bundle's pin image, or a red square when
// that does not load. While selected it carries the weather callout and takes touches on its
// bubble; a touch that ends on the callout's forecast line toggles the forecast panel. Main
// thread.
class WeatherAnnotationView : public MKAnnotationView {
 public:
  WeatherAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier);

  // The pin and, while attached, the callout's bubble.
  CGRect selectedContentRect() const override;
  bool pointInside(CGPoint point, UIEvent* event) override;  // PointInside
  bool touchEnded(CGPoint point) override;
  void drawRect(const CGRect& rect) override;                             // Draw
  void setAnnotation(std::shared_ptr<MKAnnotation> annotation) override;  // set_Annotation

  std::shared_ptr<::Callout> Callout;
  std::weak_ptr<WeatherMapController> Screen;
  bool InsideCallout = false;
};
