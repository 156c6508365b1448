#include "pins/MapSupport.h"

#include <algorithm>
#include <cmath>

#include "map/MKAnnotationView.h"
#include "map/MKMapView.h"

namespace {

constexpr double kEarthRadiusMiles = 3960;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// View points a fit keeps inside the free part, so that rounding in the map's own arithmetic
// never finds the content a hair outside it.
constexpr double kSlack = 1e-3;
// Degrees: the least span a fit starts from (one of nothing cannot be grown).
constexpr double kLeastSpan = 1e-6;

// What of the map a region shows, as the map draws it: the region's map rectangle, widened to
// the view's shape around the centre's map point.
MKMapRect ShownRect(const MKCoordinateRegion& region, CGSize size) {
  const MKMapRect r = MKMapRectForCoordinateRegion(region);
  double width = r.size.width;
  double height = r.size.height;
  const double aspect = size.width / size.height;
  if (height > 0 && width / height >= aspect)
    height = width / aspect;
  else
    width = height * aspect;
  const MKMapPoint c = MKMapPointForCoordinate(region.center);
  return {{c.x - width / 2, c.y - height / 2}, {width, height}};
}

// The selected annotation, and what of its view must show and the view itself, in view points
// from the annotation's point.
struct Selection {
  CLLocationCoordinate2D coordinate;
  MKMapPoint point;
  CGRect content;
  CGRect view;
};

// Where a region puts the selection's content and `centre` in a view of `size`, and what part of
// the view may hold them (the bounds inside the margins).
class Fit {
 public:
  Fit(CGSize size, UIEdgeInsets margins, Selection selection) : size_(size), selection_(selection) {
    // As the map reveals a selection: margins that leave nothing free count as none.
    if (!(size.width - margins.left - margins.right > 0)) margins.left = margins.right = 0;
    if (!(size.height - margins.top - margins.bottom > 0)) margins.top = margins.bottom = 0;
    free_ = {{margins.left + kSlack, margins.top + kSlack},
             {size.width - margins.left - margins.right - 2 * kSlack,
              size.height - margins.top - margins.bottom - 2 * kSlack}};
    // Content wider (taller) than the free part, less what a move aims inside it: only the
    // annotation's own view must fit across (down).
    CGRect& c = selection_.content;
    const CGRect& v = selection_.view;
    if (c.Width() > free_.Width() - 2 * kSlack) c = {{v.X(), c.Y()}, {v.Width(), c.Height()}};
    if (c.Height() > free_.Height() - 2 * kSlack) c = {{c.X(), v.Y()}, {c.Width(), v.Height()}};
  }

  bool Shows(const MKCoordinateRegion& region) const {
    const CGRect content = ContentIn(region);
    return content.X() >= free_.X() && content.MaxX() <= free_.MaxX() && content.Y() >= free_.Y() &&
           content.MaxY() <= free_.MaxY();
  }
  // How far (view points) the region's centre must move so the content lies in the free part;
  // (0, 0) when it does. The move aims a slack further in, so that rounding in the move itself
  // cannot leave the content a hair outside and the moves never end.
  CGPoint ShiftFor(const MKCoordinateRegion& region) const {
    if (Shows(region)) return {};
    const CGRect content = ContentIn(region);
    auto shift = [](double low, double high, double freeLow, double freeHigh) {
      if (high > freeHigh - kSlack) return high - (freeHigh - kSlack);
      if (low < freeLow + kSlack) return low - (freeLow + kSlack);
      return 0.0;
    };
    return {shift(content.X(), content.MaxX(), free_.X(), free_.MaxX()),
            shift(content.Y(), content.MaxY(), free_.Y(), free_.MaxY())};
  }
  double PointsPerMapPoint(const MKCoordinateRegion& region) const {
    return size_.width / ShownRect(region, size_).size.width;
  }

 private:
  CGPoint InView(const MKCoordinateRegion& region, MKMapPoint p) const {
    const MKMapRect shown = ShownRect(region, size_);
    const double scale = size_.width / shown.size.width;
    return {(p.x - shown.origin.x) * scale, (p.y - shown.origin.y) * scale};
  }
  CGRect ContentIn(const MKCoordinateRegion& region) const {
    const CGPoint at = InView(region, selection_.point);
    const CGRect& c = selection_.content;
    return {{at.x + c.X(), at.y + c.Y()}, c.size};
  }

