/*
 * Reads the stored locations, keeps those the category toggles let through, shows them as pins
 * around the user and slides two table panels over the map. Initialize comes first, once the
 * outlets are filled: it keeps the shell, imports the locations and builds the panels. On each
 * appearance ApplyFilter fills FilteredLocations, RefreshAnnotations turns that list into pins,
 * and CentreOnUser sets the final region. UpdateUserLocation only prepares a zoom; ZoomRegion and
 * ZoomPending carry it to the next refresh. Store reads go through ReadStoredLocations, which
 * leaves the caller's list as it was on failure.
 */
#include "locations/MapController.h"

#include <algorithm>
#include <cmath>

#include "data/LocationRecord.h"
#include "data/LocationStore.h"
#include "location/CLLocationManager.h"
#include "locations/FilterSidebar.h"
#include "locations/LocationCategories.h"
#include "locations/LocationSidebarSource.h"
#include "locations/MapViewDelegate.h"
#include "map/MKMapView.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationUpdates.h"
#include "pins/MapSupport.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIScreen.h"
#include "ui/UIStoryboard.h"
#include "ui/UITableView.h"
#include "ui/UITableViewController.h"

bool MapController::GestureRecognizerDelegate::shouldRecognizeSimultaneouslyWithGestureRecognizer(
    UIGestureRecognizer& /*recognizer*/, UIGestureRecognizer& /*other*/) {
  return true;
}

MapController::MapController()
    : LocationPanel(std::make_shared<UITableViewController>()),
      FilterPanel(std::make_shared<UITableViewController>()) {}

MapController::~MapController() = default;

void MapController::Register() {
  using C = MapController;
  ui::RegisterViewController<C>(ClassName, {ui::Outlet("FilterButton", &C::FilterButton),
                                            ui::Outlet("LocationButton", &C::LocationButton),
                                            ui::Outlet("MapView", &C::MapView)});
}

// Needs the screen to be owned by a shared_ptr already, so it can't be called from the
// constructor. Callbacks and sources take this weak pointer because the screen owns the buttons
// and panels that hold them; a strong one would make a cycle and keep the screen alive.
std::weak_ptr<MapController> MapController::Weak() {
  return std::static_pointer_cast<MapController>(shared_from_this());
}

// The order matters. Shell is set first because the import and the panels use it, and the import
// runs before LayoutPanels because the location panel reads its list from the store there. An
// absent outlet is skipped, so this has to run after the storyboard has filled them.
void MapController::Initialize(SplitViewController* shell) {
  Shell = shell;
  const auto weak = Weak();
  if (MapView) {
    auto delegate = std::make_shared<MapViewDelegate>();
    delegate->Screen = weak;
    MapView->setDelegate(delegate);
  }
  auto pinch = std::make_shared<UIPinchGestureRecognizer>([weak](UIGestureRecognizer& r) {
    if (auto self = weak.lock()) self->OnMapPinch(r);
  });
  if (LocationButton)
    LocationButton->addTarget(
        [weak] {
          if (auto self = weak.lock()) self->ToggleLocationPanel();
        },
        UIControlEventTouchUpInside);
  if (FilterButton)
    FilterButton->addTarget(
        [weak] {
          if (auto self = weak.lock()) self->ToggleFilterPanel();
        },
        UIControlEventTouchUpInside);
  pinch->setDelegate(std::make_shared<GestureRecognizerDelegate>());
  if (MapView) MapView->addGestureRecognizer(pinch);

  Reader.Import(*Shell->Store);

  view()->addSubview(LocationPanel->view());
  view()->addSubview(FilterPanel->view());
  LayoutPanels();
  Reader.set_ShowsAlert(true);
}

bool MapController::ReadStoredLocations(LocationList& into, std::string_view what) {
  // The assignment happens only after ReadAllLocations has returned, so a read that fails part way
  // can't leave a partial list in `into`.
  return Reader.TryRead(*Shell->Store, what, [&] { into = ReadAllLocations(*Shell->Store); });
}

void MapController::viewDidLoad() {
  UIViewController::viewDidLoad();
}

