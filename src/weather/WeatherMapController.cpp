/*
 * Runs the weather map screen: a radar picture, location pins with a callout, and a forecast panel
 * that slides in from the left. Initialize wires the map, loads the radar and fits the region,
 * which ShowOverlays then refines around the device's position and the nearest stored location.
 * ToggleForecast hides the panel, or downloads the selected pin's forecast and shows the panel
 * once the download has ended. Downloads run in the background on data of their own and report
 * back through weak references. ReferenceLocation, NearestLocation, Region and FittedRegion carry
 * the fit from one method to the next.
 */
#include "weather/WeatherMapController.h"

#include <cmath>
#include <exception>

#include "data/LocationStore.h"
#include "foundation/HttpClient.h"
#include "foundation/Json.h"
#include "foundation/MainLoop.h"
#include "foundation/NSData.h"
#include "foundation/NSURL.h"
#include "graphics/CGImage.h"
#include "map/MKMapView.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationProvider.h"
#include "pins/LocationUpdates.h"
#include "pins/MapSupport.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UIStoryboard.h"
#include "weather/ForecastController.h"
#include "weather/OverlayAnnotation.h"
#include "weather/WeatherCallout.h"
#include "weather/WeatherDataService.h"
#include "weather/WeatherMapViewDelegate.h"

namespace {

std::string Invariant(double value) {
  return sys::Culture::InvariantFormatDouble(value);
}

}  // namespace

WeatherMapController::WeatherMapController() : Provider(std::make_shared<LocationProvider>()) {}

// The completion callbacks hold only weak references and would find no controller; cancelling also
// stops the work behind them.
WeatherMapController::~WeatherMapController() {
  CancelRequests();
}

void WeatherMapController::Register() {
  ui::RegisterViewController<WeatherMapController>(
      ClassName, {ui::Outlet("MapView", &WeatherMapController::MapView)});
}

CLLocationCoordinate2D WeatherMapController::ReferencePoint() {
  return Settings::FallbackCoordinate();
}

void WeatherMapController::viewDidLoad() {
  UIViewController::viewDidLoad();
}

void WeatherMapController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  LocationManager.Stop();
}

void WeatherMapController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  CancelRequests();
}

// Called when the screen goes and again from the destructor, so it must cope with a panel not yet
// made and a map already released.
void WeatherMapController::CancelRequests() {
  fdn::BackgroundRequest::CancelAndReset(RadarRequest);
  fdn::BackgroundRequest::CancelAndReset(ForecastRequest);
  if (ForecastPanel) ForecastPanel->CancelIcons();
  // The callout's download belongs to the delegate, so it is reached through the map; the cast
  // passes over a delegate of another type.
  if (MapView)
    if (auto delegate = std::dynamic_pointer_cast<WeatherMapViewDelegate>(MapView->delegate()))
      delegate->CancelRequests();
}

// The order matters. The delegate is in place before ShowOverlays adds overlays and selects a pin,
// and LoadRadarImage(true) runs first because its fit fills the Region, StoredLocations and
// NearestLocation that ShowOverlays starts from.
void WeatherMapController::Initialize(SplitViewController* shell) {
  Shell = shell;
  if (MapView) {
    auto delegate = std::make_shared<WeatherMapViewDelegate>();
    delegate->Screen = Weak();
    // Captured weakly, so that the callout does not keep the controller alive.
    delegate->ConditionsCallout->ConditionsChanged = [weak = Weak()] {
      if (auto self = weak.lock()) self->KeepSelectionInView();
    };
    MapView->setDelegate(delegate);
  }
  LoadRadarImage(true);
  ShowOverlays();

  ForecastPanel = std::make_shared<ForecastController>();
  ForecastPanel->Shell = shell;
  auto panel = ForecastPanel->view();
  if (MapView) MapView->addSubview(panel);
  // Has to precede the animation below, as it works out ForecastHiddenCenter.
  FitForecastPanel();
  panel->setBackgroundColor(UIColor::whiteColor());
  ForecastHidden = true;
  if (Shell) Shell->Animate(panel, ForecastHiddenCenter);
  // Set last, so it applies to later reads and not to those Initialize has just made.
  Reader.set_ShowsAlert(true);
}