  CGSize size_;
  CGRect free_;
  Selection selection_;
};

std::optional<Selection> SelectionOf(const MKMapView& mapView) {
  const auto selected = mapView.selectedAnnotations();
  if (selected.empty()) return std::nullopt;
  const auto view = mapView.viewForAnnotation(selected.front());
  if (!view || view->isHidden()) return std::nullopt;
  // The view's centre stands at the annotation's point plus its centre offset.
  const CGRect bounds = view->bounds();
  const CGPoint offset = view->centerOffset();
  const CGPoint from{bounds.X() + bounds.Width() / 2 - offset.x,
                     bounds.Y() + bounds.Height() / 2 - offset.y};
  auto fromPoint = [&](const CGRect& r) {
    return CGRect{{r.X() - from.x, r.Y() - from.y}, r.size};
  };
  const CLLocationCoordinate2D coordinate = selected.front()->coordinate();
  return Selection{coordinate, MKMapPointForCoordinate(coordinate),
                   fromPoint(view->selectedContentRect()), fromPoint(bounds)};
}

}  // namespace

namespace map_support {

void CapSpan(MKMapView& mapView, double maximumSpan) {
  MKCoordinateRegion r = mapView.region();
  bool capped = false;
  if (r.span.latitudeDelta > maximumSpan) {
    r.span.latitudeDelta = maximumSpan;
    capped = true;
  }
  if (r.span.longitudeDelta > maximumSpan) {
    r.span.longitudeDelta = maximumSpan;
    capped = true;
  }
  if (capped) mapView.setRegion(r, true);
}

std::optional<MKCoordinateRegion> RegionShowingSelection(const MKMapView& mapView,
                                                         CLLocationCoordinate2D centre,
                                                         double minimumSpan, double maximumSpan) {
  const CGSize size = mapView.bounds().size;
  if (!(size.width > 0 && size.height > 0)) return std::nullopt;
  const auto selection = SelectionOf(mapView);
  if (!selection) return std::nullopt;
  const Fit fit(size, mapView.layoutMargins(), *selection);
  const CLLocationCoordinate2D pin = selection->coordinate;
  const double least = std::max(minimumSpan, kLeastSpan);
  const MKCoordinateSpan base{std::max(least, 2 * std::abs(pin.latitude - centre.latitude)),
                              std::max(least, 2 * std::abs(pin.longitude - centre.longitude))};
  auto capped = [maximumSpan](MKCoordinateRegion r) {
    r.span.latitudeDelta = std::min(r.span.latitudeDelta, maximumSpan);
    r.span.longitudeDelta = std::min(r.span.longitudeDelta, maximumSpan);
    return r;
  };
  // Both spans grown by the factor, as the map takes them.
  auto grown = [&](double factor) {
    return capped(mapView.regionThatFits(
        {centre, {base.latitudeDelta * factor, base.longitudeDelta * factor}}));
  };
  const MKCoordinateRegion widest{centre, {maximumSpan, maximumSpan}};
  if (base.latitudeDelta <= maximumSpan && base.longitudeDelta <= maximumSpan) {
    if (fit.Shows(grown(1))) return grown(1);
    // The map shows more the more it is zoomed out: the least factor that shows the content.
    double low = 1;
    double high = maximumSpan / std::min(base.latitudeDelta, base.longitudeDelta);
    if (fit.Shows(grown(high))) {
      for (int step = 0; step < 60 && high - low > 1e-9 * high; ++step) {
        const double middle = (low + high) / 2;
        (fit.Shows(grown(middle)) ? high : low) = middle;
      }
      return grown(high);
    }
  }
  // Too far to show around the person: the widest region, moved toward the annotation as little
  // as shows it whole, even where the person is then out of view. A move changes how many map
  // points the spans cover (Mercator), so it is measured again.
  MKCoordinateRegion moved = widest;
  for (int step = 0; step < 16 && !fit.Shows(moved); ++step) {
    const CGPoint shift = fit.ShiftFor(moved);
    const double perPoint = 1 / fit.PointsPerMapPoint(moved);
    MKMapPoint c = MKMapPointForCoordinate(moved.center);
    c.x += shift.x * perPoint;
    c.y += shift.y * perPoint;
    moved.center = MKCoordinateForMapPoint(c);
  }
  if (fit.Shows(moved) && MKCoordinateRegionIsValid(moved)) return moved;
  return widest;
}

double MilesToLatitudeDegrees(double miles) {
  return miles / kEarthRadiusMiles * kDegreesPerRadian;
}

double MilesToLongitudeDegrees(double miles, double latitude) {
  return miles / (kEarthRadiusMiles * std::cos(latitude * kRadiansPerDegree)) * kDegreesPerRadian;
}

}  // namespace map_support
