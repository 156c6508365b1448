#pragma once

#include <memory>
#include <string>

#include "map/MKAnnotation.h"
#include "map/MKAnnotationView.h"

class UIImage;

// The annotation at the map's centre that carries the zoomed radar picture.
class OverlayAnnotation : public MKPointAnnotation {
 public:
  explicit OverlayAnnotation(CLLocationCoordinate2D position) : Position(position) {}

  CLLocationCoordinate2D coordinate() const override { return Position; }
  CLLocationCoordinate2D get_Position() const { return Position; }
  void set_Position(CLLocationCoordinate2D position) { Position = position; }

  CLLocationCoordinate2D Position;
};

// Draws the zoomed radar picture of the visible region over the map, behind the pins, at 50 %
// opacity, once: the picture is dropped after it has been drawn, so a later redraw shows nothing
// until the map delegate hands the view a new one. It takes no touches. Main thread.
class OverlayAnnotationView : public MKAnnotationView {
 public:
  static constexpr double Alpha = 0.5;

  OverlayAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier);

  void setAnnotation(std::shared_ptr<MKAnnotation> annotation) override;  // set_Annotation
  void drawRect(const CGRect& rect) override;                             // Draw

  std::shared_ptr<UIImage> Image;
};