// With `fit` the region is fitted again; without it, as from ToggleForecast, Region stays and just
// the picture may be refreshed.
void WeatherMapController::LoadRadarImage(bool fit) {
  if (!MapView) return;
  const CLLocationCoordinate2D reference = ReferencePoint();
  ReferenceLocation = std::make_shared<CLLocation>(reference.latitude, reference.longitude);
  if (fit) FitRegion();
  // Invariant numbers: a comma locale would otherwise put commas into the box's numbers.
  const std::string address = Settings::FillAddress(
      Settings::RadarAddressFormat(),
      {Invariant(RadarBox::South), Invariant(RadarBox::North), Invariant(RadarBox::West),
       Invariant(RadarBox::East), Invariant(RadarWidth), Invariant(RadarHeight)});
  // The download under way brings the same picture.
  if (RadarRequest && address == RadarAddress) return;
  // Must be asked before RadarAddress is overwritten below, since it compares the new address with
  // that of the last request.
  if (RadarIsFresh(address)) return;
  fdn::BackgroundRequest::CancelAndReset(RadarRequest);
  RadarAddress = address;
  // The worker gets a copy of the address and nothing of the controller, which it could otherwise
  // touch from another thread.
  RadarRequest = fdn::BackgroundRequest::Start<WeatherDataService::Picture>(
      [address](const std::shared_ptr<const fdn::CancelToken>& cancel) {
        return WeatherDataService::DownloadPicture(address, WeatherDataService::RadarByteLimit,
                                                   cancel);
      },
      [weak = Weak()](fdn::RequestOutcome<WeatherDataService::Picture> outcome) {
        if (auto self = weak.lock()) self->OnRadarLoaded(std::move(outcome));
      });
}

// RadarLoadedAt is set by a completed download only, so nothing is fresh before the first one.
bool WeatherMapController::RadarIsFresh(const std::string& address) const {
  return RadarLoadedAt && address == RadarAddress &&
         fdn::MainLoop::Main().Now() - *RadarLoadedAt < RadarRefreshSeconds;
}

void WeatherMapController::OnRadarLoaded(fdn::RequestOutcome<WeatherDataService::Picture> outcome) {
  // Dropped first, or the next LoadRadarImage would take the finished download for one still under
  // way.
  RadarRequest.reset();
  // A failed download keeps the picture shown; bytes that are no picture empty it. A picture
  // too large to decode counts as a failed download.
  if (!outcome.Value) {
    // RadarImage and RadarLoadedAt stay untouched: the old picture remains, and the failure does
    // not make it count as fresh.
    RadarData = nullptr;
    return;
  }
  RadarData = outcome.Value->Data;
  RadarImage = outcome.Value->Image;
  // Also set when the bytes were no picture, so such an answer is not fetched again until
  // RadarRefreshSeconds have passed.
  RadarLoadedAt = fdn::MainLoop::Main().Now();
  if (!MapView) return;
  // The cast picks out the radar's view; the circle is an overlay too and is passed over.
  for (const auto& overlay : MapView->overlays())
    if (auto view =
            std::dynamic_pointer_cast<::WeatherMapOverlayView>(MapView->viewForOverlay(overlay))) {
      view->Image = RadarImage;
      view->setNeedsDisplay();
    }
  MapView->setNeedsDisplay();
}

