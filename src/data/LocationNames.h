#pragma once

#include <string_view>

// Table and column names of the location database. Some of them are texts the user sees
// elsewhere, so they are chosen once here and read from here:
//  - the Field02 column's name is the header marker of the location file (the import skips a
//    line whose first column equals it);
//  - the Category1, Category2, Category3 and Category6 columns are named by the category
//    filter's row labels of those categories.
// All names are plain words, so they stand in command texts without quoting trouble.
namespace LocationNames {

inline constexpr std::string_view LocationTable = "Locations";
inline constexpr std::string_view Id = "Id";
inline constexpr std::string_view Field02 = "Branch";
inline constexpr std::string_view Field03 = "Division";
inline constexpr std::string_view Name = "Name";
inline constexpr std::string_view Address = "Address";
inline constexpr std::string_view City = "City";
inline constexpr std::string_view State = "State";
inline constexpr std::string_view ZipCode = "ZipCode";
inline constexpr std::string_view Phone = "Phone";
inline constexpr std::string_view Latitude = "Latitude";
inline constexpr std::string_view Longitude = "Longitude";
inline constexpr std::string_view Category1 = "Agronomy";
inline constexpr std::string_view Category2 = "Feed";
inline constexpr std::string_view Category3 = "Energy";
inline constexpr std::string_view Category4 = "Retail";
inline constexpr std::string_view Category5 = "Office";
inline constexpr std::string_view Category6 = "Grain";

// The header marker of the location file is the Field02 column's name.
inline constexpr std::string_view HeaderMarker = Field02;

// The second table: one row of five texts; its third column shares the phone column's name.
inline constexpr std::string_view LocalTextTable = "LocalText";
inline constexpr std::string_view Text1 = "Text1";
inline constexpr std::string_view Text2 = "Text2";
inline constexpr std::string_view LocalTextPhone = Phone;
inline constexpr std::string_view Text4 = "Text4";
inline constexpr std::string_view Text5 = "Text5";

}  // namespace LocationNames
