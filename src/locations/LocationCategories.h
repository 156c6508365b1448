#pragma once

#include <array>
#include <string_view>

#include "data/LocationNames.h"
#include "data/LocationRecord.h"
#include "locations/MapController.h"

// The six location categories in the category filter's row order: the row text, the caption
// under the icon in the location list, the icon's bundle file, the record's flag and the map's
// toggle. The row texts of Category1, Category2, Category3 and Category6 are their database
// column names.
struct LocationCategory {
  std::string_view RowText;
  std::string_view Caption;
  const char* IconFile;
  bool LocationRecord::*Flag;
  bool MapController::*Toggle;
};

inline constexpr std::array<LocationCategory, 6> kLocationCategories{{
    {"Offices", "Offices", "images/category-office.png", &LocationRecord::Category5,
     &MapController::ShowCategory5},
    {LocationNames::Category1, LocationNames::Category1, "images/category-agronomy.png",
     &LocationRecord::Category1, &MapController::ShowCategory1},
    {LocationNames::Category2, LocationNames::Category2, "images/category-feed.png",
     &LocationRecord::Category2, &MapController::ShowCategory2},
    {LocationNames::Category3, LocationNames::Category3, "images/category-energy.png",
     &LocationRecord::Category3, &MapController::ShowCategory3},
    {LocationNames::Category6, "Elevator", "images/category-grain.png", &LocationRecord::Category6,
     &MapController::ShowCategory6},
    {"Farm Stores", "Store", "images/category-retail.png", &LocationRecord::Category4,
     &MapController::ShowCategory4},
}};

// The category whose filter row has this text; null for the spacer and close rows.
inline const LocationCategory* CategoryForRowText(std::string_view text) {
  for (const auto& c : kLocationCategories)
    if (text == c.RowText) return &c;
  return nullptr;
}

// The filter row whose text the map delegate also accepts as its mode: Category6's.
inline constexpr std::size_t kGrainRow = 4;
