#pragma once

#include <memory>

#include "location/CLLocationManager.h"
#include "map/MKGeometry.h"
#include "map/MKMapViewDelegate.h"
#include "pins/LocationUpdates.h"
#include "ui/UIViewController.h"

class MKMapView;
class SplitViewController;
class UIButton;

// The degree-day calculator's location picker: a map that opens on the device's position (or the
// fallback position) with a 20-degree span; saving makes the map's centre the calculator's
// position and goes back to it. Leaving any other way changes nothing. Main thread only.
//
// Each appearance asks a new location manager for the position; the manager of the latest
// appearance updates and hears the authorization answer until the picker goes away.
class GDUMapController : public UIViewController {
 public:
  static constexpr const char* ClassName = "GDUMapController";
  static constexpr double RegionSpanDegrees = 20;

  // Registers the class and its outlets with the storyboard registry under ClassName.
  static void Register();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear
  // Stops the screen's location manager.
  void viewDidDisappear(bool animated) override;

  void OnAuthorizationChanged(CLLocationManager& sender,
                              const CLAuthorizationChangedEventArgs& args);
  // Touch handler of SaveLocationBtn.
  void SaveLocation();
  void ReleaseOutlets();

  SplitViewController* Shell = nullptr;
  MKCoordinateRegion Region{};

  // Outlets.
  std::shared_ptr<MKMapView> MapView;
  std::shared_ptr<UIButton> SaveLocationBtn;

 private:
  // Started on each appearance, one at a time.
  ScreenLocationManager locationManager_;
};

// The picker map's delegate: it hears of region changes and changes nothing.
class GDUMapMapViewDelegate : public MKMapViewDelegate {
 public:
  GDUMapMapViewDelegate() = default;
  explicit GDUMapMapViewDelegate(GDUMapController* owner) : Owner(owner) {}

  void regionDidChangeAnimated(MKMapView& mapView, bool animated) override;  // RegionChanged

  // The screen that made this delegate; it outlives the map's delegate.
  GDUMapController* Owner = nullptr;
};
