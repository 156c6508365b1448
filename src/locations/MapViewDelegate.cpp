/*
 * Decides which view each map annotation gets and moves a callout view between the selected pins.
 * viewForAnnotation picks the callout from Mode and supplies the pin view; didSelectAnnotationView
 * then fills CurrentCallout and makes the pin its owner, and didDeselectAnnotationView undoes that
 * link. The callout refers back to its pin through a weak OwnerView, which lets a selection detach
 * the previous pin first.
 */
#include "locations/MapViewDelegate.h"

#include "data/LocationRecord.h"
#include "locations/LocationCallout.h"
#include "locations/LocationCategories.h"
#include "locations/MapController.h"
#include "map/MKMapView.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationAnnotationView.h"
#include "pins/MapSupport.h"

// CurrentCallout starts as a plain Callout, so selection and deselection have an object to work on
// before any pin view was requested. With Mode still at MapModeText, the first location pin swaps
// in AddressCallout.
MapViewDelegate::MapViewDelegate()
    : CurrentCallout(std::make_shared<Callout>()),
      AddressCallout(std::make_shared<LocationCallout>()),
      Mode(MapController::MapModeText) {}

MapViewDelegate::~MapViewDelegate() = default;

void MapViewDelegate::regionDidChangeAnimated(MKMapView& mapView, bool /*animated*/) {
  map_support::CapSpan(mapView, MaximumSpan);
}

std::shared_ptr<MKOverlayView> MapViewDelegate::viewForOverlay(
    MKMapView& /*mapView*/, const std::shared_ptr<MKOverlay>& /*overlay*/) {
  return nullptr;
}

std::shared_ptr<MKAnnotationView> MapViewDelegate::viewForAnnotation(
    MKMapView& mapView, const std::shared_ptr<MKAnnotation>& annotation) {
  // By MapKit's convention a null view leaves the user's own position to the map's default
  // drawing.
  if (std::dynamic_pointer_cast<MKUserLocation>(annotation)) return nullptr;
  auto pin = std::dynamic_pointer_cast<LocationAnnotation>(annotation);
  if (!pin) return nullptr;
  auto view = std::dynamic_pointer_cast<LocationAnnotationView>(
      mapView.dequeueReusableAnnotationViewWithIdentifier(
          LocationAnnotationView::PinReuseIdentifier));
  if (Mode == MapController::MapModeText || Mode == kLocationCategories[kGrainRow].RowText)
    CurrentCallout = AddressCallout;
  CurrentCallout->Location = pin->Location;
  if (!view) {
    view = std::make_shared<LocationAnnotationView>(annotation,
                                                    LocationAnnotationView::PinReuseIdentifier);
    view->Screen = Screen;
  }
  return view;
}

void MapViewDelegate::didSelectAnnotationView(MKMapView& mapView,
                                              const std::shared_ptr<MKAnnotationView>& view) {
  auto v = std::dynamic_pointer_cast<LocationAnnotationView>(view);
  if (!v) return;
  auto c = CurrentCallout;
  c->setHidden(false);
  c->setFrame(Callout::StandardFrame);
  auto a = std::dynamic_pointer_cast<LocationAnnotation>(v->annotation());
  c->setClearsContextBeforeDrawing(true);
  auto screen = Screen.lock();
  // Centring is optional: the screen is held weakly and may be gone, and the pin may carry no
  // location. Only the centre of the region changes, so the zoom is kept.
  if (a && a->Location && screen && screen->CenterOnSelect) {
    MKCoordinateRegion r = mapView.region();
    r.center = a->Location->Coordinate;
    // A stored position off the globe cannot be a centre; the map then stays where it is.
    if (MKCoordinateRegionIsValid(r)) mapView.setRegion(r, true);
  }
  // The callout can have one owner, so a pin that still holds it gives it up before the new one
  // takes it.
  if (auto owner = std::dynamic_pointer_cast<LocationAnnotationView>(c->OwnerView.lock())) {
    owner->InsideCallout = false;
    owner->Callout = nullptr;
    owner->willRemoveSubview(c);
  }
  // Replaces the location left by viewForAnnotation, which is that of the last pin given a view
  // and not necessarily the selected one.
  c->Location = a ? a->Location : nullptr;
  v->Location = c->Location;
  v->Callout = c;
  c->OwnerView = v;
  v->addSubview(c);
  c->UpdateLayout();
  c->setNeedsDisplay();
}

void MapViewDelegate::didDeselectAnnotationView(MKMapView& /*mapView*/,
                                                const std::shared_ptr<MKAnnotationView>& view) {
  auto v = std::dynamic_pointer_cast<LocationAnnotationView>(view);
  if (!v) return;
  v->Callout = nullptr;
  // The map deselects the old pin before it selects the next, so the next selection finds the
  // callout without an owner: the old pin's last hit test is forgotten here.
  v->InsideCallout = false;
  v->willRemoveSubview(CurrentCallout);
  // With no owner left, the next selection skips its detaching step.
  CurrentCallout->OwnerView.reset();
  CurrentCallout->setHidden(true);
}
