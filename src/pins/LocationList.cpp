/*
 * Moves each record the store returns into a shared object of its own.
 */
#include "pins/LocationList.h"

#include "data/LocationRecord.h"
#include "data/LocationStore.h"

LocationList ReadAllLocations(LocationStore& store) {
  LocationList list;
  for (auto& record : store.GetAll())
    list.push_back(std::make_shared<LocationRecord>(std::move(record)));
  return list;
}