void MapController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // The filter goes first: the pins are built from the FilteredLocations it leaves. If its read
  // fails, the refresh works with the previous list.
  ApplyFilter();
  RefreshAnnotations();
}

void MapController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // The map has its size on screen only now (the region was fitted to the storyboard's).
  if (MapView) CentreOnUser();
}

void MapController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  LocationManager.Stop();
}

// Places both panels below the buttons and records a shown and a hidden centre for each, which the
// toggles later animate between. With a width of 320, a button height of 44 and a map height of
// 480 the frame is (0, 44, 320, 436), the shown centre (160, 262) and the hidden one (-160, 262),
// so the panel's right edge lies on the screen's left edge.
void MapController::LayoutPanels() {
  const double W = UIScreen::mainScreen().bounds().Width();
  const double B = LocationButton ? LocationButton->frame().Height() : 0;
  const double M = MapView ? MapView->frame().Height() : view()->frame().Height();
  const CGRect frame = CGRectMake(0, B, W, M - B);

  auto locationPanel = LocationPanel->view();
  locationPanel->setFrame(frame);
  locationPanel->setBackgroundColor(UIColor::whiteColor());
  LocationPanelShownCenter = locationPanel->center();
  LocationPanelHiddenCenter = {LocationPanelShownCenter.x - locationPanel->frame().Width(),
                               LocationPanelShownCenter.y};

  auto filterPanel = FilterPanel->view();
  filterPanel->setFrame(frame);
  filterPanel->setBackgroundColor(UIColor::whiteColor());
  FilterPanelShownCenter = filterPanel->center();
  FilterPanelHiddenCenter = {FilterPanelShownCenter.x - filterPanel->frame().Width(),
                             FilterPanelShownCenter.y};

  // Done before the tables are set up, since each table takes over the place of the view it
  // replaces and so has to find it at its hidden centre.
  Shell->Animate(locationPanel, LocationPanelHiddenCenter);
  Shell->Animate(filterPanel, FilterPanelHiddenCenter);
  SetupLocationPanel();
  SetupFilterPanel();
}

namespace {

// The table takes the panel's first view's place: its frame, place among the siblings and
// background, so the table is what shows and slides.
void ShowTableAsPanel(UITableViewController& panel, const std::shared_ptr<UITableView>& table) {
  table->setBackgroundColor(panel.view()->backgroundColor());
  panel.setView(table);
}

}  // namespace

void MapController::SetupLocationPanel() {
  auto source = std::make_shared<LocationSidebarSource>();
  source->Controller = Weak();
  LocationList locations;
  // After a failed read the source still gets an empty list, so the panel shows its blank row
  // alone. The flag makes ApplyFilter fill the panel on its next successful read.
  LocationListPending = !ReadStoredLocations(locations, "reading the location list");
  source->Locations = std::move(locations);
  source->Shell = Shell;
  auto table = std::make_shared<UITableView>();
  table->setSource(source);
  table->setRowHeight(source->GetRowHeight());
  ShowTableAsPanel(*LocationPanel, table);
}

void MapController::SetupFilterPanel() {
  auto source = std::make_shared<FilterSidebar>();
  source->Controller = Weak();
  source->Shell = Shell;
  source->PanelWidth = FilterPanel->view()->frame().Width();
  auto table = std::make_shared<UITableView>();
  table->setSource(source);
  table->setRowHeight(FilterRowHeight);
  ShowTableAsPanel(*FilterPanel, table);
  Shell->HideMenu();
}

// Takes the position from the provider, or the fallback coordinate when location services are off.
// The map isn't moved here: with `zoom` the region is worked out from the new position and stays
// pending until RefreshAnnotations applies it.
void MapController::UpdateUserLocation(bool zoom) {
  if (!MapView) return;
  if (!CLLocationManager::locationServicesEnabled())
    UserLocation = CLLocation(Settings::FallbackCoordinate());
  else
    UserLocation = CLLocation(Provider.GetCoordinate());
  if (!zoom) return;
  ZoomPending = true;
  ZoomToNearestLocation();
}