void WeatherMapController::ShowOverlays() {
  if (!MapView) return;
  MapView->setShowsUserLocation(false);
  // The old pins go before Annotations is refilled, because the map has to be given the same
  // objects that were added.
  if (!Annotations.empty()) MapView->removeAnnotations(Annotations);

  const auto manager = LocationManager.Start(
      [weak = Weak()](CLLocationManager& sender, const CLAuthorizationChangedEventArgs& e) {
        if (auto self = weak.lock()) self->OnAuthorizationChanged(sender, e);
      });
  MapView->setShowsUserLocation(true);
  // The device's position stands for the person: the location nearest it is the one selected,
  // and the region is sized from it, not from the reference point the fit started from.
  if (auto location = manager->location()) {
    // The first fit used the fallback point. This one repeats it around the device, with the
    // StoredLocations already read, so the store is not asked again.
    ReferenceLocation = location;
    FitAroundReference();
  }

  // A store that fails keeps the pins last read.
  if (!Shell || !Shell->Store)
    Annotations.clear();
  else
    Reader.TryRead(*Shell->Store, "reading the locations for the pins",
                   [&] { Annotations = GetStoreAnnotations(*Shell->Store, MapView->region()); });
  // Needed after a failed read as well: the pins kept in Annotations were taken off the map above.
  MapView->addAnnotations(Annotations);

  // The radar overlay and the circle are created together below, so one test answers for both.
  if (RadarOverlay) {
    MapView->removeOverlay(RadarOverlay);
    MapView->removeOverlay(UserCircle);
  }
  if (CenterAnnotation) MapView->removeAnnotation(CenterAnnotation);

  // The map may widen the region to suit its shape, so the radar's corners below come from the
  // map's own centre and span and not from Region.
  Region = MapView->regionThatFits(Region);
  MapView->setRegion(Region, true);

  const CLLocationCoordinate2D c = MapView->centerCoordinate();
  const MKCoordinateSpan s = MapView->region().span;
  RadarOverlay = std::make_shared<WeatherMapOverlay>();
  // Latitude grows northward and longitude eastward. For a centre of 42, -93 with spans 2 and 4
  // the top left is 43, -95 and the bottom right 41, -91.
  RadarOverlay->TopLeft = {c.latitude + s.latitudeDelta / 2, c.longitude - s.longitudeDelta / 2};
  RadarOverlay->BottomRight = {c.latitude - s.latitudeDelta / 2,
                               c.longitude + s.longitudeDelta / 2};
  MapView->addOverlay(RadarOverlay);

  const CLLocationCoordinate2D reference =
      ReferenceLocation ? ReferenceLocation->coordinate() : ReferencePoint();
  UserCircle = MKCircle::circleWithCenterCoordinate(reference, CircleRadius);
  MapView->addOverlay(UserCircle);

  bool selectedNearest = false;
  if (NearestLocation) {
    const CLLocationCoordinate2D nearest = NearestLocation->coordinate();
    for (const auto& pin : Annotations) {
      if (!pin->Location) continue;
      const CLLocationCoordinate2D at = pin->Location->Coordinate;
      // Compared exactly, without a tolerance, because NearestLocation is built from a stored
      // record's coordinate and not from a measured position. Of several pins at the same place
      // the first is selected.
      if (at.latitude == nearest.latitude && at.longitude == nearest.longitude) {
        MapView->selectAnnotation(pin, false);
        selectedNearest = true;
        break;
      }
    }
  }

  // Centred on the reference point, with the selected pin and its whole callout in view.
  Region.center = reference;
  // Has to be set before the call below, which gives nothing while no nearest pin is selected;
  // Region then keeps its span and only its centre has moved.
  NearestSelected = selectedNearest;
  if (const auto shown = RegionShowingNearest()) Region = *shown;
  Region = Settable(*MapView, Region);
  MapView->setRegion(Region, true);
  // Remembered so that KeepSelectionInView can tell this region from one the person moved to.
  FittedRegion = Region;
}

std::optional<MKCoordinateRegion> WeatherMapController::RegionShowingNearest() const {
  if (!MapView || !NearestSelected) return std::nullopt;
  const CLLocationCoordinate2D reference =
      ReferenceLocation ? ReferenceLocation->coordinate() : ReferencePoint();
  return map_support::RegionShowingSelection(*MapView, reference, static_cast<double>(MinimumSpan),
                                             WeatherMapViewDelegate::MaximumSpan);
}

// Runs through ConditionsChanged when the callout has been measured anew, since a larger bubble
// may no longer fit the region chosen for the earlier one.
void WeatherMapController::KeepSelectionInView() {
  // A map the person moved (or centred on another pin) stays as it is.
  if (!MapView || !FittedRegion || MapView->region() != *FittedRegion) return;
  const auto shown = RegionShowingNearest();
  // An unchanged region is not set again, which spares a needless animation.
  if (!shown || *shown == *FittedRegion) return;
  Region = Settable(*MapView, *shown);
  MapView->setRegion(Region, true);
  // Without this the next change of the callout would see a region differing from FittedRegion and
  // take it for the person's own move.
  FittedRegion = Region;
}

void WeatherMapController::FitRegion() {
  if (!Shell || !Shell->Store)
    StoredLocations.clear();
  else
    Reader.TryRead(*Shell->Store, "reading the locations for the zoom",
                   [&] { StoredLocations = Shell->Store->GetAll(); });
  if (!ReferenceLocation) {
    const CLLocationCoordinate2D reference = ReferencePoint();
    ReferenceLocation = std::make_shared<CLLocation>(reference.latitude, reference.longitude);
  }
  FitAroundReference();
}

