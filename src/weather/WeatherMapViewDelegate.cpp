/*
 * Answers the weather map's delegate calls. A region change replaces the radar box, the circle and
 * the centre annotation; the view handed out for that new annotation downloads a zoomed radar
 * picture when the map is close enough in. Selecting a pin recentres the map and moves one shared
 * callout onto it. The screen is held weakly and locked in each call that needs it, so its absence
 * is allowed for.
 */
#include "weather/WeatherMapViewDelegate.h"

#include "map/MKMapView.h"
#include "pins/Callout.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationAnnotationView.h"
#include "pins/LocationProvider.h"
#include "pins/MapSupport.h"
#include "settings/Settings.h"
#include "system/Culture.h"
#include "ui/UIImage.h"
#include "weather/OverlayAnnotation.h"
#include "weather/WeatherAnnotationView.h"
#include "weather/WeatherCallout.h"
#include "weather/WeatherDataService.h"

// The plain callout is current only until the first pin's view is asked for; from then on
// viewForAnnotation makes it the conditions callout.
WeatherMapViewDelegate::WeatherMapViewDelegate()
    : CurrentCallout(std::make_shared<::Callout>()),
      ConditionsCallout(std::make_shared<WeatherCallout>()) {}

void WeatherMapViewDelegate::regionDidChangeAnimated(MKMapView& m, bool /*animated*/) {
  // The capped region arrives later, in another call; the overlays are renewed now all the same.
  map_support::CapSpan(m, MaximumSpan);

  auto s = Screen.lock();
  if (!s) return;
  // This method makes both overlays together, so one test covers the circle too.
  if (s->RadarOverlay) {
    m.removeOverlay(s->RadarOverlay);
    m.removeOverlay(s->UserCircle);
  }
  s->RadarOverlay = std::make_shared<WeatherMapOverlay>();
  s->RadarOverlay->TopLeft = {RadarBox::North, RadarBox::West};
  s->RadarOverlay->BottomRight = {RadarBox::South, RadarBox::East};
  m.addOverlay(s->RadarOverlay);

  const CLLocationCoordinate2D position =
      s->Provider ? s->Provider->GetCoordinate() : WeatherMapController::ReferencePoint();
  s->UserCircle =
      MKCircle::circleWithCenterCoordinate(position, WeatherMapController::CircleRadius);
  m.addOverlay(s->UserCircle);

  // A new object for each region makes the map ask for a view again, and its identity lets a
  // finished download tell whether its view still shows the same centre.
  if (s->CenterAnnotation) m.removeAnnotation(s->CenterAnnotation);
  s->CenterAnnotation = std::make_shared<OverlayAnnotation>(m.centerCoordinate());
  m.addAnnotations(std::vector<std::shared_ptr<OverlayAnnotation>>{s->CenterAnnotation});
}

std::shared_ptr<MKAnnotationView> WeatherMapViewDelegate::viewForAnnotation(
    MKMapView& m, const std::shared_ptr<MKAnnotation>& annotation) {
  // With nullptr the map draws its own mark for the person's position.
  if (std::dynamic_pointer_cast<MKUserLocation>(annotation)) return nullptr;

  if (auto pin = std::dynamic_pointer_cast<LocationAnnotation>(annotation)) {
    auto v = std::dynamic_pointer_cast<WeatherAnnotationView>(
        m.dequeueReusableAnnotationViewWithIdentifier(LocationAnnotationView::PinReuseIdentifier));
    CurrentCallout = ConditionsCallout;
    // The callout is shared, so this holds the pin last asked about; didSelectAnnotationView sets
    // the selected pin's record before showing it.
    ConditionsCallout->Location = pin->Location;
    if (!v) {
      v = std::make_shared<WeatherAnnotationView>(pin, LocationAnnotationView::PinReuseIdentifier);
      v->Screen = Screen;
    }
    return v;
  }

  if (std::dynamic_pointer_cast<OverlayAnnotation>(annotation)) {
    auto v = std::dynamic_pointer_cast<OverlayAnnotationView>(
        m.dequeueReusableAnnotationViewWithIdentifier(OverlayReuseIdentifier));
    if (!v) v = std::make_shared<OverlayAnnotationView>(annotation, OverlayReuseIdentifier);
    const MKCoordinateSpan s = m.region().span;
    // Spans of exactly 10, or spans that do not compare, ask for no zoomed picture.
    if (s.latitudeDelta < ZoomedSpan && s.longitudeDelta < ZoomedSpan) {
      // The address takes south, north, west, east, then half the frame's size. A centre latitude
      // of 40 with a span of 4 gives 38 and 42; a 400 by 600 frame asks for 200 by 300. Invariant
      // formatting keeps the decimal point whatever the locale.
      const CLLocationCoordinate2D c = m.centerCoordinate();
      const double W = m.frame().size.width;
      const double H = m.frame().size.height;
      auto number = [](double value) { return sys::Culture::InvariantFormatDouble(value); };
      const std::string address = Settings::FillAddress(
          Settings::RadarAddressFormat(),
          {number(c.latitude - s.latitudeDelta / 2), number(c.latitude + s.latitudeDelta / 2),
           number(c.longitude - s.longitudeDelta / 2), number(c.longitude + s.longitudeDelta / 2),
           number(W / 2), number(H / 2)});
      // Only the latest centre's picture is wanted, so an earlier download is cancelled first.
      fdn::BackgroundRequest::CancelAndReset(ZoomedRequest);
      ZoomedRequest = fdn::BackgroundRequest::Start<std::shared_ptr<UIImage>>(
          [address](const std::shared_ptr<const fdn::CancelToken>& cancel) {
            return WeatherDataService::DownloadPicture(address, WeatherDataService::RadarByteLimit,
                                                       cancel)
                .Image;
          },
          [weak = std::weak_ptr<OverlayAnnotationView>(v), annotation, W,
           H](fdn::RequestOutcome<std::shared_ptr<UIImage>> outcome) {
            auto view = weak.lock();
            // A view handed to another centre since shows that one's picture.
            if (!view || view->annotation() != annotation || !outcome.Value || !*outcome.Value)
              return;
            view->Image = *outcome.Value;
            // The map has placed the view on its centre already: the new size keeps it there.
            const CGPoint centre = view->center();
            // For a 400 by 600 map this is {-220, -300, 420, 600}. Setting the frame also moves
            // the centre, hence the saved one is put back.
            view->setFrame({-W / 2 - 20, -H / 2, W + 20, H});
            view->setCenter(centre);
            view->setNeedsDisplay();
          });
    }
    return v;
  }
  return nullptr;
}

