#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "location/CLLocation.h"
#include "map/MKGeometry.h"
#include "pins/LocationList.h"
#include "pins/LocationProvider.h"
#include "pins/LocationUpdates.h"
#include "pins/StoreReader.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIViewController.h"

class CLLocationManager;
class LocationAnnotation;
class LocationStore;
class MKMapView;
class SplitViewController;
class UIButton;
class UITableViewController;
struct CLAuthorizationChangedEventArgs;

// The locations map: the stored locations of the enabled categories as pins. Each time it comes
// into view it rebuilds its pins, shows the user's position, applies a pending zoom around the
// user and the nearest stored location, selects that location's pin (its callout opens) and
// recentres on the user. Two panels slide in over the map from the left: the list of every
// stored location (LocationButton) and the category filter (FilterButton); closing the filter
// applies it to the pins. Initialize also imports the location file into the shell's store.
// A failure of the store keeps what the screen showed and alerts the person (StoreReader); an
// import or a list that failed is tried again at the screen's next read. Lives for the run;
// main thread only.
class MapController : public UIViewController {
 public:
  static constexpr const char* ClassName = "MapController";
  // The map mode text; the map delegate compares its own mode with it.
  static constexpr const char* MapModeText = "LocationMap";
  static constexpr double LatitudeSpanFactor = 1.2;
  static constexpr double LongitudeSpanFactor = 5.6;
  static constexpr double FilterRowHeight = 50;

  // Lets the map's pinch recognizer work together with the map's own gestures.
  class GestureRecognizerDelegate : public UIGestureRecognizerDelegate {
   public:
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(  // ShouldRecognizeSimultaneously
        UIGestureRecognizer& recognizer, UIGestureRecognizer& other) override;
  };

  MapController();
  ~MapController() override;

  // Registers the class and its outlets with the storyboard registry under ClassName.
  static void Register();

  void Initialize(SplitViewController* shell);
  void viewDidLoad() override;                  // ViewDidLoad
  void viewWillAppear(bool animated) override;  // ViewWillAppear
  // Fits the region to the map's size on screen.
  void viewDidAppear(bool animated) override;
  // Stops the screen's location manager.
  void viewDidDisappear(bool animated) override;

  void UpdateUserLocation(bool zoom);
  void ZoomToNearestLocation();
  void ApplyFilter();
  void RefreshAnnotations();
  std::vector<std::shared_ptr<LocationAnnotation>> BuildAnnotations() const;
  void ToggleLocationPanel();
  void ToggleFilterPanel();
  void LayoutPanels();
  void SetupLocationPanel();
  void SetupFilterPanel();
  void OnAuthorizationChanged(CLLocationManager& sender, const CLAuthorizationChangedEventArgs& e);
  void OnMapPinch(UIGestureRecognizer& recognizer);
  void ReleaseOutlets();

  // Offered beside the screen's own flow.
  void ReselectAnnotation();
  void ZoomToNearestFilteredLocation();
  static double MilesToLatitudeDegrees(double miles);
  static double MilesToLongitudeDegrees(double miles, double latitude);
  void CloseFilterPanel();
  void RefreshLocationList();
  void set_Mode(std::string mode) { Mode = std::move(mode); }
  const LocationList& get_FilteredLocations() const { return FilteredLocations; }

  // The nearest of the locations to the user (the first of equally near ones in list order),
  // or the empty location (0, 0) when there are none.
  static CLLocation NearestTo(const CLLocation& user, const LocationList& locations);
  // The region around the midpoint of user and nearest, each span the distance times its
  // factor, not below MinimumSpan.
  MKCoordinateRegion RegionAround(CLLocationCoordinate2D user, CLLocationCoordinate2D nearest,
                                  double latitudeFactor, double longitudeFactor) const;
  // The region brought into what a map accepts: spans within 0..180 and 0..360, centre on the
  // globe.
  static MKCoordinateRegion ClampedRegion(MKCoordinateRegion region);

  std::string Mode = MapModeText;
  LocationList FilteredLocations;
  CLLocation UserLocation;
  std::shared_ptr<LocationAnnotation> SelectedAnnotation;
  LocationList StoredLocations;
  std::vector<std::shared_ptr<LocationAnnotation>> Annotations;
  std::optional<CLLocation> NearestLocation;
  SplitViewController* Shell = nullptr;  // non-owning: the shell outlives its screens
  LocationProvider Provider;
  // Started by RefreshAnnotations, one at a time.
  ScreenLocationManager LocationManager;
  std::shared_ptr<UITableViewController> LocationPanel;
  std::shared_ptr<UITableViewController> FilterPanel;

  // Outlets.
  std::shared_ptr<UIButton> FilterButton;
  std::shared_ptr<UIButton> LocationButton;
  std::shared_ptr<MKMapView> MapView;

  // Which categories the filter lets through, in the filter's row order.
  bool ShowCategory5 = true;
  bool ShowCategory1 = true;
  bool ShowCategory2 = true;
  bool ShowCategory3 = true;
  bool ShowCategory6 = true;
  bool ShowCategory4 = true;

  bool ZoomPending = false;
  // Whether the last refresh selected the nearest location's pin, which the region keeps in view.
  bool NearestSelected = false;
  std::int64_t MinimumSpan = 1;
  MKCoordinateRegion ZoomRegion{{0, 0}, {0, 0}};
  bool CenterOnSelect = true;
  CGPoint LocationPanelShownCenter{};
  CGPoint LocationPanelHiddenCenter{};
  CGPoint FilterPanelShownCenter{};
  CGPoint FilterPanelHiddenCenter{};
  bool LocationPanelOpen = false;
  bool FilterPanelOpen = false;
  StoreReader Reader;
  bool LocationListPending = false;

 private:
  std::weak_ptr<MapController> Weak();
  // Tells the map that the Filter and List buttons cover its top, so that a selected pin's
  // callout opens below them.
  void KeepCalloutsClearOfButtons();
  // Centres the map on the user at the zoom's spans, grown so the nearest location's selected
  // pin and its callout show whole.
  void CentreOnUser();
  // Every stored location into `into` (importing the file first if that failed before); false,
  // `into` untouched, when the store failed.
  bool ReadStoredLocations(LocationList& into, std::string_view what);
  // Whether the filter lets the location through: one of its set flags has its toggle on.
  bool PassesFilter(const LocationRecord& record) const;
};

// The locations map's pins: one per location of the screen's filtered list. Every call makes new
// pins; the store and the region play no part.
std::vector<std::shared_ptr<LocationAnnotation>> GetMapAnnotations(
    LocationStore& store, const MapController& controller, const MKCoordinateRegion& region);
