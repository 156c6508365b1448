#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "data/LocationRecord.h"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

// The command texts of the location database, built once from LocationNames, and the pieces
// every location connection and insert share. Parameters are positional; no value is ever
// pasted into a command text.
struct LocationCommands {
  std::string NewFileSchema;
  std::string KeptFilePreparation;
  std::string KeptFileSchema;
  std::string SelectAll;
  std::string SelectById;
  std::string Insert;
  std::string Update;
  std::string DeleteById;
  std::string DeleteAll;
  std::string LocalTextSelect;
  std::string LocalTextDeleteAll;
  std::string LocalTextInsert;

  static const LocationCommands& Get();
};

// Opens a read-write connection to the file (created when missing), set up for speed.
std::unique_ptr<SQLite::Database> OpenLocationConnection(const std::string& path);

// Binds the record's values to the insert (Id 0) or the update (any other Id) in the
// parameter order of that command. An Id outside the 32-bit range is refused.
void BindLocation(SQLite::Statement& command, const LocationRecord& record);

// An absent text is bound as NULL.
void BindOptionalText(SQLite::Statement& command, int index,
                      const std::optional<std::string>& text);

// Identifiers pass through the database as 32-bit integers.
std::int32_t LocationIdParameter(std::intptr_t id);
