// The script driver's commands for the device position and the maps.
#include <cmath>
#include <string>

#include "location/CLLocationManager.h"
#include "map/MKMapView.h"
#include "ui/ScriptDriver.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace {

using Args = std::vector<std::string>;

// Extra arguments are ignored; only too few throw. Each command calls this before it indexes args,
// since the vector's [] does no bounds check of its own.
void Need(const Args& args, size_t count, const char* usage) {
  if (args.size() < count) throw ui::ScriptError(std::string("usage: ") + usage);
}

// The limit itself is accepted: with a limit of 90, -90 passes and 90.5 throws. The message casts
// the limit to int, so pass whole limits.
double Coordinate(const std::string& text, const char* what, double limit) {
  double v = ui::ScriptNumber(text, what);
  if (std::abs(v) > limit)
    throw ui::ScriptError(std::string(what) + " must lie within +-" + std::to_string(int(limit)));
  return v;
}

// The frontmost map on screen.
std::shared_ptr<MKMapView> FrontMap() {
  auto shown = ui::ScriptVisibleViews();
  // Walks the list from its end, so the last map in it wins; views of other types fail the cast
  // and are passed over.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (auto map = std::dynamic_pointer_cast<MKMapView>(*it)) return map;
  throw ui::ScriptError("no map is visible");
}

std::shared_ptr<MKAnnotation> AnnotationAt(MKMapView& map, const std::string& text) {
  double n = ui::ScriptNumber(text, "the annotation number");
  auto annotations = map.annotations();
  // Tested while still a double, because casting a negative number to size_t is undefined and a
  // fraction would be cut off. With 3 annotations, 0 to 2 pass, while -1, 1.5 and 3 throw; an
  // empty map refuses every number.
  if (n < 0 || n != std::floor(n) || n >= static_cast<double>(annotations.size()))
    throw ui::ScriptError("the map has " + std::to_string(annotations.size()) +
                          " annotations; there is no annotation " + text);
  return annotations[static_cast<size_t>(n)];
}

// An annotation can be on the map without a view, when the delegate supplied none, so a valid
// number may still throw here.
std::shared_ptr<MKAnnotationView> ViewAt(MKMapView& map, const std::string& text) {
  auto view = map.viewForAnnotation(AnnotationAt(map, text));
  if (!view) throw ui::ScriptError("annotation " + text + " has no view on the map");
  return view;
}

void Position(const Args& args) {
  // One argument is enough for "none"; the second is demanded only once the first must be a
  // latitude.
  Need(args, 1, "position LAT LON | position none");
  auto& position = loc::DevicePosition::Shared();
  if (args[0] == "none") return position.setFix(std::nullopt);
  Need(args, 2, "position LAT LON | position none");
  position.setFix(CLLocationCoordinate2D{Coordinate(args[0], "the latitude", 90),
                                         Coordinate(args[1], "the longitude", 180)});
}

void LocationServices(const Args& args) {
  Need(args, 1, "locationservices on|off");
  // Without this check a misspelt "on" would compare unequal below and switch the services off.
  if (args[0] != "on" && args[0] != "off")
    throw ui::ScriptError("location services are on or off, not '" + args[0] + "'");
  loc::DevicePosition::Shared().setServicesEnabled(args[0] == "on");
}

void Authorize(const Args& args) {
  Need(args, 1, "authorize STATUS");
  double status = ui::ScriptNumber(args[0], "the status");
  if (status < 0 || status > 4 || status != std::floor(status))
    throw ui::ScriptError("the status is a whole number from 0 to 4, not '" + args[0] + "'");
  loc::DevicePosition::Shared().setAuthorizationStatus(static_cast<CLAuthorizationStatus>(status));
}

void Region(const Args& args) {
  Need(args, 4, "region LAT LON DLAT DLON");
  MKCoordinateRegion region{
      {Coordinate(args[0], "the latitude", 90), Coordinate(args[1], "the longitude", 180)},
      {ui::ScriptNumber(args[2], "the latitude span"),
       ui::ScriptNumber(args[3], "the longitude span")}};
  // Zero spans pass. The region then takes the path of a finished pan, so it is fitted to the view
  // and reported as a region change.
  if (region.span.latitudeDelta < 0 || region.span.longitudeDelta < 0)
    throw ui::ScriptError("the spans cannot be negative");
  FrontMap()->userDidMoveToRegion(region);
}

void Pin(const Args& args) {
  Need(args, 1, "pin N");
  auto map = FrontMap();
  auto view = ViewAt(*map, args[0]);
  // Selects by annotation, with no touch point involved, unlike pintouch.
  map->userDidTapAnnotation(view->annotation());
}

void PinTouch(const Args& args) {
  Need(args, 3, "pintouch N X Y");
  auto map = FrontMap();
  auto view = ViewAt(*map, args[0]);
  // Comes before the conversion below, so the point is computed from where the prepared map has
  // put the view.
  map->prepareForDisplay();
  CGPoint local{ui::ScriptNumber(args[1], "x"), ui::ScriptNumber(args[2], "y")};
  auto window = UIApplication::sharedApplication().keyWindow();
  if (!window) throw ui::ScriptError("no window is on screen");
  // X and Y are in the annotation view's own coordinates; a null target converts them to the
  // window's. The touch then goes through hit testing, so it can land on a callout or on an app
  // view covering the pin.
  window->sendTouch(view->convertPointToView(local, nullptr));
}

}  // namespace

namespace map {

// The flag is true for the three commands that look up the front map and false for those that only
// change the device position's state.
void RegisterScriptCommands() {
  ui::RegisterScriptCommand("position", false, Position);
  ui::RegisterScriptCommand("locationservices", false, LocationServices);
  ui::RegisterScriptCommand("authorize", false, Authorize);
  ui::RegisterScriptCommand("region", true, Region);
  ui::RegisterScriptCommand("pin", true, Pin);
  ui::RegisterScriptCommand("pintouch", true, PinTouch);
}

}  // namespace map
