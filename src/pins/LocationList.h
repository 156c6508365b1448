#pragma once

#include <memory>
#include <vector>

struct LocationRecord;
class LocationStore;

// Location records shared between a screen's list and the pins made from it (a pin follows its
// record).
using LocationList = std::vector<std::shared_ptr<LocationRecord>>;

// Every stored location, as fresh records, in store order.
LocationList ReadAllLocations(LocationStore& store);
