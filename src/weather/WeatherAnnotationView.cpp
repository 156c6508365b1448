/*
 * Draws a location's pin on the weather map and decides which touches belong to the callout
 * attached to it. Hit testing and touch handling both first shift the point by the callout's
 * FrameRect origin, because BubbleRect and ForecastArea are measured from there. Without a callout
 * the view claims no point.
 */
#include "weather/WeatherAnnotationView.h"

#include "graphics/CGContext.h"
#include "pins/Callout.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationAnnotationView.h"
#include "ui/UIColor.h"
#include "ui/UIGraphics.h"
#include "weather/WeatherMapController.h"

WeatherAnnotationView::WeatherAnnotationView(std::shared_ptr<MKAnnotation> annotation,
                                             std::string reuseIdentifier)
    : MKAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
  setFrame({frame().origin, {LocationAnnotationView::PinSize, LocationAnnotationView::PinSize}});
  setCanShowCallout(false);
  setBackgroundColor(UIColor::clearColor());
  setCenterOffset({10, 10});
}

void WeatherAnnotationView::setAnnotation(std::shared_ptr<MKAnnotation> annotation) {
  MKAnnotationView::setAnnotation(std::move(annotation));
  setNeedsDisplay();
}

void WeatherAnnotationView::drawRect(const CGRect& /*rect*/) {
  if (!std::dynamic_pointer_cast<LocationAnnotation>(annotation())) return;
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  LocationAnnotationView::DrawPin(*context);
}

CGRect WeatherAnnotationView::selectedContentRect() const {
  return Callout::ContentRectOf(*this, Callout.get());
}

bool WeatherAnnotationView::pointInside(CGPoint point, UIEvent* /*event*/) {
  if (!Callout) return false;
  // With FrameRect at (-90, -120), a touch at (10, 10) on the view becomes (100, 130) in the
  // callout.
  const CGPoint q{point.x - Callout->FrameRect.X(), point.y - Callout->FrameRect.Y()};
  InsideCallout = Callout->BubbleRect.Contains(q);
  return InsideCallout || bounds().Contains(point);
}

bool WeatherAnnotationView::touchEnded(CGPoint point) {
  if (!Callout) return false;
  const CGPoint q{point.x - Callout->FrameRect.X(), point.y - Callout->FrameRect.Y()};
  // The screen is held weakly, so a touch that ends after the screen is gone toggles nothing.
  if (Callout->ForecastArea.Contains(q))
    if (auto screen = Screen.lock()) screen->ToggleForecast();
  // The map still sees the touch: it keeps this pin selected.
  return false;
}