CLLocation MapController::NearestTo(const CLLocation& user, const LocationList& locations) {
  CLLocation nearest;
  // Negative means that nothing has been measured yet. Distances are not negative, so the first
  // location is taken whatever its distance.
  double best = -1;
  for (const auto& record : locations) {
    CLLocation candidate(record->Coordinate);
    const double d = user.distanceFromLocation(candidate);
    // Strictly nearer only: among equally near locations the first stays.
    if (best < 0 || d < best) {
      nearest = candidate;
      best = d;
    }
  }
  return nearest;
}

// For a user at (40, -90), a nearest location at (42, -91) and factors 1.2 and 5.6, the centre is
// (41, -90.5) and the spans are 2.4 and 5.6. Had the latitudes differed by 0.5, that span would
// come to 0.6 and be raised to the minimum of 1.
MKCoordinateRegion MapController::RegionAround(CLLocationCoordinate2D user,
                                               CLLocationCoordinate2D nearest,
                                               double latitudeFactor,
                                               double longitudeFactor) const {
  const auto minimum = static_cast<double>(MinimumSpan);
  MKCoordinateRegion region;
  region.center = {(user.latitude + nearest.latitude) * 0.5,
                   (user.longitude + nearest.longitude) * 0.5};
  region.span.latitudeDelta = std::abs(user.latitude - nearest.latitude) * latitudeFactor;
  // Written as a negated comparison so that a NaN span, for which every comparison is false, also
  // becomes the minimum.
  if (!(region.span.latitudeDelta > minimum)) region.span.latitudeDelta = minimum;
  region.span.longitudeDelta = std::abs(user.longitude - nearest.longitude) * longitudeFactor;
  if (!(region.span.longitudeDelta > minimum)) region.span.longitudeDelta = minimum;
  return region;
}

MKCoordinateRegion MapController::ClampedRegion(MKCoordinateRegion region) {
  auto clamp = [](double v, double low, double high) {
    // std::clamp would hand a NaN back unchanged, as it compares neither below nor above the
    // limits. Here it becomes the lower limit; a latitude of 95 becomes 90.
    return std::isnan(v) ? low : std::clamp(v, low, high);
  };
  region.center.latitude = clamp(region.center.latitude, -90, 90);
  region.center.longitude = clamp(region.center.longitude, -180, 180);
  region.span.latitudeDelta = clamp(region.span.latitudeDelta, 0, 180);
  region.span.longitudeDelta = clamp(region.span.longitudeDelta, 0, 360);
  return region;
}

// Searches all stored locations, whatever the filter says, so the nearest one may have no pin;
// RefreshAnnotations then selects none. If the read fails, the search uses the list of the last
// successful one.
void MapController::ZoomToNearestLocation() {
  ReadStoredLocations(StoredLocations, "reading the locations for the zoom");
  NearestLocation = NearestTo(UserLocation, StoredLocations);
  ZoomRegion = RegionAround(UserLocation.coordinate(), NearestLocation->coordinate(),
                            LatitudeSpanFactor, LongitudeSpanFactor);
}

// One match is enough: a location in Category1 and Category4 stays while either toggle is on. A
// location with no flag set never passes.
bool MapController::PassesFilter(const LocationRecord& record) const {
  return std::any_of(kLocationCategories.begin(), kLocationCategories.end(),
                     [&](const LocationCategory& c) { return record.*c.Flag && this->*c.Toggle; });
}

void MapController::ApplyFilter() {
  LocationList all;
  // Leaves before anything is cleared, so a failed read keeps the filtered list, and a pending
  // location list stays pending.
  if (!ReadStoredLocations(all, "reading the locations for the pins")) return;
  if (LocationListPending) {
    LocationListPending = false;
    auto table = std::dynamic_pointer_cast<UITableView>(LocationPanel->view());
    auto source =
        table ? std::dynamic_pointer_cast<LocationSidebarSource>(table->dataSource()) : nullptr;
    if (source) {
      // Has to copy the list before the loop below, which moves records out of `all` and would
      // leave null entries for the panel.
      source->Locations = all;
      table->reloadData();
    }
  }
  FilteredLocations.clear();
  for (auto& record : all)
    if (PassesFilter(*record)) FilteredLocations.push_back(std::move(record));
}

