#include "weather/WeatherMapOverlay.h"

#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "ui/UIImage.h"

MKMapRect WeatherMapOverlay::boundingMapRect() const {
  const MKMapPoint p = MKMapPointForCoordinate(TopLeft);
  const MKMapPoint q = MKMapPointForCoordinate(BottomRight);
  return MKMapRectMake(p.x, p.y, q.x - p.x, q.y - p.y);
}

CLLocationCoordinate2D WeatherMapOverlay::coordinate() const {
  return {(TopLeft.latitude + BottomRight.latitude) / 2,
          (TopLeft.longitude + BottomRight.longitude) / 2};
}

WeatherMapOverlayView::WeatherMapOverlayView(MKMapView* /*mapView*/) {}

void WeatherMapOverlayView::drawMapRect(const MKMapRect& mapRect, MKZoomScale /*zoomScale*/,
                                        CGContext* context) {
  const DrawContext request{std::static_pointer_cast<WeatherMapOverlayView>(shared_from_this()),
                            context, mapRect};
  // The drawing thread waits, so the context stays valid while the main thread draws into it.
  performOnMainThread([request] { request.Draw(); }, true);
}

void WeatherMapOverlayView::DrawContext::Draw() const {
  // A span that does not compare (NaN) draws nothing either.
  if (!(View->LatitudeSpan > View->SpanThreshold)) return;
  View->DrawRadarImage(View->Image, MapRect, 0, Context);
}

void WeatherMapOverlayView::DrawRadarImage(const std::shared_ptr<UIImage>& image,
                                           const MKMapRect& /*mapRect*/, MKZoomScale /*zoomScale*/,
                                           CGContext* context) const {
  if (!image || !image->CGImage() || !context) return;
  context->SaveState();
  if (LatitudeSpan > SpanThreshold) {
    context->SetAlpha(Alpha);
    const MKMapPoint p =
        MKMapPointForCoordinate({RadarBox::North + LatitudeShift, RadarBox::West + LongitudeShift});
    const MKMapPoint q =
        MKMapPointForCoordinate({RadarBox::South + LatitudeShift, RadarBox::East + LongitudeShift});
    const CGRect r = rectForMapRect(MKMapRectMake(p.x, p.y, q.x - p.x, q.y - p.y));
    // The picture's rows run top down; the flip puts its first row at the top.
    context->ScaleCTM(1, -1);
    context->TranslateCTM(-r.size.width / 8, -r.size.height);
    context->DrawImage(r, *image->CGImage());
  }
  context->RestoreState();
}