std::shared_ptr<MKOverlayView> WeatherMapViewDelegate::viewForOverlay(
    MKMapView& m, const std::shared_ptr<MKOverlay>& /*overlay*/) {
  // The radar overlay and the circle alike get a radar view.
  auto v = std::make_shared<WeatherMapController::WeatherMapOverlayView>(&m);
  OverlayView = v;
  if (auto s = Screen.lock()) v->Image = s->RadarImage;
  // The span is fixed here, and drawing compares it with SpanThreshold: 12 degrees draws, 10 or 8
  // does not. A region change adds new overlays, whose views take the new span.
  v->LatitudeSpan = m.region().span.latitudeDelta;
  return v;
}

void WeatherMapViewDelegate::didSelectAnnotationView(
    MKMapView& m, const std::shared_ptr<MKAnnotationView>& view) {
  auto v = std::dynamic_pointer_cast<WeatherAnnotationView>(view);
  auto a = v ? std::dynamic_pointer_cast<LocationAnnotation>(v->annotation()) : nullptr;
  if (!a) return;
  auto c = CurrentCallout;
  c->setHidden(false);
  c->setFrame(Callout::StandardFrame);
  c->Location = a->Location;
  c->setClearsContextBeforeDrawing(true);

  auto s = Screen.lock();
  // Only the centre changes; the zoom stays as the person left it.
  if (a->Location) {
    MKCoordinateRegion region = m.region();
    region.center = a->Location->Coordinate;
    if (s) s->Region.center = region.center;
    m.setRegion(WeatherMapController::Settable(m, region), true);
  }

  // Deselecting clears OwnerView, so this runs when the callout still belongs to a pin, which must
  // let go before another takes it.
  if (auto owner = std::dynamic_pointer_cast<WeatherAnnotationView>(c->OwnerView.lock())) {
    owner->InsideCallout = false;
    owner->Callout = nullptr;
    owner->willRemoveSubview(c);
  }
  v->Callout = c;
  c->OwnerView = v;
  v->addSubview(c);
  c->UpdateLayout();
  c->setNeedsDisplay();
  // Comes after Location is set, since the conditions are those of the selected place.
  if (c == ConditionsCallout) ConditionsCallout->LoadConditions();
  // ForecastContext::ShowForecast shows nothing for a pin that is no longer the selected one.
  if (s) s->SelectedAnnotation = a;
}

void WeatherMapViewDelegate::didDeselectAnnotationView(
    MKMapView& /*m*/, const std::shared_ptr<MKAnnotationView>& view) {
  auto v = std::dynamic_pointer_cast<WeatherAnnotationView>(view);
  if (!v) return;
  v->Callout = nullptr;
  v->willRemoveSubview(CurrentCallout);
  // With no owner left, the next selection skips the detaching step.
  CurrentCallout->OwnerView.reset();
  // It stays a hidden subview of the pin until the next selection moves it.
  CurrentCallout->setHidden(true);
}

// Covers the zoomed picture and the callout's conditions; the screen holds its own radar and
// forecast requests.
void WeatherMapViewDelegate::CancelRequests() {
  fdn::BackgroundRequest::CancelAndReset(ZoomedRequest);
  ConditionsCallout->CancelConditions();
}
