#include "data/LocationCommands.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <limits>
#include <span>
#include <string_view>

#include "data/LocationNames.h"
#include "system/Exceptions.h"

namespace {

namespace names = LocationNames;

// The file is rebuilt at every start, so durability buys nothing, and every operation pays for
// its own connection: no fsync, and the rollback journal kept in memory instead of a file made
// and deleted per write. A rollback journal mode lasts only as long as its connection, so it is
// set here on each open, not in the schema (docs/location-store.md). The exclusive locking mode
// keeps the file lock from the schema read to the close instead of releasing and checking it
// again for the command: a connection lives for one operation under the store's lock anyway.
constexpr const char* kConnectionSetup =
    "PRAGMA locking_mode = EXCLUSIVE; PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY";
constexpr int kBusyTimeoutMs = 0;

struct Column {
  std::string_view name;
  std::string_view type;
};

// The location table's value columns in the insert's parameter order; the identifier comes
// first in the table.
constexpr Column kLocationColumns[] = {
    {names::Field02, "TEXT"},      {names::Field03, "TEXT"},      {names::Name, "TEXT"},
    {names::Address, "TEXT"},      {names::City, "TEXT"},         {names::State, "TEXT"},
    {names::ZipCode, "TEXT"},      {names::Phone, "TEXT"},        {names::Latitude, "REAL"},
    {names::Longitude, "REAL"},    {names::Category1, "INTEGER"}, {names::Category2, "INTEGER"},
    {names::Category3, "INTEGER"}, {names::Category4, "INTEGER"}, {names::Category5, "INTEGER"},
    {names::Category6, "INTEGER"},
};

constexpr Column kLocalTextColumns[] = {
    {names::Text1, "TEXT"}, {names::Text2, "TEXT"}, {names::LocalTextPhone, "TEXT"},
    {names::Text4, "TEXT"}, {names::Text5, "TEXT"},
};

// The update takes the identifier as its fourth parameter, between Name and Address.
constexpr int kUpdateIdParameter = 4;

std::string Quoted(std::string_view name) {
  return fmt::format("\"{}\"", name);
}

template <class Each>
std::string Joined(std::span<const Column> columns, Each each) {
  std::string text;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += ", ";
    text += each(columns[i], static_cast<int>(i));
  }
  return text;
}

std::string Definitions(std::span<const Column> columns) {
  return Joined(columns,
                [](const Column& c, int) { return Quoted(c.name) + " " + std::string(c.type); });
}

std::string Names(std::span<const Column> columns) {
  return Joined(columns, [](const Column& c, int) { return Quoted(c.name); });
}

std::string Placeholders(std::span<const Column> columns) {
  return Joined(columns, [](const Column&, int) { return std::string("?"); });
}

}  // namespace

const LocationCommands& LocationCommands::Get() {
  static const LocationCommands commands = [] {
    const std::string locations = Quoted(names::LocationTable);
    const std::string localText = Quoted(names::LocalTextTable);
    const std::string id = Quoted(names::Id);
    const std::string tables = fmt::format(
        "CREATE TABLE IF NOT EXISTS {} ({} INTEGER PRIMARY KEY, {}); "
        "CREATE TABLE IF NOT EXISTS {} ({});",
        locations, id, Definitions(kLocationColumns), localText, Definitions(kLocalTextColumns));
    const std::string assignments = Joined(kLocationColumns, [](const Column& c, int i) {
      const int parameter = i + 1 < kUpdateIdParameter ? i + 1 : i + 2;
      return fmt::format("{} = ?{}", Quoted(c.name), parameter);
    });

    LocationCommands c;
    c.NewFileSchema = tables;
    // A kept file may have been left in WAL mode, the one journal mode stored in the file;
    // back in rollback mode, each connection's own journal setting applies again.
    c.KeptFilePreparation = "PRAGMA journal_mode = DELETE";
    c.KeptFileSchema = tables;
    c.SelectAll = fmt::format("SELECT * FROM {} ORDER BY {}", locations, id);
    c.SelectById = fmt::format("SELECT * FROM {} WHERE {} = ?", locations, id);
    c.Insert = fmt::format("INSERT INTO {} ({}) VALUES ({})", locations, Names(kLocationColumns),
                           Placeholders(kLocationColumns));
    c.Update = fmt::format("UPDATE {} SET {} WHERE {} = ?{}", locations, assignments, id,
                           kUpdateIdParameter);
    c.DeleteById = fmt::format("DELETE FROM {} WHERE {} = ?", locations, id);
    c.DeleteAll = fmt::format("DELETE FROM {}", locations);
    c.LocalTextSelect =
        fmt::format("SELECT {} FROM {} LIMIT 1", Names(kLocalTextColumns), localText);
    c.LocalTextDeleteAll = fmt::format("DELETE FROM {}", localText);
    c.LocalTextInsert = fmt::format("INSERT INTO {} ({}) VALUES ({})", localText,
                                    Names(kLocalTextColumns), Placeholders(kLocalTextColumns));
    return c;
  }();
  return commands;
}

std::unique_ptr<SQLite::Database> OpenLocationConnection(const std::string& path) {
  // SQLite's memory statistics put a global mutex around every allocation, and this store
  // allocates afresh for every connection. Nothing in the app reads those statistics. The
  // setting only takes before SQLite's first use in the process; later it is refused and
  // changes nothing.
  static const bool noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)noMemoryStatistics;
  // A connection is used by one thread only (the one running the operation or the
  // constructor), so it needs no mutex of its own. No busy timeout: the store's own operations
  // never wait for each other (they run under its lock), and a file held by another program
  // fails the operation at once instead of freezing its caller.
  auto connection = std::make_unique<SQLite::Database>(
      path.c_str(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
      kBusyTimeoutMs);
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
