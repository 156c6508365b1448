#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LocationStore;
struct LocationRecord;

// Fills the location store from the bundle's location file: a UTF-8 text of TAB-separated lines,
// 19 columns each (see docs/location-store.md). Main thread; keeps no state.
class LocationLoader {
 public:
  // Stands for an absent text, latitude or longitude in the location file.
  static constexpr std::string_view Placeholder = "(none)";
  // Joins the two address parts; the location list cell, the location callout and the forecast
  // panel put the same text between address, city and state.
  static constexpr std::string_view AddressSeparator = ", ";
  // The file's columns; a line with more is read from its first 19.
  static constexpr std::size_t ColumnCount = 19;

  LocationLoader() = default;

  // Empties the location table, then saves one row per location line of the file at
  // Settings::LocationFilePath (a path inside the bundle), in file order. Lines whose first
  // column is the header marker are skipped; a missing file imports nothing. A line with fewer
  // than 19 columns or a number that is not in the invariant form (41.5868, whatever the
  // device's locale) is skipped with one line on standard output naming its line number; bytes that
  // are not UTF-8 become U+FFFD. A failure of the store ends the import and reaches the caller, the
  // rows saved before it staying in the table.
  void ImportLocations(LocationStore& store);
  // The reading half of ImportLocations: hands onRecord the record of each line of the file's
  // bytes that it keeps, in file order, under the rules above.
  static void ReadLocations(std::istream& in,
                            const std::function<void(const LocationRecord&)>& onRecord);
  // Fills record from one line (valid UTF-8, no line break); false (after writing the diagnostic)
  // when the line is skipped.
  static bool ReadLine(std::string_view line, std::int64_t lineNumber, LocationRecord& record);

  // The location file's full path: the bundle folder joined with the setting.
  static std::string LocationFilePath();
};
