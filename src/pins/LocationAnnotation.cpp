/*
 * Ties map pins to shared location records, and builds one pin for each record read from the
 * store.
 */
#include "pins/LocationAnnotation.h"

#include "data/LocationRecord.h"
#include "pins/LocationList.h"

LocationAnnotation::LocationAnnotation(std::shared_ptr<LocationRecord> record)
    : Location(std::move(record)) {
  // Taken once here, while the coordinate is read again on each call; without a record the title
  // is empty.
  setTitle(Location ? Location->Address : std::string());
}

CLLocationCoordinate2D LocationAnnotation::coordinate() const {
  return Location ? Location->Coordinate : CLLocationCoordinate2D{};
}

std::vector<std::shared_ptr<LocationAnnotation>> GetStoreAnnotations(
    LocationStore& store, const MKCoordinateRegion& /*region*/) {
  std::vector<std::shared_ptr<LocationAnnotation>> pins;
  for (auto& record : ReadAllLocations(store))
    pins.push_back(std::make_shared<LocationAnnotation>(std::move(record)));
  return pins;
}