void MapController::RefreshAnnotations() {
  if (!MapView) return;
  MapView->setShowsUserLocation(false);
  // Has to come before Annotations is reassigned below, as that list is how the screen knows which
  // pins it put on the map.
  MapView->removeAnnotations(Annotations);

  const auto manager = LocationManager.Start(
      [weak = Weak()](CLLocationManager& sender, const CLAuthorizationChangedEventArgs& e) {
        if (auto self = weak.lock()) self->OnAuthorizationChanged(sender, e);
      });
  MapView->setShowsUserLocation(true);
  // Without a position from the manager, UserLocation keeps the value it had, such as the one
  // UpdateUserLocation set.
  if (auto location = manager->location()) UserLocation = *location;

  Annotations = GetMapAnnotations(*Shell->Store, *this, MapView->region());
  MapView->addAnnotations(Annotations);

  // A prepared zoom is applied once. Later refreshes keep the spans in ZoomRegion, and only
  // CentreOnUser moves or grows the region. The region is clamped first, so that regionThatFits
  // gets values a map accepts.
  if (ZoomPending) {
    ZoomRegion = MapView->regionThatFits(ClampedRegion(ZoomRegion));
    MapView->setRegion(ZoomRegion, true);
    ZoomPending = false;
  }

  // The margin has to be in place before the selection below opens a callout.
  KeepCalloutsClearOfButtons();
  bool selectedNearest = false;
  if (NearestLocation) {
    const auto nearest = NearestLocation->coordinate();
    for (const auto& pin : Annotations) {
      const auto c = pin->Location->Coordinate;
      // Exact comparison works here because NearestLocation was made from a record's own
      // Coordinate with no arithmetic in between. Among pins at the same coordinate the first is
      // selected.
      if (c.latitude != nearest.latitude || c.longitude != nearest.longitude) continue;
      MapView->selectAnnotation(pin, false);
      SelectedAnnotation = pin;
      selectedNearest = true;
      break;
    }
  }

  // Set before CentreOnUser, which reads it to decide whether the region must also show the
  // callout.
  NearestSelected = selectedNearest;
  CentreOnUser();
}

// Callers check MapView first. It keeps the spans of ZoomRegion and replaces its centre.
// viewDidAppear calls it again because the region that shows a callout whole depends on the map's
// size.
void MapController::CentreOnUser() {
  ZoomRegion.center = UserLocation.coordinate();
  ZoomRegion = ClampedRegion(ZoomRegion);
  // The nearest location's pin and its whole callout in view too.
  if (NearestSelected)
    if (const auto shown = map_support::RegionShowingSelection(*MapView, ZoomRegion.center,
                                                               static_cast<double>(MinimumSpan),
                                                               MapViewDelegate::MaximumSpan))
      ZoomRegion = ClampedRegion(*shown);
  // Skips the animation when the map already shows this region.
  if (ZoomRegion != MapView->region()) MapView->setRegion(ZoomRegion, true);
}

void MapController::KeepCalloutsClearOfButtons() {
  double covered = 0;
  for (const auto& button : {FilterButton, LocationButton}) {
    if (!button || button->isHidden() || !button->superview()) continue;
    // Button and map may have different superviews, so the bottom edge goes through window
    // coordinates, which a null view stands for. If the map starts at 20 in the window and the
    // buttons end at 60 and 64, the margin is 44. Buttons that end above the map leave it at 0.
    const CGRect inWindow = button->convertRectToView(button->bounds(), nullptr);
    const CGPoint bottom = MapView->convertPointFromView({inWindow.X(), inWindow.MaxY()}, nullptr);
    covered = std::max(covered, bottom.y);
  }
  UIEdgeInsets margins = MapView->layoutMargins();
  margins.top = covered;
  MapView->setLayoutMargins(margins);
}

std::vector<std::shared_ptr<LocationAnnotation>> MapController::BuildAnnotations() const {
  std::vector<std::shared_ptr<LocationAnnotation>> pins;
  for (const auto& record : FilteredLocations)
    pins.push_back(std::make_shared<LocationAnnotation>(record));
  return pins;
}