// Finds the stored location nearest to ReferenceLocation, which must be set, and sizes Region
// around the midpoint of the two. It reads StoredLocations as FitRegion last left them.
void WeatherMapController::FitAroundReference() {
  NearestLocation = std::make_shared<CLLocation>();
  // Negative stands for "none yet", as a distance is never below zero.
  double best = -1;
  for (const LocationRecord& record : StoredLocations) {
    auto location =
        std::make_shared<CLLocation>(record.Coordinate.latitude, record.Coordinate.longitude);
    const double d = ReferenceLocation->distanceFromLocation(*location);
    // Ties keep the earlier record.
    if (best < 0 || d < best) {
      NearestLocation = location;
      best = d;
    }
  }
  const CLLocationCoordinate2D r = ReferenceLocation->coordinate();
  const CLLocationCoordinate2D n = NearestLocation->coordinate();
  MKCoordinateRegion region;
  // The midpoint puts both places equally far from the centre: latitudes 42 and 42.5 give 42.25,
  // and a span of 0.5 times LatitudeSpanFactor.
  region.center = {(r.latitude + n.latitude) * 0.5, (r.longitude + n.longitude) * 0.5};
  region.span.latitudeDelta = std::abs(r.latitude - n.latitude) * LatitudeSpanFactor;
  region.span.longitudeDelta = std::abs(r.longitude - n.longitude) * LongitudeSpanFactor;
  const auto minimum = static_cast<double>(MinimumSpan);
  // Two places at the same latitude would give a span of zero, so the minimum takes over; the
  // negated test replaces NaN as well.
  if (!(region.span.latitudeDelta > minimum)) region.span.latitudeDelta = minimum;
  if (!(region.span.longitudeDelta > minimum)) region.span.longitudeDelta = minimum;
  Region = region;
}

void WeatherMapController::ToggleForecast() {
  // The filtered list and the radar are brought up to date on opening and closing alike.
  FilterLocations();
  LoadRadarImage(false);
  if (!ForecastHidden) {
    if (Shell && ForecastPanel) Shell->Animate(ForecastPanel->view(), ForecastHiddenCenter);
    ForecastHidden = true;
    return;
  }
  // Without a selected pin there is no place to ask for, and the panel stays hidden.
  if (!SelectedAnnotation || !SelectedAnnotation->Location) return;
  // The screen loads at the storyboard's size; on a shorter phone the map is smaller by the
  // time it is shown, and a panel left at the old size would run off the bottom of the screen.
  if (ForecastPanel && MapView && ForecastPanel->view()->frame().size != MapView->frame().size) {
    FitForecastPanel();
    // FitForecastPanel leaves the panel over the map, so it is moved back out for the slide to
    // start from the side.
    ForecastPanel->view()->setCenter(ForecastHiddenCenter);
  }
  // ForecastHidden stays true until the forecast arrives, so a second call during the download
  // lands here again and replaces the first request.
  fdn::BackgroundRequest::CancelAndReset(ForecastRequest);
  auto context = std::make_shared<ForecastContext>();
  context->Owner = Weak();
  context->Pin = SelectedAnnotation;
  // A copy, so the worker reads a record that nothing on the main thread can change meanwhile.
  context->Location = std::make_shared<const LocationRecord>(*SelectedAnnotation->Location);
  ForecastRequest = fdn::BackgroundRequest::Start<bool>(
      [context](const std::shared_ptr<const fdn::CancelToken>& cancel) {
        context->LoadForecast(cancel);
        // The value carries nothing. The results lie in the context both functions share, and
        // ShowForecast runs without looking at the outcome.
        return true;
      },
      [context](fdn::RequestOutcome<bool>) { context->ShowForecast(); });
}

void WeatherMapController::FitForecastPanel() {
  auto panel = ForecastPanel->view();
  const CGSize size = MapView ? MapView->frame().size : CGSize{};
  panel->setFrame({0, 0, size.width, size.height});
  // Laid out in the map's own frame, not the screen's it loaded with.
  ForecastPanel->LayOut();
  // The frame starts at the origin, so its centre is the shown position, and one width further
  // left is just out of sight. For 320 x 460 that is 160, 230 shown and -160, 230 hidden.
  ForecastShownCenter = panel->center();
  ForecastHiddenCenter = {ForecastShownCenter.x - size.width, ForecastShownCenter.y};
}

void WeatherMapController::OnForecastClose() {
  ToggleForecast();
}

void WeatherMapController::OnAuthorizationChanged(CLLocationManager& /*sender*/,
                                                  const CLAuthorizationChangedEventArgs& e) {
  if (!MapView) return;
  // Any other status, such as denied or not yet determined, turns the position dot off.
  MapView->setShowsUserLocation(e.Status == kCLAuthorizationStatusAuthorizedAlways ||
                                e.Status == kCLAuthorizationStatusAuthorizedWhenInUse);
}

