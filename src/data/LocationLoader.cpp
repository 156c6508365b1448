#include "data/LocationLoader.h"

#include <unicode/unistr.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

#include "data/LocationNames.h"
#include "data/LocationRecord.h"
#include "data/LocationStore.h"
#include "settings/Settings.h"
#include "system/Culture.h"
#include "system/Exceptions.h"
#include "ui/NSBundle.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line of the file as valid UTF-8: each ill-formed sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes) {
  std::string text;
  icu::UnicodeString::fromUTF8(
      icu::StringPiece(bytes.data(), static_cast<std::int32_t>(bytes.size())))
      .toUTF8String(text);
  return text;
}

std::vector<std::string_view> SplitAtTabs(std::string_view line) {
  std::vector<std::string_view> columns;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    columns.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return columns;
    start = tab + 1;
  }
}

std::string TextColumn(std::string_view column) {
  return column == LocationLoader::Placeholder ? std::string() : std::string(column);
}

// The file is the business's data, written in the invariant form whatever the device's locale.
double DegreesColumn(std::string_view column) {
  return column == LocationLoader::Placeholder ? 0 : sys::Culture::InvariantParseDouble(column);
}

// A position on the globe; a coordinate past it (or no number at all) has no place on a map and
// would draw the nearest-location zoom off the world.
bool OnTheGlobe(double degrees, double limit) {
  return std::isfinite(degrees) && degrees >= -limit && degrees <= limit;
}

// Calls onLine with each line and its number (from 1), up to line `last`; a line ends at LF,
// CR or CR LF. False when there were lines past `last`.
template <class OnLine>
bool ForEachLine(std::istream& in, std::int64_t last, OnLine onLine) {
  std::int64_t number = 0;
  std::string chunk;
  while (std::getline(in, chunk)) {
    std::string_view rest = chunk;
    if (number == 0 && rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
    // A CR alone ends a line too; the CR of a CR LF ends the chunk's last line.
    for (;;) {
      if (number == last) return false;
      const std::size_t cr = rest.find('\r');
      onLine(rest.substr(0, cr), ++number);
      if (cr == std::string_view::npos || cr + 1 == rest.size()) break;
      rest.remove_prefix(cr + 1);
    }
  }
  return true;
}

}  // namespace

std::string LocationLoader::LocationFilePath() {
  return (std::filesystem::path(NSBundle::mainBundle()->bundlePath()) /
          Settings::LocationFilePath())
      .string();
}

fdn::RegularFile LocationLoader::ReadLocationFile() {
  return fdn::RegularFile::Read(LocationFilePath(), MaximumFileBytes);
}

void LocationLoader::ImportLocations(LocationStore& store) {
  auto file = ReadLocationFile();
  using Outcome = fdn::RegularFile::Outcome;
  if (file.outcome == Outcome::NotRegular || file.outcome == Outcome::TooLarge)
    std::cout << "Location file: not a regular file of at most " << MaximumFileBytes
              << " bytes; not read." << std::endl;
  store.ReplaceAll([&](const LocationStore::RecordSink& save) {
    if (file.outcome != Outcome::Read) return;
    std::istringstream in(std::move(file.bytes));
    ReadLocations(in, save);
  });
}

void LocationLoader::ReadLocations(std::istream& in,
                                   const std::function<void(const LocationRecord&)>& onRecord) {
  LocationRecord record;
  const bool whole =
      ForEachLine(in, MaximumLines, [&](std::string_view bytes, std::int64_t number) {
        if (bytes.size() > MaximumLineBytes) {
          std::cout << "Location file line " << number << ": longer than " << MaximumLineBytes
                    << " bytes; line skipped." << std::endl;
          return;
        }
        if (ReadLine(ValidUtf8(bytes), number, record)) onRecord(record);
      });
  if (!whole)
    std::cout << "Location file: more than " << MaximumLines
              << " lines; the lines after that are not read." << std::endl;
}

bool LocationLoader::HasMoreLinesThan(std::istream& in, std::int64_t limit) {
  return !ForEachLine(in, limit, [](std::string_view, std::int64_t) {});
}

bool LocationLoader::ReadLine(std::string_view line, std::int64_t lineNumber,
                              LocationRecord& record) {
  const auto columns = SplitAtTabs(line);
  if (columns[0] == LocationNames::HeaderMarker) return false;
  if (columns.size() < ColumnCount) {
    std::cout << "Location file line " << lineNumber << ": " << columns.size()
              << " columns where 19 are needed; line skipped." << std::endl;
    return false;
  }
  try {
    record.Field02 = TextColumn(columns[0]);
    record.Field03 = TextColumn(columns[1]);
    record.Name = TextColumn(columns[2]);
    const std::string first = TextColumn(columns[3]), second = TextColumn(columns[4]);
    record.Address = second.empty() ? first : first + std::string(AddressSeparator) + second;
    record.City = TextColumn(columns[5]);
    record.State = TextColumn(columns[6]);
    record.ZipCode = TextColumn(columns[7]);
    record.PhoneNumber = TextColumn(columns[8]);
    record.Field10 = TextColumn(columns[9]);
    record.Field11 = TextColumn(columns[10]);
    record.Coordinate = {DegreesColumn(columns[11]), DegreesColumn(columns[12])};
    if (!OnTheGlobe(record.Coordinate.latitude, 90) ||
        !OnTheGlobe(record.Coordinate.longitude, 180)) {
      std::cout << "Location file line " << lineNumber << ": the position " << columns[11] << ", "
                << columns[12]
                << " is not on the globe (latitude -90 to 90, longitude -180 to 180). Line skipped."
                << std::endl;
      return false;
    }
    bool* categories[] = {&record.Category1, &record.Category2, &record.Category3,
                          &record.Category4, &record.Category5, &record.Category6};
    for (std::size_t i = 0; i < 6; ++i)
      *categories[i] = sys::Culture::InvariantParseInt16(columns[13 + i]) != 0;
  } catch (const sys::Exception& e) {
    // A number that does not read (FormatException) or does not fit (OverflowException).
    std::cout << "Location file line " << lineNumber << ": " << e.what() << " Line skipped."
              << std::endl;
    return false;
  }
  return true;
}
