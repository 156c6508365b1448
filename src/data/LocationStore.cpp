/*
 * Keeps locations, and one row of local texts, in a SQLite file, opening the file afresh for each
 * operation. An operation builds a Frame, which takes the process-wide lock, prepares the file if
 * that has not yet succeeded, and opens the connection. Statements then run on that connection,
 * and rows become records through column readers that throw on a value they cannot convert.
 * Statements and transactions are declared after the Frame, so they are destroyed before it closes
 * the connection. A store has a single Connection member, so it can serve only one Frame at a
 * time.
 */
#include "data/LocationStore.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string_view>

#include "data/LocationCommands.h"
#include "data/LocationNames.h"
#include "foundation/Folders.h"
#include "system/Exceptions.h"

namespace {

namespace names = LocationNames;

const LocationCommands& Sql() {
  return LocationCommands::Get();
}

// The database sits in the Library folder beside the personal documents folder, so it stays
// out of the user's own documents.
constexpr std::string_view kFolderPart1 = "..";
constexpr std::string_view kFolderPart2 = "Library";
constexpr std::string_view kFileName = "locations.db3";

// Cuts white space at both ends: in " 41.5 " the first kept index is 1 and the last 4, so four
// characters remain. Text of white space alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

[[noreturn]] void ThrowNoNumber(std::string_view column) {
  throw sys::InvalidCastException(fmt::format("The {} column holds no number.", column));
}

// Column readers: a number stored as text still converts; anything else fails rather than
// reading as zero.
double DoubleColumn(const SQLite::Statement& row, std::string_view name) {
  // The name goes through a std::string because getColumn needs a terminated C string, which a
  // string_view does not promise.
  const SQLite::Column column = row.getColumn(std::string(name).c_str());
  if (column.isInteger() || column.isFloat()) return column.getDouble();
  // Neither a number nor text leaves NULL or a blob, which is refused here instead of being read
  // as 0.
  if (!column.isText()) ThrowNoNumber(name);
  const std::string_view text = Trimmed(column.getText());
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed text must be consumed: "41.5" converts, while "41.5N" stops at the N and
  // throws. std::from_chars ignores the locale, so the decimal mark is a point on every device.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw sys::FormatException(fmt::format("The {} column holds no number.", name));
  return value;
}

// Integers are taken directly; other values go through DoubleColumn and are rounded, halves to
// even in the default rounding mode, so 2.5 gives 2 and 3.5 gives 4. The detour through double
// loses nothing, as a double holds every 32-bit integer exactly.
std::int32_t Int32Column(const SQLite::Statement& row, std::string_view name) {
  const SQLite::Column column = row.getColumn(std::string(name).c_str());
  const double value = column.isInteger() ? static_cast<double>(column.getInt64())
                                          : std::nearbyint(DoubleColumn(row, name));
  // The test is written as a negated "in range" so that NaN, which fails every comparison, is
  // refused as well. Without it the cast below would be undefined for such values.
  if (!(value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()))
    throw sys::OverflowException(fmt::format("The {} column holds no 32-bit number.", name));
  return static_cast<std::int32_t>(value);
}

// NULL reads as the empty text, which is why Field02, Field03 and Name have a value in every
// record that FromReader builds.
std::string TextColumn(const SQLite::Statement& row, std::string_view name) {
  const SQLite::Column column = row.getColumn(std::string(name).c_str());
  if (column.isNull()) return {};
  return column.getString();
}

// Reads by position, counted from 0. NULL comes back as an optional holding an empty text, not as
// an absent one.
std::optional<std::string> TextColumnAt(const SQLite::Statement& row, int index) {
  const SQLite::Column column = row.getColumn(index);
  if (column.isNull()) return std::string();
  return column.getString();
}

}  // namespace