// Runs on the worker and writes to the context alone. The forecast comes first, and an empty
// answer to it skips the observation.
void WeatherMapController::ForecastContext::LoadForecast(
    const std::shared_ptr<const fdn::CancelToken>& cancel) {
  try {
    const std::string& state = Location->State;
    const std::string& city = Location->City;
    std::string text = fdn::HttpClient::GetString(
        Settings::FillAddress(Settings::ForecastAddressFormat(), {state, city}),
        WeatherDataService::RequestOptions(WeatherDataService::ForecastByteLimit, cancel));
    if (!text.empty()) {
      // Assigned once the whole text has parsed, so a bad forecast leaves no partial list, and a
      // later failure of the observation keeps these days.
      ForecastDays = WeatherDataService::ParseForecast(text);
      text = fdn::HttpClient::GetString(
          Settings::FillAddress(Settings::ObservationAddressFormat(), {state, city}),
          WeatherDataService::RequestOptions(WeatherDataService::ObservationByteLimit, cancel));
      if (!text.empty())
        Observation = WeatherDataService::ParseObservation(fdn::JsonValue::Parse(text));
    }
  } catch (const std::exception&) {
    // The panel slides in with whatever was gathered, also after a failed step.
  }
}

void WeatherMapController::ForecastContext::ShowForecast() {
  auto owner = Owner.lock();
  if (!owner || !owner->ForecastPanel) return;
  // Cleared before the pin is compared, so the finished request is dropped even when its forecast
  // is discarded.
  owner->ForecastRequest.reset();
  // Another pin was touched meanwhile: this forecast is not the one the person looks for.
  const auto pin = Pin.lock();
  if (!pin || pin != owner->SelectedAnnotation) return;
  ForecastController& panel = *owner->ForecastPanel;
  // The panel gets all three values before UpdateForecast, which shows them.
  panel.Observation = Observation;
  panel.Location = Location;
  panel.ForecastDays = ForecastDays;
  panel.UpdateForecast();
  if (owner->Shell) owner->Shell->Animate(panel.view(), owner->ForecastShownCenter);
  owner->ForecastHidden = false;
}

void WeatherMapController::FilterLocations() {
  if (!Shell || !Shell->Store) {
    FilteredLocations.clear();
    return;
  }
  // Read into a local list, so that a failed read leaves FilteredLocations as it was.
  std::vector<LocationRecord> all;
  if (!Reader.TryRead(*Shell->Store, "reading the locations for the forecast",
                      [&] { all = Shell->Store->GetAll(); }))
    return;
  FilteredLocations.clear();
  for (LocationRecord& record : all) {
    // flags[i] is paired with FilterToggles[i], so the order 5, 1, 2, 3, 6, 4 must stay that of
    // the toggles.
    const bool flags[6] = {record.Category5, record.Category1, record.Category2,
                           record.Category3, record.Category6, record.Category4};
    for (std::size_t i = 0; i < FilterToggles.size(); ++i)
      if (FilterToggles[i] && flags[i]) {
        // The record is moved out, so the break is needed: it keeps a record of two chosen
        // categories from being added again, empty.
        FilteredLocations.push_back(std::move(record));
        break;
      }
  }
}

std::vector<std::shared_ptr<LocationAnnotation>> WeatherMapController::AddLocationAnnotations()
    const {
  std::vector<std::shared_ptr<LocationAnnotation>> pins;
  // Each pin gets its own copy of the record, so refilling FilteredLocations later does not alter
  // pins already made.
  for (const LocationRecord& record : FilteredLocations)
    pins.push_back(std::make_shared<LocationAnnotation>(std::make_shared<LocationRecord>(record)));
  return pins;
}

// Callbacks may still arrive after this, which is why they test MapView before using it.
void WeatherMapController::ReleaseOutlets() {
  MapView.reset();
}

double WeatherMapController::MilesToLatitudeDegrees(double miles) {
  return map_support::MilesToLatitudeDegrees(miles);
}

double WeatherMapController::MilesToLongitudeDegrees(double miles, double latitude) {
  return map_support::MilesToLongitudeDegrees(miles, latitude);
}

// A valid region passes unchanged, so that what the map reports can still equal FittedRegion in
// KeepSelectionInView.
MKCoordinateRegion WeatherMapController::Settable(const MKMapView& map,
                                                  const MKCoordinateRegion& region) {
  return MKCoordinateRegionIsValid(region) ? region : map.regionThatFits(region);
}

// Requires that a shared_ptr already owns the controller; shared_from_this throws otherwise, so
// this cannot be called from the constructor or the destructor.
std::weak_ptr<WeatherMapController> WeatherMapController::Weak() {
  return std::static_pointer_cast<WeatherMapController>(shared_from_this());
}
