#pragma once

#include <optional>

#include "location/CLLocationCoordinate2D.h"
#include "map/MKGeometry.h"

class MKMapView;

// What the map screens share besides their pins: a cap on how far a map zooms out, the region
// that keeps the selected pin in view around the person, and distances in miles as degrees. No
// state. Main thread.
namespace map_support {

// Sets a map zoomed out beyond `maximumSpan` degrees (either way) back to that span, animated.
void CapSpan(MKMapView& mapView, double maximumSpan);

// The region centred on `centre` in which the map shows its selected annotation's view whole with
// what it shows while selected (its callout), inside the map's layout margins: each span at least
// `minimumSpan` and twice the distance from the centre to the annotation that way, both grown
// alike until the view and its callout fit, widened to the map's shape, none beyond
// `maximumSpan`. When nothing up to `maximumSpan` holds them, the spans are `maximumSpan` and the
// centre moves from `centre` toward the annotation as little as shows it, even where `centre` is
// then out of view; when even that cannot be (past a pole), the region is `maximumSpan` around
// `centre`. A content larger than the map's free area counts as the view alone that way.
// Nothing without a selected annotation shown by a view, or on a map of no size.
std::optional<MKCoordinateRegion> RegionShowingSelection(const MKMapView& mapView,
                                                         CLLocationCoordinate2D centre,
                                                         double minimumSpan, double maximumSpan);

// Degrees of latitude that `miles` span on the earth's surface.
double MilesToLatitudeDegrees(double miles);
// Degrees of longitude that `miles` span along the parallel at `latitude`.
double MilesToLongitudeDegrees(double miles, double latitude);

}  // namespace map_support
