#include "pins/MapSupport.h"

#include <cmath>

#include "foundation/NSData.h"
#include "foundation/NSURL.h"
#include "map/MKMapView.h"
#include "ui/UIImage.h"

namespace {

constexpr double kEarthRadiusMiles = 3960;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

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

double MilesToLatitudeDegrees(double miles) {
  return miles / kEarthRadiusMiles * kDegreesPerRadian;
}

double MilesToLongitudeDegrees(double miles, double latitude) {
  return miles / (kEarthRadiusMiles * std::cos(latitude * kRadiansPerDegree)) * kDegreesPerRadian;
}

std::shared_ptr<UIImage> LoadImageFromUrl(const std::string& url,
                                          const std::shared_ptr<PixelBudget>& budget) {
  auto address = NSURL::initWithString(url);
  if (!address) return nullptr;
  auto data = NSData::dataWithContentsOfURL(address);
  return data ? UIImage::imageWithData(data, budget) : nullptr;
}

}  // namespace map_support
