#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/LocationRecord.h"
#include "foundation/BackgroundRequest.h"
#include "location/CLLocation.h"
#include "location/CLLocationManager.h"
#include "map/MKGeometry.h"
#include "pins/LocationUpdates.h"
#include "pins/StoreReader.h"
#include "system/Task.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIViewController.h"
#include "weather/ForecastDayRecord.h"
#include "weather/WeatherDataService.h"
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
// per stored location in a region fitted around the location nearest the person (the device's
// position, else the reference point), a circle of 1000 m around that point, and the forecast
// panel, which slides in with the selected
// location's forecast once it has been downloaded in the background. The map delegate
// (WeatherMapViewDelegate) renews the overlays on every region change and hands out the views.
//
// Made by the storyboard and initialised once by the shell; every visit through the menu asks
// for the radar picture again (LoadRadarImage(true), then ShowOverlays), which reuses one younger
// than RadarRefreshSeconds. Every download runs in the background: the map shows at once and
// takes the picture, the forecast and the icons when they come; leaving the screen cancels what
// is under way. Main thread, except ForecastContext::LoadForecast.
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
    // Worker thread: the forecast and then the observation of the location's place. A failed
    // step ends the download with what was gathered (the panel then says there is no forecast).
    void LoadForecast(const std::shared_ptr<const fdn::CancelToken>& cancel);
    // Main thread: fills the panel with what was gathered, naming the place it was asked for,
    // and slides it in; nothing when the pin is no longer the selected one.
    void ShowForecast();

    std::weak_ptr<WeatherMapController> Owner;
    // The pin the forecast was asked for.
    std::weak_ptr<LocationAnnotation> Pin;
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
  // Seconds a radar picture is shown before a visit or a toggle asks for a new one.
  static constexpr double RadarRefreshSeconds = 300;

  WeatherMapController();
  ~WeatherMapController() override;

  // Registers the class and its outlet with the storyboard registry under ClassName.
  static void Register();
  // The point the region is fitted around: the settings' fallback coordinate.
  static CLLocationCoordinate2D ReferencePoint();

  void viewDidLoad() override;  // ViewDidLoad
  // Stops the screen's location manager.
  void viewDidDisappear(bool animated) override;
  // Leaving the screen cancels its downloads.
  void viewWillDisappear(bool animated) override;
  void CancelRequests();
  void Initialize(SplitViewController* shell);
  void LoadRadarImage(bool fit);
  void ShowOverlays();
  void FitRegion();
  // While the map stands where ShowOverlays left it, fits it again so the selected pin and its
  // callout (which grows when the conditions come) stay whole in view.
  void KeepSelectionInView();
  void ToggleForecast();
  void OnForecastClose();
  void OnAuthorizationChanged(CLLocationManager& sender, const CLAuthorizationChangedEventArgs& e);
  void FilterLocations();
  const std::vector<LocationRecord>& get_FilteredLocations() const { return FilteredLocations; }
  std::vector<std::shared_ptr<LocationAnnotation>> AddLocationAnnotations() const;
  void ReleaseOutlets();
  void set_Mode(std::string mode) { Mode = std::move(mode); }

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
  // Degrees: the least either span of the region fitted around the nearest location, and of the
  // one centred on the reference point that keeps the selected pin and its callout in view.
  long long MinimumSpan = 2;
  // Whether ShowOverlays selected the nearest location's pin, which the region keeps in view,
  // and the region it left the map at.
  bool NearestSelected = false;
  std::optional<MKCoordinateRegion> FittedRegion;
  std::vector<std::shared_ptr<LocationAnnotation>> Annotations;
  // Reads of the shell's store: a failure keeps what the map showed and alerts the person; an
  // import of the location file that failed (at start-up) is done again first.
  StoreReader Reader;
  std::shared_ptr<LocationAnnotation> SelectedAnnotation;
  std::shared_ptr<WeatherMapOverlay> RadarOverlay;
  std::shared_ptr<MKCircle> UserCircle;
  std::shared_ptr<OverlayAnnotation> CenterAnnotation;
  // The latest radar download's bytes (nullptr when it failed) and the picture shown.
  std::shared_ptr<NSData> RadarData;
  std::shared_ptr<UIImage> RadarImage;
  // Where and when (the main loop's clock) the shown picture was downloaded.
  std::string RadarAddress;
  std::optional<double> RadarLoadedAt;
  std::shared_ptr<fdn::BackgroundRequest> RadarRequest;
  std::shared_ptr<ForecastController> ForecastPanel;
  bool ForecastHidden = false;
  CGPoint ForecastShownCenter{};
  CGPoint ForecastHiddenCenter{};
  std::shared_ptr<fdn::BackgroundRequest> ForecastRequest;
  std::vector<LocationRecord> FilteredLocations;
  // In filter-row order: Category5, Category1, Category2, Category3, Category6, Category4.
  std::array<bool, 6> FilterToggles{};
  std::string Mode;

 private:
  std::weak_ptr<WeatherMapController> Weak();
  // The region around the reference point that shows the selected nearest pin and its callout;
  // nothing when that pin is not selected.
  std::optional<MKCoordinateRegion> RegionShowingNearest() const;
  // The stored location nearest ReferenceLocation among StoredLocations (the first of equally
  // near ones), and Region around the two.
  void FitAroundReference();
  // The forecast panel in the map's frame, laid out for it, and the centres it slides between.
  void FitForecastPanel();
  void OnRadarLoaded(fdn::RequestOutcome<WeatherDataService::Picture> outcome);
  bool RadarIsFresh(const std::string& address) const;
};
