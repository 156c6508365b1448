#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/LocalTextRecord.h"
#include "data/LocationRecord.h"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

// The location records in a local SQLite file. Every operation opens its own connection,
// runs its command and closes the connection again, all under one process-wide lock, so store
// operations from any thread and any number of instances never touch the file at the same
// time. Nothing is cached between operations. Failures of SQLite (a file that is not a
// database, one another program holds locked, a column value that does not convert) propagate
// to the caller with the connection closed and the lock released.
class LocationStore {
 public:
  // Prepares the database file. With reset the file is deleted first, so the tables start
  // empty. Writes nothing to standard output. Never fails: a file that cannot be
  // prepared (its path taken by a folder, a folder that cannot be written) is named on standard
  // error, and each later operation tries the preparation again before its own work, failing
  // as that does.
  explicit LocationStore(bool reset);
  ~LocationStore();

  LocationStore(const LocationStore&) = delete;
  LocationStore& operator=(const LocationStore&) = delete;

  // The personal documents folder joined with the built-in folder parts and file name. The
  // folder must exist; the store creates none.
  static std::string DatabasePath();

  // Every row, in identifier (insertion) order.
  std::vector<LocationRecord> GetAll();
  std::vector<LocationRecord> GetAllWithCategory6();
  // The row with this identifier, or a new record (Id 0) when there is none.
  LocationRecord Get(std::intptr_t id);

  // Inserts a record whose Id is 0 (the database assigns the row's identifier; the record's
  // Id stays 0) and updates the row of any other Id. Returns the number of changed rows.
  std::int32_t Save(const LocationRecord& record);
  std::int32_t Delete(std::intptr_t id);
  std::int32_t DeleteAll();
  // Empties the location table and inserts every record `read` hands to its argument (whose Id
  // must be 0), in order, in one transaction on one connection: a failure of the store or of
  // `read` leaves the table as it was and reaches the caller. Returns the number inserted.
  using RecordSink = std::function<void(const LocationRecord&)>;
  std::int64_t ReplaceAll(const std::function<void(const RecordSink&)>& read);

  LocalTextRecord GetLocalTextRecord();
  // Replaces the second table's content by this one row; returns the insert's count.
  std::int32_t SaveLocalTextRecord(const LocalTextRecord& record);

  // Whether the location file's last import into this store failed (the database locked or
  // broken at the time), so that the next read of a map screen imports it again first. The map
  // screens' StoreReader (src/pins) keeps it. Main thread.
  bool ImportPending() const { return PendingImport; }
  void set_ImportPending(bool pending) { PendingImport = pending; }

  // Builds a record from the current row of a result, reading the columns by name.
  static LocationRecord FromReader(const SQLite::Statement& row);

 private:
  static std::recursive_mutex& Lock();
  std::vector<LocationRecord> ReadLocations(bool onlyCategory6);
  // Creates the tables the file lacks; throws what SQLite or the file system reports.
  void Prepare(bool reset);

  // Opens Connection for one operation and closes it when the frame ends, even on failure.
  class Frame;

  std::string Path;
  std::unique_ptr<SQLite::Database> Connection;
  bool Prepared = false;
  bool PendingImport = false;
};
