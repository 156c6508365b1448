#include "data/LocationCommands.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <limits>
#include <string_view>

#include "data/LocationNames.h"
#include "system/Exceptions.h"

namespace {

namespace names = LocationNames;

// The file is rebuilt at every start, so durability buys nothing, and every operation pays for
// its own connection: no fsync, and the rollback journal kept in memory instead of a file made
// and deleted per write. A rollback journal mode lasts only as long as its connection, so it is
// set here on each open, not in the schema (docs/location-store.md).
constexpr const char* kConnectionSetup = "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY";

}  // namespace

const LocationCommands& LocationCommands::Get() {
  static const LocationCommands commands = [] {
    LocationCommands c;
    const std::string tables = fmt::format(
        "CREATE TABLE IF NOT EXISTS \"{0}\" ("
        "\"{1}\" INTEGER PRIMARY KEY, \"{2}\" TEXT, \"{3}\" TEXT, \"{4}\" TEXT, "
        "\"{5}\" TEXT, \"{6}\" TEXT, \"{7}\" TEXT, \"{8}\" TEXT, \"{9}\" TEXT, "
        "\"{10}\" REAL, \"{11}\" REAL, \"{12}\" INTEGER, \"{13}\" INTEGER, \"{14}\" INTEGER, "
        "\"{15}\" INTEGER, \"{16}\" INTEGER, \"{17}\" INTEGER); "
        "CREATE TABLE IF NOT EXISTS \"{18}\" ("
        "\"{19}\" TEXT, \"{20}\" TEXT, \"{21}\" TEXT, \"{22}\" TEXT, \"{23}\" TEXT);",
        names::LocationTable, names::Id, names::Field02, names::Field03, names::Name,
        names::Address, names::City, names::State, names::ZipCode, names::Phone, names::Latitude,
        names::Longitude, names::Category1, names::Category2, names::Category3, names::Category4,
        names::Category5, names::Category6, names::LocalTextTable, names::Text1, names::Text2,
        names::LocalTextPhone, names::Text4, names::Text5);
    c.NewFileSchema = tables;
    // A kept file may have been left in WAL mode, the one journal mode stored in the file;
    // back in rollback mode, each connection's own journal setting applies again.
    c.KeptFilePreparation = "PRAGMA journal_mode = DELETE";
    c.KeptFileSchema = tables;
    c.SelectAll =
        fmt::format("SELECT * FROM \"{}\" ORDER BY \"{}\"", names::LocationTable, names::Id);
    c.SelectById =
        fmt::format("SELECT * FROM \"{}\" WHERE \"{}\" = ?", names::LocationTable, names::Id);
    const std::string valueColumns = fmt::format(
        "\"{}\", \"{}\", \"{}\", \"{}\", \"{}\", \"{}\", \"{}\", \"{}\", \"{}\", \"{}\", \"{}\", "
        "\"{}\", \"{}\", \"{}\", \"{}\", \"{}\"",
        names::Field02, names::Field03, names::Name, names::Address, names::City, names::State,
        names::ZipCode, names::Phone, names::Latitude, names::Longitude, names::Category1,
        names::Category2, names::Category3, names::Category4, names::Category5, names::Category6);
    c.Insert = fmt::format(
        "INSERT INTO \"{}\" ({}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?)",
        names::LocationTable, valueColumns);
    // Parameter 4 is the identifier: the update's parameters come in the record's order.
    c.Update = fmt::format(
        "UPDATE \"{0}\" SET \"{1}\" = ?1, \"{2}\" = ?2, \"{3}\" = ?3, \"{5}\" = ?5, "
        "\"{6}\" = ?6, \"{7}\" = ?7, \"{8}\" = ?8, \"{9}\" = ?9, \"{10}\" = ?10, \"{11}\" = ?11, "
        "\"{12}\" = ?12, \"{13}\" = ?13, \"{14}\" = ?14, \"{15}\" = ?15, \"{16}\" = ?16, "
        "\"{17}\" = ?17 WHERE \"{4}\" = ?4",
        names::LocationTable, names::Field02, names::Field03, names::Name, names::Id,
        names::Address, names::City, names::State, names::ZipCode, names::Phone, names::Latitude,
        names::Longitude, names::Category1, names::Category2, names::Category3, names::Category4,
        names::Category5, names::Category6);
    c.DeleteById =
        fmt::format("DELETE FROM \"{}\" WHERE \"{}\" = ?", names::LocationTable, names::Id);
    c.DeleteAll = fmt::format("DELETE FROM \"{}\"", names::LocationTable);
    c.LocalTextSelect = fmt::format(
        "SELECT \"{}\", \"{}\", \"{}\", \"{}\", \"{}\" FROM \"{}\" LIMIT 1", names::Text1,
        names::Text2, names::LocalTextPhone, names::Text4, names::Text5, names::LocalTextTable);
    c.LocalTextDeleteAll = fmt::format("DELETE FROM \"{}\"", names::LocalTextTable);
    c.LocalTextInsert = fmt::format(
        "INSERT INTO \"{}\" (\"{}\", \"{}\", \"{}\", \"{}\", \"{}\") VALUES (?, ?, "
        "?, ?, ?)",
        names::LocalTextTable, names::Text1, names::Text2, names::LocalTextPhone, names::Text4,
        names::Text5);
    return c;
  }();
  return commands;
}

std::unique_ptr<SQLite::Database> OpenLocationConnection(const std::string& path) {
  auto connection =
      std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  connection->exec(kConnectionSetup);
  return connection;
}

void BindOptionalText(SQLite::Statement& command, int index,
                      const std::optional<std::string>& text) {
  if (!text) return command.bind(index);
  command.bind(index, *text);
}

namespace {

// A flag is stored as 1 or 0.
void BindFlag(SQLite::Statement& command, int index, bool flag) {
  command.bind(index, static_cast<std::int32_t>(flag ? 1 : 0));
}

}  // namespace

// One outside the 32-bit range would silently name another row, so it is refused.
std::int32_t LocationIdParameter(std::intptr_t id) {
  if (id < std::numeric_limits<std::int32_t>::min() ||
      id > std::numeric_limits<std::int32_t>::max())
    throw sys::OverflowException("Value was either too large or too small for an Int32.");
  return static_cast<std::int32_t>(id);
}

void BindLocation(SQLite::Statement& command, const LocationRecord& record) {
  const bool isNew = record.Id == 0;
  int index = 1;
  BindOptionalText(command, index++, record.Field02);
  BindOptionalText(command, index++, record.Field03);
  BindOptionalText(command, index++, record.Name);
  if (!isNew) command.bind(index++, LocationIdParameter(record.Id));
  for (const std::string* text :
       {&record.Address, &record.City, &record.State, &record.ZipCode, &record.PhoneNumber})
    command.bind(index++, *text);
  command.bind(index++, record.Coordinate.latitude);
  command.bind(index++, record.Coordinate.longitude);
  for (bool flag : {record.Category1, record.Category2, record.Category3, record.Category4,
                    record.Category5, record.Category6})
    BindFlag(command, index++, flag);
}
