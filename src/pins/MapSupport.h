#pragma once

#include <memory>
#include <string>

class MKMapView;
class PixelBudget;
class UIImage;

// What the map screens share besides their pins: a cap on how far a map zooms out, distances in
// miles as degrees, and pictures fetched by address. No state. Main thread (the picture fetch
// blocks its caller).
namespace map_support {

// Sets a map zoomed out beyond `maximumSpan` degrees (either way) back to that span, animated.
void CapSpan(MKMapView& mapView, double maximumSpan);

// Degrees of latitude that `miles` span on the earth's surface.
double MilesToLatitudeDegrees(double miles);
// Degrees of longitude that `miles` span along the parallel at `latitude`.
double MilesToLongitudeDegrees(double miles, double latitude);

// The picture at the address; nullptr for an invalid address, a failed download, bytes that
// are no picture or one that does not fit in what remains of `budget` (when given).
std::shared_ptr<UIImage> LoadImageFromUrl(const std::string& url,
                                          const std::shared_ptr<PixelBudget>& budget = {});

}  // namespace map_support
