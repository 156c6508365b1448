#pragma once

#include <memory>
#include <vector>

#include "map/MKAnnotation.h"

class LocationStore;
struct LocationRecord;
struct MKCoordinateRegion;

// The pin of one stored location, on the locations map and the weather map. Its title is the
// location's address; its coordinate is read from the record on every call, so a pin follows its
// record. Shares the record with the screen's list. Main thread.
class LocationAnnotation : public MKPointAnnotation {
 public:
  explicit LocationAnnotation(std::shared_ptr<LocationRecord> record);

  CLLocationCoordinate2D coordinate() const override;  // get_Coordinate

  const std::shared_ptr<LocationRecord>& get_Location() const { return Location; }
  void set_Location(std::shared_ptr<LocationRecord> record) { Location = std::move(record); }

  std::shared_ptr<LocationRecord> Location;
};

// The weather map's pins: one per stored location, in store order. Every call makes new pins;
// the region plays no part.
std::vector<std::shared_ptr<LocationAnnotation>> GetStoreAnnotations(
    LocationStore& store, const MKCoordinateRegion& region);