void MapController::ToggleLocationPanel() {
  if (!LocationPanelOpen) {
    Shell->Animate(LocationPanel->view(), LocationPanelShownCenter);
    LocationPanelOpen = true;
    return;
  }
  Shell->Animate(LocationPanel->view(), LocationPanelHiddenCenter);
  LocationPanelOpen = false;
}

// Opening only slides the panel in. Changed toggles reach the pins on closing, where the filter is
// applied and the pins rebuilt before the slide uncovers the map.
void MapController::ToggleFilterPanel() {
  if (!FilterPanelOpen) {
    Shell->Animate(FilterPanel->view(), FilterPanelShownCenter);
    FilterPanelOpen = true;
    return;
  }
  ApplyFilter();
  RefreshAnnotations();
  Shell->Animate(FilterPanel->view(), FilterPanelHiddenCenter);
  FilterPanelOpen = false;
}

void MapController::OnAuthorizationChanged(CLLocationManager& /*sender*/,
                                           const CLAuthorizationChangedEventArgs& e) {
  // The map may be gone by now, as ReleaseOutlets resets it while the manager's callback can still
  // find the screen alive.
  if (!MapView) return;
  MapView->setShowsUserLocation(e.Status == kCLAuthorizationStatusAuthorizedAlways ||
                                e.Status == kCLAuthorizationStatusAuthorizedWhenInUse);
}

void MapController::OnMapPinch(UIGestureRecognizer& /*recognizer*/) {
  // The map zooms itself; the pinch changes nothing of the screen's (its mode stays the map's).
}

// The public map methods test MapView and return early after this. CentreOnUser and
// KeepCalloutsClearOfButtons don't test it and rely on their callers.
void MapController::ReleaseOutlets() {
  FilterButton.reset();
  LocationButton.reset();
  MapView.reset();
}

void MapController::ReselectAnnotation() {
  if (!SelectedAnnotation || !MapView) return;
  // Saved here and put back without animation after the reselection, so the map ends where it was
  // even if selecting the pin moves it.
  const auto region = MapView->region();
  CenterOnSelect = false;
  MapView->deselectAnnotation(SelectedAnnotation, false);
  MapView->selectAnnotation(SelectedAnnotation, false);
  MapView->setRegion(region, false);
  CenterOnSelect = true;
}

// Uses StoredLocations as ZoomToNearestLocation last left it, with no new read. ZoomRegion and
// NearestLocation stay unchanged, so the next CentreOnUser returns to the spans of the screen's
// own zoom.
void MapController::ZoomToNearestFilteredLocation() {
  if (!MapView) return;
  const bool showed = MapView->showsUserLocation();
  const CLLocation nearest = NearestTo(UserLocation, StoredLocations);
  const auto region = RegionAround(UserLocation.coordinate(), nearest.coordinate(),
                                   LatitudeSpanFactor, LatitudeSpanFactor);
  MapView->setRegion(MapView->regionThatFits(ClampedRegion(region)), true);
  MapView->setShowsUserLocation(showed);
}

double MapController::MilesToLatitudeDegrees(double miles) {
  return map_support::MilesToLatitudeDegrees(miles);
}

double MapController::MilesToLongitudeDegrees(double miles, double latitude) {
  return map_support::MilesToLongitudeDegrees(miles, latitude);
}

void MapController::CloseFilterPanel() {
  Mode = MapModeText;
  Shell->HideMenu();
  Shell->Animate(FilterPanel->view(), FilterPanelHiddenCenter);
}

// Shows the result of the last ApplyFilter in the location panel, so that has to run first for
// changed toggles to count. Does nothing until SetupLocationPanel has put its table and source in
// place.
void MapController::RefreshLocationList() {
  auto table = std::dynamic_pointer_cast<UITableView>(LocationPanel->view());
  if (!table) return;
  auto source = std::dynamic_pointer_cast<LocationSidebarSource>(table->dataSource());
  if (!source) return;
  source->Locations = FilteredLocations;
  table->reloadData();
}

std::vector<std::shared_ptr<LocationAnnotation>> GetMapAnnotations(
    LocationStore& /*store*/, const MapController& controller,
    const MKCoordinateRegion& /*region*/) {
  return controller.BuildAnnotations();
}