// One operation's frame: the lock is taken before the connection opens and released after it
// has closed, also when the operation fails.
class LocationStore::Frame {
 public:
  // If preparing or opening throws, the destructor does not run, but the already built guard_
  // still releases the lock. A retry passes false, so it never deletes the file.
  explicit Frame(LocationStore& store) : store_(store), guard_(Lock()) {
    if (!store_.Prepared) store_.Prepare(false);
    store_.Connection = OpenLocationConnection(store_.Path);
  }
  // The body runs before the members are destroyed, so the connection closes while guard_ still
  // holds the lock.
  ~Frame() { store_.Connection.reset(); }

  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  SQLite::Database& Connection() { return *store_.Connection; }

 private:
  LocationStore& store_;
  std::lock_guard<std::recursive_mutex> guard_;
};

LocationStore::LocationStore(bool reset) : Path(DatabasePath()) {
  // The app runs on without its locations rather than ending over their file; the operations
  // that need the file report the failure to their screens.
  try {
    // Prepare takes no lock itself and relies on its caller holding it, here as in Frame.
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Prepare(reset);
  } catch (const std::exception& e) {
    std::cerr << "fieldapp: the location database " << Path
              << " could not be prepared: " << e.what() << '\n';
  }
}

// A folder at the path does not count as an existing file, so reset never removes it. Each exec
// runs on a temporary connection that closes at the end of its statement, so the second opens only
// after the first has gone.
void LocationStore::Prepare(bool reset) {
  namespace fs = std::filesystem;
  const fs::path file(Path);
  bool exists = fs::exists(file) && !fs::is_directory(file);
  if (exists && reset) {
    fs::remove(file);
    exists = false;
  }
  if (exists) OpenLocationConnection(Path)->exec(Sql().KeptFilePreparation);
  OpenLocationConnection(Path)->exec(exists ? Sql().KeptFileSchema : Sql().NewFileSchema);
  // Set last, so a throw above leaves it false and the next Frame prepares again.
  Prepared = true;
}

// Defined here because the unique_ptr needs the complete SQLite::Database type, which the header
// only declares.
LocationStore::~LocationStore() = default;

std::string LocationStore::DatabasePath() {
  const std::filesystem::path path =
      std::filesystem::path(fdn::Folders::Personal()) / kFolderPart1 / kFolderPart2 / kFileName;
  return path.string();
}

// A static local, so instances share one mutex and its first use from several threads is still
// initialised once.
std::recursive_mutex& LocationStore::Lock() {
  static std::recursive_mutex lock;
  return lock;
}

// Field10, Field11, Field19 and Field20 are not read and keep their defaults. A category is true
// only for exactly 1; any other number reads as false.
LocationRecord LocationStore::FromReader(const SQLite::Statement& row) {
  LocationRecord record;
  record.Id = Int32Column(row, names::Id);
  record.Field02 = TextColumn(row, names::Field02);
  record.Field03 = TextColumn(row, names::Field03);
  record.Name = TextColumn(row, names::Name);
  record.Address = TextColumn(row, names::Address);
  record.City = TextColumn(row, names::City);
  record.State = TextColumn(row, names::State);
  record.ZipCode = TextColumn(row, names::ZipCode);
  record.PhoneNumber = TextColumn(row, names::Phone);
  record.Coordinate.latitude = DoubleColumn(row, names::Latitude);
  record.Coordinate.longitude = DoubleColumn(row, names::Longitude);
  record.Category1 = Int32Column(row, names::Category1) == 1;
  record.Category2 = Int32Column(row, names::Category2) == 1;
  record.Category3 = Int32Column(row, names::Category3) == 1;
  record.Category4 = Int32Column(row, names::Category4) == 1;
  record.Category5 = Int32Column(row, names::Category5) == 1;
  record.Category6 = Int32Column(row, names::Category6) == 1;
  return record;
}

