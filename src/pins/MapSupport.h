#pragma once

#include <memory>
#include <string>

class MKMapView;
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

// The picture at the address; nullptr for an invalid address, a failed download or bytes that
// are no picture.
std::shared_ptr<UIImage> LoadImageFromUrl(const std::string& url);

}  // namespace map_support
