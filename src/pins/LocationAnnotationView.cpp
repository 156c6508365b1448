/*
 * Draws a location's pin and sorts out the touches on it and on the callout it carries. The hit
 * test and the end of a touch both shift the point into the callout's own coordinates, then
 * compare it with rectangles the callout has already computed. Those rectangles and FrameRect must
 * therefore be up to date before a touch arrives.
 */
#include "pins/LocationAnnotationView.h"

#include "data/LocationRecord.h"
#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "pins/Callout.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationProvider.h"
#include "pins/detail/LocationUrls.h"
#include "ui/NSBundle.h"
#include "ui/UIColor.h"
#include "ui/UIGraphics.h"
#include "ui/UIImage.h"

namespace {

// Gives null for a null annotation or one of another type.
std::shared_ptr<LocationRecord> RecordOf(const std::shared_ptr<MKAnnotation>& annotation) {
  auto pin = std::dynamic_pointer_cast<LocationAnnotation>(annotation);
  return pin ? pin->Location : nullptr;
}

// Every pin draws the same picture of the bundle: read and decoded once, not once a pin
// (thousands at start). Main thread.
std::shared_ptr<UIImage> PinImage() {
  static std::string bundle;
  static std::shared_ptr<UIImage> image;
  const std::string current = NSBundle::mainBundle()->bundlePath();
  // The path is part of the key, so a changed bundle loads its own picture. A failed load leaves
  // the image null and is tried again at the next draw.
  if (!image || bundle != current) {
    image = UIImage::imageWithContentsOfFile(LocationAnnotationView::PinImageFile);
    bundle = current;
  }
  return image;
}

}  // namespace

LocationAnnotationView::LocationAnnotationView(std::shared_ptr<MKAnnotation> annotation,
                                               std::string reuseIdentifier)
    : MKAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
  CGRect f = frame();
  f.size = {PinSize, PinSize};
  setFrame(f);
  setCanShowCallout(false);
  // Read through the base class because the parameter has been moved from.
  Location = RecordOf(this->annotation());
  setBackgroundColor(UIColor::clearColor());
  // The view's centre goes 10 right of and 10 below the annotation's point, so the 20 x 20 pin has
  // its top left corner on that point.
  setCenterOffset({10, 10});
}

void LocationAnnotationView::setAnnotation(std::shared_ptr<MKAnnotation> annotation) {
  MKAnnotationView::setAnnotation(std::move(annotation));
  // A view given another annotation must draw again, since drawRect paints nothing for one that is
  // not a LocationAnnotation.
  setNeedsDisplay();
}

void LocationAnnotationView::drawRect(const CGRect& /*rect*/) {
  if (!std::dynamic_pointer_cast<LocationAnnotation>(annotation())) return;
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  DrawPin(*context);
}

void LocationAnnotationView::DrawPin(CGContext& context) {
  if (auto image = PinImage()) {
    image->drawInRect(CGRectMake(0, 0, PinSize, PinSize));
    return;
  }
  DrawMissingImage(context);
}

void LocationAnnotationView::DrawMissingImage(CGContext& context) {
  auto square = CGPathCreateMutable();
  square->MoveToPoint(0, 0);
  square->AddLineToPoint(PinSize, 0);
  square->AddLineToPoint(PinSize, PinSize);
  square->AddLineToPoint(0, PinSize);
  context.AddPath(*square);
  context.SetFillColor(UIColor::redColor().CGColor());
  context.SetStrokeColor(UIColor::redColor().CGColor());
  context.DrawPath(CGPathDrawingMode::FillStroke);
}

CGRect LocationAnnotationView::selectedContentRect() const {
  return Callout::ContentRectOf(*this, Callout.get());
}

bool LocationAnnotationView::pointInside(CGPoint point, UIEvent* /*event*/) {
  if (!Callout) return false;
  // With FrameRect at (-190, -190), the point (10, -40) above the pin becomes (200, 150) in the
  // callout.
  const CGPoint q{point.x - Callout->FrameRect.X(), point.y - Callout->FrameRect.Y()};
  InsideCallout = Callout->BubbleRect.Contains(q);
  return InsideCallout || bounds().Contains(point);
}

bool LocationAnnotationView::touchEnded(CGPoint point) {
  if (!Callout || !Location) return false;
  const CGPoint q{point.x - Callout->FrameRect.X(), point.y - Callout->FrameRect.Y()};
  if (Callout->DirectionsArea.Contains(q)) {
    // Asked only when directions are wanted; without a fix they start from the fallback
    // coordinate.
    LocationProvider provider;
    location_urls::OpenDirections(*Location, provider.GetCoordinate());
  }
  if (Callout->PhoneArea.Contains(q)) location_urls::OpenTelephone(Location->PhoneNumber);
  // The map still sees the touch: it keeps this pin selected.
  return false;
}
