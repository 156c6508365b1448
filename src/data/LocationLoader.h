#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/RegularFile.h"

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
  // The most lines a location file may have, far past any business's count of locations and
  // what both maps still show within a few seconds: a longer file is refused by the start-up
  // check, and the import reads no further.
  static constexpr std::int64_t MaximumLines = 10'000;
  // The longest line read; a longer one is skipped with its number (a real one is ~150 bytes).
  static constexpr std::size_t MaximumLineBytes = 4'096;
  // The largest file read: a larger one (or any that is not a regular file) is refused by the
  // start-up check, and the import reads nothing of it.
  static constexpr std::size_t MaximumFileBytes = 4 * 1024 * 1024;

  LocationLoader() = default;

  // Replaces the location table's rows by one row per location line of the file at
  // Settings::LocationFilePath (a path inside the bundle), in file order, in one transaction.
  // Lines whose first column is the header marker are skipped; a missing file empties the
  // table, and so does one that is no regular file or larger than MaximumFileBytes (one line on
  // standard output says so). A line with fewer than 19 columns, a number that is not in the
  // invariant form (41.5868, whatever the device's locale) or a position off the globe (a latitude
  // outside -90..90, a longitude outside -180..180) or longer than MaximumLineBytes is skipped with
  // one line on standard output naming its line number; bytes that are not UTF-8 become U+FFFD;
  // lines past MaximumLines are not read (one line says so). A failure of the store ends the import
  // and reaches the caller, the table keeping the rows it had.
  void ImportLocations(LocationStore& store);
  // The reading half of ImportLocations: hands onRecord the record of each line of the file's
  // bytes that it keeps, in file order, under the rules above.
  static void ReadLocations(std::istream& in,
                            const std::function<void(const LocationRecord&)>& onRecord);
  // Whether the bytes hold more than `limit` lines (ended as ReadLocations ends them), read no
  // further than the line past the limit.
  static bool HasMoreLinesThan(std::istream& in, std::int64_t limit);
  // Fills record from one line (valid UTF-8, no line break); false (after writing the diagnostic)
  // when the line is skipped.
  static bool ReadLine(std::string_view line, std::int64_t lineNumber, LocationRecord& record);

  // The location file's full path: the bundle folder joined with the setting.
  static std::string LocationFilePath();
  // The location file as the import reads it: a regular file of at most MaximumFileBytes, never
  // waiting on a FIFO or a device.
  static fdn::RegularFile ReadLocationFile();
};
