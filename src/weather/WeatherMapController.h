#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/LocationRecord.h"
#include "location/CLLocation.h"
#include "location/CLLocationManager.h"
#include "locations/LocationUpdates.h"
#include "map/MKGeometry.h"
#include "system/Task.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIViewController.h"
#include "weather/ForecastDayRecord.h"
#include "weather/WeatherMapOverlay.h"
#include "weather/WeatherObservation.h"

class ForecastController;
class LocationAnnotation;
class LocationProvider;
class MKCircle;
class MKMapView;
class NSData;
class SplitViewController;
class UIImage;
class OverlayAnnotation;

// The weather radar map: the radar picture of the contiguous United States over the map, one pin
// per stored location in a region fitted around the location nearest the reference point, a
// circle of 1000 m around that point, and the forecast panel, which slides in with the selected
// location's forecast once it has been downloaded in the background. The map delegate
// (WeatherMapViewDelegate) renews the overlays on every region change and hands out the views.
//
// Made by the storyboard and initialised once by the shell; every visit through the menu
// downloads the radar picture again (LoadRadarImage(true), then ShowOverlays). Main thread,
// except ForecastContext::LoadForecast.
class WeatherMapController : public UIViewController {
 public:
  static constexpr const char* ClassName = "WeatherMapController";

  // The radar overlay's view, as the map delegate hands it out for every overlay.
  class WeatherMapOverlayView : public ::WeatherMapOverlayView {
   public:
    using ::WeatherMapOverlayView::WeatherMapOverlayView;
  };
  // Nothing makes these two; they stay for what may name them.
  class WeatherMapOverlayTest : public MKCircle {
   public:
    WeatherMapOverlayTest() = default;
  };
  class GestureRecognizerDelegate : public UIGestureRecognizerDelegate {
   public:
    // ShouldRecognizeSimultaneously: any pair.
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer&,
                                                            UIGestureRecognizer&) override {
      return true;
    }
  };

  // One forecast download: made on the main thread, filled on a worker, shown on the main
  // thread (the hand-over orders the accesses).
  class ForecastContext {
   public:
    // Worker thread: the forecast and then the observation of the location's place; whatever
    // happens, ShowForecast runs on the main thread before the task ends (a failure then ends
    // the task as its fault, which nobody reports).
    void LoadForecast();
    // Main thread: fills the panel with what was gathered and slides it in.
    void ShowForecast();

    std::weak_ptr<WeatherMapController> Owner;
    // A copy of the selected pin's record, taken on the main thread.
    std::shared_ptr<const LocationRecord> Location;
    std::vector<ForecastDayRecord> ForecastDays;
    WeatherObservation Observation;
  };

  // The radar picture: RadarBox at this size in pixels (fractions not rounded).
  static constexpr double RadarWidth = 3400.0 / 6;
  static constexpr double RadarHeight = 1600.0 / 6;
  static constexpr double LatitudeSpanFactor = 1.2;
  static constexpr double LongitudeSpanFactor = 4.15;
  static constexpr double CircleRadius = 1000;

  WeatherMapController();
  ~WeatherMapController() override;

  // Registers the class and its outlet with the storyboard registry under ClassName.
  static void Register();
  // The point the region is fitted around: the settings' fallback coordinate.
  static CLLocationCoordinate2D ReferencePoint();

  void viewDidLoad() override;  // ViewDidLoad
  // Stops the screen's location manager.
  void viewDidDisappear(bool animated) override;
  void Initialize(SplitViewController* shell);
  void LoadRadarImage(bool fit);
  void ShowOverlays();
  void FitRegion();
  void ToggleForecast();
  void OnForecastClose();
  void OnAuthorizationChanged(CLLocationManager& sender, const CLAuthorizationChangedEventArgs& e);
  void FilterLocations();
  const std::vector<LocationRecord>& get_FilteredLocations() const { return FilteredLocations; }
  std::vector<std::shared_ptr<LocationAnnotation>> AddLocationAnnotations() const;
  void ReleaseOutlets();
  void set_Mode(std::string mode) { Mode = std::move(mode); }

  // The bytes at the address, downloaded synchronously; nullptr on any failure.
  static std::shared_ptr<NSData> DownloadData(const std::string& address);
  static double MilesToLatitudeDegrees(double miles);
  static double MilesToLongitudeDegrees(double miles, double latitude);

  // The region as the map takes it: one it cannot show (a coordinate off the globe, a span
  // beyond the world) is fitted into its valid range by regionThatFits.
  static MKCoordinateRegion Settable(const MKMapView& map, const MKCoordinateRegion& region);

  // Outlet.
  std::shared_ptr<MKMapView> MapView;

  SplitViewController* Shell = nullptr;
  std::shared_ptr<LocationProvider> Provider;
  // Started by ShowOverlays, one at a time.
  ScreenLocationManager LocationManager;
  std::shared_ptr<CLLocation> ReferenceLocation;
  std::shared_ptr<CLLocation> NearestLocation;
  std::vector<LocationRecord> StoredLocations;
  MKCoordinateRegion Region{};
  long long MinimumSpan = 0;
  std::vector<std::shared_ptr<LocationAnnotation>> Annotations;
  std::shared_ptr<LocationAnnotation> SelectedAnnotation;
  std::shared_ptr<WeatherMapOverlay> RadarOverlay;
  std::shared_ptr<MKCircle> UserCircle;
  std::shared_ptr<OverlayAnnotation> CenterAnnotation;
  std::shared_ptr<NSData> RadarData;
  std::shared_ptr<UIImage> RadarImage;
  std::shared_ptr<ForecastController> ForecastPanel;
  bool ForecastHidden = false;
  CGPoint ForecastShownCenter{};
  CGPoint ForecastHiddenCenter{};
  sys::TaskPtr ForecastTask;
  std::vector<LocationRecord> FilteredLocations;
  // In filter-row order: Category5, Category1, Category2, Category3, Category6, Category4.
  std::array<bool, 6> FilterToggles{};
  std::string Mode;

 private:
  std::weak_ptr<WeatherMapController> Weak();
};
