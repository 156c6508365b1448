/*
 * Sets up and runs the map picker. Initialize wires the delegate and the save button, so the
 * outlets must be connected before it; each appearance then starts the location manager and frames
 * the map, and disappearing stops it. Saving hands the map's centre to the calculator screen
 * through the shell.
 */
#include "agronomy/GDUMapController.h"

#include "agronomy/GDDController.h"
#include "location/CLLocation.h"
#include "map/MKMapView.h"
#include "pins/LocationUpdates.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "ui/UIButton.h"
#include "ui/UIStoryboard.h"

void GDUMapController::Register() {
  using C = GDUMapController;
  ui::RegisterViewController<C>(ClassName, {ui::Outlet("MapView", &C::MapView),
                                            ui::Outlet("SaveLocationBtn", &C::SaveLocationBtn)});
}

void GDUMapController::Initialize(SplitViewController* shell) {
  Shell = shell;
  if (MapView) MapView->setDelegate(std::make_shared<GDUMapMapViewDelegate>(this));
  // The controller keeps the button and the button its handler, so a strong capture would form a
  // cycle.
  std::weak_ptr<GDUMapController> weak =
      std::static_pointer_cast<GDUMapController>(shared_from_this());
  if (SaveLocationBtn)
    SaveLocationBtn->addTarget(
        [weak] {
          if (auto self = weak.lock()) self->SaveLocation();
        },
        UIControlEventTouchUpInside);
}

void GDUMapController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  const CLLocation fallback(Settings::FallbackCoordinate());

  std::weak_ptr<GDUMapController> weak =
      std::static_pointer_cast<GDUMapController>(shared_from_this());
  const auto manager = locationManager_.Start(
      [weak](CLLocationManager& sender, const CLAuthorizationChangedEventArgs& args) {
        if (auto self = weak.lock()) self->OnAuthorizationChanged(sender, args);
      });
  if (MapView) MapView->setShowsUserLocation(true);

  // With no position yet the fallback is the centre, and one arriving later does not move the map.
  // Around latitude 40 the span asks for 30 to 50.
  const auto device = manager->location();
  const CLLocationCoordinate2D centre = device ? device->coordinate() : fallback.coordinate();
  Region =
      MKCoordinateRegionMake(centre, MKCoordinateSpanMake(RegionSpanDegrees, RegionSpanDegrees));
  if (MapView) MapView->setRegion(Region, true);
}

void GDUMapController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  locationManager_.Stop();
}

void GDUMapController::OnAuthorizationChanged(CLLocationManager& /*sender*/,
                                              const CLAuthorizationChangedEventArgs& args) {
  if (!MapView) return;
  // Other statuses hide the user's dot again, which viewWillAppear turned on before the answer.
  MapView->setShowsUserLocation(args.Status == kCLAuthorizationStatusAuthorizedAlways ||
                                args.Status == kCLAuthorizationStatusAuthorizedWhenInUse);
}

void GDUMapController::SaveLocation() {
  if (!Shell || !MapView) return;
  // Set before the pop, so the position is in place when the calculator returns.
  if (auto gdd = Shell->Screen<GDDController>(SplitViewController::ScreenIndex::Gdd))
    gdd->GddLocation = std::make_shared<CLLocation>(MapView->centerCoordinate());
  Shell->PopScreen(true);
}

void GDUMapController::ReleaseOutlets() {
  MapView.reset();
  SaveLocationBtn.reset();
}

// Nothing to track, as SaveLocation reads the centre when touched.
void GDUMapMapViewDelegate::regionDidChangeAnimated(MKMapView& /*mapView*/, bool /*animated*/) {}
