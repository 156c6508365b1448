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

  StopLastManager();
  std::weak_ptr<GDUMapController> weak =
      std::static_pointer_cast<GDUMapController>(shared_from_this());
  auto [manager, handler] = StartLocationManager(
      [weak](CLLocationManager& sender, const CLAuthorizationChangedEventArgs& args) {
        if (auto self = weak.lock()) self->OnAuthorizationChanged(sender, args);
      });
  lastHandler_ = std::move(handler);
  if (MapView) MapView->setShowsUserLocation(true);
  lastManager_ = manager;

  const auto device = manager->location();
  const CLLocationCoordinate2D centre = device ? device->coordinate() : fallback.coordinate();
  Region =
      MKCoordinateRegionMake(centre, MKCoordinateSpanMake(RegionSpanDegrees, RegionSpanDegrees));
  if (MapView) MapView->setRegion(Region, true);
}

void GDUMapController::StopLastManager() {
  auto last = lastManager_.lock();
  if (!last) return;
  last->stopUpdatingLocation();
  last->stopUpdatingHeading();
  if (lastHandler_) last->AuthorizationChanged.Remove(lastHandler_);
  lastHandler_ = {};
  lastManager_.reset();
}

void GDUMapController::OnAuthorizationChanged(CLLocationManager& /*sender*/,
                                              const CLAuthorizationChangedEventArgs& args) {
  if (!MapView) return;
  MapView->setShowsUserLocation(args.Status == kCLAuthorizationStatusAuthorizedAlways ||
                                args.Status == kCLAuthorizationStatusAuthorizedWhenInUse);
}

void GDUMapController::SaveLocation() {
  if (!Shell || !MapView) return;
  if (auto gdd = Shell->Screen<GDDController>(SplitViewController::ScreenIndex::Gdd))
    gdd->GddLocation = std::make_shared<CLLocation>(MapView->centerCoordinate());
  Shell->PopScreen(true);
}

void GDUMapController::ReleaseOutlets() {
  MapView.reset();
  SaveLocationBtn.reset();
}

void GDUMapMapViewDelegate::regionDidChangeAnimated(MKMapView& /*mapView*/, bool /*animated*/) {}
