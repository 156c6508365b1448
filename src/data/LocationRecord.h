#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "location/CLLocationCoordinate2D.h"

// One location of the business, as the location file and the store know it. A plain value.
// An absent text (no value) differs from the empty one: a new record leaves Field02, Field03,
// Name and Field19 absent; a record read from the store never has Field02, Field03 or Name absent.
// Id 0 marks a record that has no row yet.
struct LocationRecord {
  std::intptr_t Id = 0;
  std::optional<std::string> Field02;
  std::optional<std::string> Field03;
  std::optional<std::string> Name;
  std::string Address;
  std::string City;
  std::string State;
  std::string ZipCode;
  std::string PhoneNumber;
  std::string Field10;
  std::string Field11;
  bool Category1 = false;
  bool Category2 = false;
  bool Category3 = false;
  bool Category4 = false;
  bool Category5 = false;
  bool Category6 = false;
  CLLocationCoordinate2D Coordinate;
  std::optional<std::string> Field19;
  bool Field20 = false;

  friend bool operator==(const LocationRecord&, const LocationRecord&) = default;
};