std::vector<LocationRecord> LocationStore::ReadLocations(bool onlyCategory6) {
  std::vector<LocationRecord> records;
  Frame frame(*this);
  SQLite::Statement command(frame.Connection(), Sql().SelectAll);
  while (command.executeStep()) {
    // Conversion comes before the filter, so a row that does not convert ends the read even if the
    // filter would have dropped it.
    LocationRecord record = FromReader(command);
    if (onlyCategory6 && !record.Category6) continue;
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<LocationRecord> LocationStore::GetAll() {
  return ReadLocations(false);
}

std::vector<LocationRecord> LocationStore::GetAllWithCategory6() {
  return ReadLocations(true);
}

// With no matching row the result keeps Id 0, and Save would insert such a record rather than
// update one.
LocationRecord LocationStore::Get(std::intptr_t id) {
  LocationRecord result;
  const std::int32_t key = LocationIdParameter(id);
  Frame frame(*this);
  SQLite::Statement command(frame.Connection(), Sql().SelectById);
  command.bind(1, key);
  if (command.executeStep()) result = FromReader(command);
  return result;
}

std::int32_t LocationStore::Save(const LocationRecord& record) {
  Frame frame(*this);
  SQLite::Statement command(frame.Connection(), record.Id == 0 ? Sql().Insert : Sql().Update);
  BindLocation(command, record);
  return command.exec();
}

std::int32_t LocationStore::Delete(std::intptr_t id) {
  const std::int32_t key = LocationIdParameter(id);
  Frame frame(*this);
  SQLite::Statement command(frame.Connection(), Sql().DeleteById);
  command.bind(1, key);
  return command.exec();
}

std::int32_t LocationStore::DeleteAll() {
  Frame frame(*this);
  SQLite::Statement command(frame.Connection(), Sql().DeleteAll);
  return command.exec();
}

// An uncommitted transaction rolls back in its destructor, so an exception from read or from the
// sink also undoes the delete. If read returns without handing over a record, the commit leaves
// the table empty; ImportLocations relies on this for a missing file.
std::int64_t LocationStore::ReplaceAll(const std::function<void(const RecordSink&)>& read) {
  Frame frame(*this);
  // One transaction: the rows are written once at its commit instead of once a row, and a
  // failure part way leaves the rows that were there.
  SQLite::Transaction transaction(frame.Connection());
  SQLite::Statement(frame.Connection(), Sql().DeleteAll).exec();
  SQLite::Statement insert(frame.Connection(), Sql().Insert);
  std::int64_t count = 0;
  read([&](const LocationRecord& record) {
    if (record.Id != 0)
      throw sys::ArgumentException("A record to insert has an identifier already.");
    // An executed statement must be reset before it takes new values; clearing the bindings keeps
    // the previous record's values out of this row.
    insert.reset();
    insert.clearBindings();
    BindLocation(insert, record);
    insert.exec();
    ++count;
  });
  transaction.commit();
  return count;
}

// Takes the first row only; an empty table gives a default record.
LocalTextRecord LocationStore::GetLocalTextRecord() {
  LocalTextRecord result;
  Frame frame(*this);
  SQLite::Statement command(frame.Connection(), Sql().LocalTextSelect);
  if (!command.executeStep()) return result;
  result.Text1 = TextColumnAt(command, 0);
  result.Text2 = TextColumnAt(command, 1);
  result.PhoneNumber = TextColumnAt(command, 2);
  result.Text4 = TextColumnAt(command, 3);
  result.Text5 = TextColumnAt(command, 4);
  return result;
}

std::int32_t LocationStore::SaveLocalTextRecord(const LocalTextRecord& record) {
  Frame frame(*this);
  {
    SQLite::Statement clear(frame.Connection(), Sql().LocalTextDeleteAll);
    clear.exec();
  }
  SQLite::Statement insert(frame.Connection(), Sql().LocalTextInsert);
  // Parameters count from 1, whereas GetLocalTextRecord reads its columns from 0; both go through
  // the five texts in the same order.
  int index = 1;
  for (const auto* text :
       {&record.Text1, &record.Text2, &record.PhoneNumber, &record.Text4, &record.Text5})
    BindOptionalText(insert, index++, *text);
  return insert.exec();
}
