#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "data/LocationCommands.h"
#include "data/LocationNames.h"
#include "data/LocationStore.h"
#include "foundation/Folders.h"
#include "system/Exceptions.h"

namespace {

namespace fs = std::filesystem;
namespace names = LocationNames;

LocationRecord FullRecord(std::string name) {
  LocationRecord r;
  r.Field02 = "B-" + name;
  r.Field03 = "North";
  r.Name = std::move(name);
  r.Address = "12 Mill Road, Unit 3";
  r.City = "Ames";
  r.State = "IA";
  r.ZipCode = "50010";
  r.PhoneNumber = "515-555-0100";
  r.Field10 = "not stored";
  r.Field11 = "not stored either";
  r.Category1 = true;
  r.Category3 = true;
  r.Category6 = true;
  r.Coordinate = {42.0346, -93.6199};
  r.Field19 = "transient";
  r.Field20 = true;
  return r;
}

// What a record looks like after a save and a read: the unstored properties are back at their
// defaults and absent stored texts read as empty.
LocationRecord AsStored(LocationRecord r, std::intptr_t id) {
  r.Id = id;
  for (auto* text : {&r.Field02, &r.Field03, &r.Name})
    if (!*text) *text = "";
  r.Field10.clear();
  r.Field11.clear();
  r.Field19.reset();
  r.Field20 = false;
  return r;
}

// "ok", or the failure's text.
std::string Outcome(const std::function<void()>& operation) {
  try {
    operation();
    return "ok";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Another program with a connection to the store's file, which runs `holder` and keeps what it
// locked until it is released (it commits) or killed. A process of its own, as another program
// would be, so that its locks are not this process's.
class OtherProgram {
 public:
  explicit OtherProgram(const std::string& holder, bool storeConnection = false) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      int status = 1;
      try {
        auto db = storeConnection ? OpenLocationConnection(LocationStore::DatabasePath())
                                  : std::make_unique<SQLite::Database>(
                                        LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
        db->exec(holder);
        char byte = 1;
        if (write(ready[1], &byte, 1) == 1 && read(release[0], &byte, 1) == 1) {
          db->exec("COMMIT");
          status = 0;
        }
      } catch (...) {
      }
      _exit(status);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char byte = 0;
    holding_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }

  ~OtherProgram() {
    if (pid_ > 0) Kill();
  }

  bool Holding() const { return holding_; }

  // Commits and ends; true when the program did both.
  bool Release() {
    char byte = 1;
    const bool told = write(release_, &byte, 1) == 1;
    close(release_);
    int status = 0;
    const bool ended = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return told && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Ends it the way a crash would, without a commit or a close.
  void Kill() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    close(release_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

constexpr char kLocked[] = "database is locked";

void InsertThrough(SQLite::Database& db) {
  SQLite::Statement insert(db, LocationCommands::Get().Insert);
  BindLocation(insert, LocationRecord{});
  insert.exec();
}

// Each test gets its own data folder, so the real personal folder is never touched.
class LocationStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fieldapp-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    fdn::Folders::EnsureStandard();
    store_ = MakeStore(true);
  }

  void TearDown() override {
    store_.reset();
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(root_);
  }

  // Constructs a store, checking that it writes nothing to standard output (the app's output
  // carries only its diagnostic lines).
  static std::unique_ptr<LocationStore> MakeStore(bool reset) {
    ::testing::internal::CaptureStdout();
    std::unique_ptr<LocationStore> store;
    try {
      store = std::make_unique<LocationStore>(reset);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    return store;
  }

  // Writes a value straight into one column of every location row, bypassing the store.
  static void SetColumn(std::string_view column, const std::string& sqlValue) {
    SQLite::Database db(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
    db.exec("UPDATE \"" + std::string(names::LocationTable) + "\" SET \"" + std::string(column) +
            "\" = " + sqlValue);
  }

  static void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }

  fs::path root_;
  std::unique_ptr<LocationStore> store_;
};

TEST_F(LocationStoreTest, DatabaseLivesInTheLibraryFolderBesideTheDocuments) {
  EXPECT_EQ(fs::weakly_canonical(LocationStore::DatabasePath()).parent_path(),
            fs::weakly_canonical(fdn::Folders::Library()));
  EXPECT_TRUE(fs::is_regular_file(LocationStore::DatabasePath()));
}

TEST_F(LocationStoreTest, ResetRecreatesEmptyTablesWhileKeepingTheFileKeepsRows) {
  LocalTextRecord text;
  text.Text1 = "one";
  ASSERT_EQ(store_->Save(FullRecord("Ames")), 1);
  ASSERT_EQ(store_->SaveLocalTextRecord(text), 1);

  auto kept = MakeStore(false);
  EXPECT_EQ(kept->GetAll().size(), 1u);
  EXPECT_EQ(kept->GetLocalTextRecord().Text1, "one");

  auto fresh = MakeStore(true);
  EXPECT_TRUE(fresh->GetAll().empty());
  EXPECT_EQ(fresh->GetLocalTextRecord(), LocalTextRecord{});
  EXPECT_EQ(fresh->Save(FullRecord("Boone")), 1);
  EXPECT_EQ(fresh->GetAll().front().Id, 1);
}

TEST_F(LocationStoreTest, AKeptFileLeftInWalModeIsUsedInRollbackModeAndKeepsItsRows) {
  ASSERT_EQ(store_->Save(FullRecord("Ames")), 1);
  store_.reset();
  {
    SQLite::Database db(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
    ASSERT_EQ(db.execAndGet("PRAGMA journal_mode = WAL").getString(), "wal");
  }

  auto kept = MakeStore(false);
  EXPECT_EQ(kept->Save(FullRecord("Boone")), 1);
  ASSERT_EQ(kept->GetAll().size(), 2u);
  EXPECT_EQ(kept->GetAll()[1].Name, "Boone");
  EXPECT_FALSE(fs::exists(LocationStore::DatabasePath() + "-wal"));
  SQLite::Database db(LocationStore::DatabasePath(), SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "delete");
}

// Each connection holds its file lock until it closes, so the lock must be gone once an
// operation has returned, whether it read, wrote or failed.
TEST_F(LocationStoreTest, EveryOperationLeavesTheFileUnlockedForOtherConnections) {
  const auto expectUnlocked = [](const char* after) {
    SQLite::Database db(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
    EXPECT_NO_THROW(db.exec("BEGIN EXCLUSIVE; COMMIT")) << "after " << after;
  };
  store_->Save(FullRecord("Ames"));
  expectUnlocked("a save");
  store_->GetAll();
  expectUnlocked("a read");
  LocationRecord beyond;
  beyond.Id = 999;
  store_->Save(beyond);
  expectUnlocked("an update of no row");
  SetColumn(names::Latitude, "'north'");
  EXPECT_ANY_THROW(store_->GetAll());
  expectUnlocked("a failed read");
}

TEST_F(LocationStoreTest, SaveInsertsNewRecordsInOrderAndReadsBackStoredProperties) {
  const LocationRecord ames = FullRecord("Ames");
  LocationRecord sparse;  // absent Field02, Field03 and Name; everything else default
  sparse.Category2 = true;

  EXPECT_EQ(store_->Save(ames), 1);
  EXPECT_EQ(store_->Save(ames), 1);  // Id stays 0, so this is a second row
  EXPECT_EQ(store_->Save(sparse), 1);

  const auto all = store_->GetAll();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], AsStored(ames, all[0].Id));
  EXPECT_EQ(all[1], AsStored(ames, all[1].Id));
  EXPECT_EQ(all[2], AsStored(sparse, all[2].Id));
  EXPECT_EQ(all[2].Field02, std::optional<std::string>(""));
  EXPECT_LT(all[0].Id, all[1].Id);
  EXPECT_LT(all[1].Id, all[2].Id);
  EXPECT_EQ(store_->Get(all[1].Id), all[1]);
}

TEST_F(LocationStoreTest, SaveWithAnIdUpdatesThatRowOnly) {
  store_->Save(FullRecord("Ames"));
  store_->Save(FullRecord("Boone"));
  LocationRecord changed = store_->GetAll()[0];
  changed.Name = "Ames East";
  changed.Field02 = std::nullopt;
  changed.City = "Nevada";
  changed.Coordinate = {41.5, -93.1};
  changed.Category1 = false;
  changed.Category5 = true;

  EXPECT_EQ(store_->Save(changed), 1);
  const auto all = store_->GetAll();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], AsStored(changed, changed.Id));
  EXPECT_EQ(all[1].Name, "Boone");

  LocationRecord missing = changed;
  missing.Id = 999;
  EXPECT_EQ(store_->Save(missing), 0);
  EXPECT_EQ(store_->GetAll().size(), 2u);
}

TEST_F(LocationStoreTest, OnlyTheStoredValueOneReadsAsASetCategory) {
  store_->Save(LocationRecord{});
  const std::pair<std::string_view, bool LocationRecord::*> categories[] = {
      {names::Category1, &LocationRecord::Category1},
      {names::Category2, &LocationRecord::Category2},
      {names::Category3, &LocationRecord::Category3},
      {names::Category4, &LocationRecord::Category4},
      {names::Category5, &LocationRecord::Category5},
      {names::Category6, &LocationRecord::Category6},
  };
  for (auto [column, flag] : categories) {
    for (auto [value, expected] : {std::pair{"1", true}, {"0", false}, {"2", false}}) {
      SCOPED_TRACE(std::string(column) + " = " + value);
      SetColumn(column, value);
      LocationRecord want;
      want.*flag = expected;
      const LocationRecord got = store_->GetAll().at(0);
      EXPECT_EQ(got, AsStored(want, got.Id));
    }
    SetColumn(column, "0");
  }
}

TEST_F(LocationStoreTest, GetAndDeleteByIdentifier) {
  store_->Save(FullRecord("Ames"));
  store_->Save(FullRecord("Boone"));
  const auto all = store_->GetAll();

  EXPECT_EQ(store_->Get(all[1].Id).Name, "Boone");
  EXPECT_EQ(store_->Get(12345), LocationRecord{});

  EXPECT_EQ(store_->Delete(all[0].Id), 1);
  EXPECT_EQ(store_->Delete(all[0].Id), 0);
  EXPECT_EQ(store_->Get(all[0].Id), LocationRecord{});
  ASSERT_EQ(store_->GetAll().size(), 1u);

  store_->Save(FullRecord("Colo"));
  EXPECT_EQ(store_->DeleteAll(), 2);
  EXPECT_EQ(store_->DeleteAll(), 0);
  EXPECT_TRUE(store_->GetAll().empty());
}

TEST_F(LocationStoreTest, IdentifiersBeyondThirtyTwoBitsAreRefusedNotTruncated) {
  store_->Save(FullRecord("Ames"));
  const std::intptr_t wrapsToRowOne = (std::intptr_t{1} << 32) + 1;
  LocationRecord r = store_->GetAll()[0];
  r.Id = wrapsToRowOne;
  r.Name = "overwritten";

  EXPECT_THROW(store_->Get(wrapsToRowOne), sys::OverflowException);
  EXPECT_THROW(store_->Delete(wrapsToRowOne), sys::OverflowException);
  EXPECT_THROW(store_->Save(r), sys::OverflowException);
  ASSERT_EQ(store_->GetAll().size(), 1u);
  EXPECT_EQ(store_->GetAll()[0].Name, "Ames");
}

TEST_F(LocationStoreTest, GetAllWithCategory6KeepsOnlyThoseRowsInStoreOrder) {
  for (auto [name, category6] :
       {std::pair{"a", true}, {"b", false}, {"c", true}, {"d", false}, {"e", true}}) {
    LocationRecord r = FullRecord(name);
    r.Category6 = category6;
    store_->Save(r);
  }
  std::vector<std::string> got;
  for (const auto& r : store_->GetAllWithCategory6()) got.push_back(*r.Name);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "e"}));
}

TEST_F(LocationStoreTest, LocalTextRecordKeepsOnlyTheLastSavedRow) {
  EXPECT_EQ(store_->GetLocalTextRecord(), LocalTextRecord{});

  LocalTextRecord first{"a1", "a2", "a3", "a4", "a5"};
  LocalTextRecord second{"b1", std::nullopt, "b3", "b4", "b5"};
  EXPECT_EQ(store_->SaveLocalTextRecord(first), 1);
  EXPECT_EQ(store_->SaveLocalTextRecord(second), 1);

  SQLite::Database db(LocationStore::DatabasePath(), SQLite::OPEN_READONLY);
  EXPECT_EQ(
      db.execAndGet("SELECT COUNT(*) FROM \"" + std::string(names::LocalTextTable) + "\"").getInt(),
      1);
  second.Text2 = "";  // stored as NULL, read back as the empty text
  EXPECT_EQ(store_->GetLocalTextRecord(), second);
}

TEST_F(LocationStoreTest, ColumnValuesThatAreNoNumbersFailInsteadOfReadingAsZero) {
  struct Case {
    std::string_view column;
    std::string value;
  };
  const Case cases[] = {
      {names::Latitude, "'north'"}, {names::Longitude, "NULL"},       {names::Category1, "NULL"},
      {names::Category4, "'yes'"},  {names::Category6, "5000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " = " + c.value);
    store_ = MakeStore(true);
    store_->Save(FullRecord("Ames"));
    SetColumn(c.column, c.value);
    EXPECT_THROW(store_->GetAll(), sys::Exception);
    EXPECT_THROW(store_->Get(1), sys::Exception);
  }
  // Numbers kept as text still convert.
  store_ = MakeStore(true);
  store_->Save(FullRecord("Ames"));
  SetColumn(names::Latitude, "' 41.25 '");
  SetColumn(names::Category2, "'1'");
  const LocationRecord r = store_->Get(1);
  EXPECT_DOUBLE_EQ(r.Coordinate.latitude, 41.25);
  EXPECT_TRUE(r.Category2);
}

TEST_F(LocationStoreTest, AFileThatIsNoDatabaseFailsClearlyAndReleasesTheLock) {
  store_->Save(FullRecord("Ames"));
  WriteFile(LocationStore::DatabasePath(), std::string(4096, 'x'));

  const auto expectNotADatabase = [](auto operation) {
    try {
      operation();
      ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
  };
  expectNotADatabase([&] { store_->GetAll(); });
  expectNotADatabase([&] { store_->Save(FullRecord("Boone")); });
  expectNotADatabase([&] { store_->DeleteAll(); });
  expectNotADatabase([&] { store_->GetLocalTextRecord(); });
  // A store kept on it says why on standard error, and its operations fail the same way.
  ::testing::internal::CaptureStderr();
  auto kept = MakeStore(false);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("not a database"), std::string::npos);
  expectNotADatabase([&] { kept->GetAll(); });

  // Another thread gets the lock at once, and a reset store works on the same path again.
  // (Detached, so a leaked lock fails the test instead of hanging it.)
  auto saved = std::make_shared<std::promise<int>>();
  auto result = saved->get_future();
  std::thread([saved] {
    try {
      saved->set_value(LocationStore(true).Save(FullRecord("Colo")));
    } catch (...) {
      saved->set_exception(std::current_exception());
    }
  }).detach();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(store_->GetAll().size(), 1u);
}

TEST_F(LocationStoreTest, ADatabasePathTakenByAFolderFailsEachOperationUntilItIsFreed) {
  store_.reset();
  fs::remove(LocationStore::DatabasePath());
  fs::create_directory(LocationStore::DatabasePath());
  WriteFile((fs::path(LocationStore::DatabasePath()) / "inside").string(), "x");
  // The constructor names the file on standard error and returns: the app goes on without it.
  ::testing::internal::CaptureStderr();
  store_ = MakeStore(true);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(LocationStore::DatabasePath()),
            std::string::npos);
  EXPECT_ANY_THROW(store_->GetAll());
  EXPECT_ANY_THROW(store_->Save(FullRecord("Ames")));
  // Each operation prepares the file again first: once the path is free, they work.
  fs::remove_all(LocationStore::DatabasePath());
  EXPECT_EQ(store_->Save(FullRecord("Ames")), 1);
  EXPECT_EQ(store_->GetAll().size(), 1u);
}

TEST_F(LocationStoreTest, ReplaceAllSwapsTheRowsInOneGoAndRefusesRecordsWithIdentifiers) {
  store_->Save(FullRecord("Old"));
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& r : store_->GetAll()) out.push_back(r.Name.value_or("?"));
    return out;
  };
  EXPECT_EQ(store_->ReplaceAll([](const LocationStore::RecordSink& save) {
    save(FullRecord("Ames"));
    save(FullRecord("Boone"));
  }),
            2);
  EXPECT_EQ(names(), (std::vector<std::string>{"Ames", "Boone"}));

  LocationRecord stored = FullRecord("Colo");
  stored.Id = 7;
  EXPECT_ANY_THROW(store_->ReplaceAll([&](const LocationStore::RecordSink& save) {
    save(FullRecord("Nevada"));
    save(stored);
  }));
  EXPECT_EQ(names(), (std::vector<std::string>{"Ames", "Boone"})) << "as it was";

  // Held by another program, the table cannot be replaced, and stays as it was.
  OtherProgram other("BEGIN EXCLUSIVE");
  ASSERT_TRUE(other.Holding());
  EXPECT_EQ(
      Outcome([&] {
        store_->ReplaceAll([](const LocationStore::RecordSink& save) { save(FullRecord("X")); });
      }),
      kLocked);
  ASSERT_TRUE(other.Release());
  EXPECT_EQ(names(), (std::vector<std::string>{"Ames", "Boone"}));
}

TEST_F(LocationStoreTest, OperationsFromManyThreadsAndInstancesNeverCollide) {
  constexpr int kThreads = 4;
  constexpr int kSavesEach = 40;
  std::vector<std::unique_ptr<LocationStore>> stores;
  for (int t = 0; t < kThreads; ++t) stores.push_back(MakeStore(false));
  std::vector<std::future<int>> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.push_back(std::async(std::launch::async, [t, store = stores[t].get()] {
      int saved = 0;
      for (int i = 0; i < kSavesEach; ++i) {
        saved += store->Save(FullRecord(std::string("t").append(std::to_string(t))));
        store->GetAllWithCategory6();
      }
      return saved;
    }));
  int saved = 0;
  for (auto& w : workers) saved += w.get();
  EXPECT_EQ(saved, kThreads * kSavesEach);
  EXPECT_EQ(store_->GetAll().size(), static_cast<size_t>(kThreads * kSavesEach));
}

struct LockCase {
  const char* holder;  // what the lock holder runs and keeps open
  const char* read;    // what a read by the other side gives meanwhile
  const char* write;   // and a write
};

// Whoever holds a lock, the other side may do what SQLite's locking allows it: read beside a
// reader or a writer that has not yet committed, nothing beside a committing writer. No side
// waits: the store has no busy timeout, so a held file fails the operation at once.
constexpr LockCase kLockCases[] = {
    {"BEGIN; SELECT count(*) FROM sqlite_master", "ok", kLocked},
    {"BEGIN IMMEDIATE", "ok", kLocked},
    {"PRAGMA locking_mode = NORMAL; BEGIN IMMEDIATE", "ok", kLocked},
    {"BEGIN EXCLUSIVE", kLocked, kLocked},
};

TEST_F(LocationStoreTest, TheStoreAndAnotherProgramLockEachOtherOut) {
  for (const LockCase& c : kLockCases) {
    SCOPED_TRACE(c.holder);
    {
      OtherProgram other(c.holder);
      ASSERT_TRUE(other.Holding());
      EXPECT_EQ(Outcome([&] { store_->GetAll(); }), c.read) << "store read";
      EXPECT_EQ(Outcome([&] { store_->Save(LocationRecord{}); }), c.write) << "store write";
      ASSERT_TRUE(other.Release());
    }
    {
      // A store connection, with the store's settings, holding the lock.
      auto own = OpenLocationConnection(LocationStore::DatabasePath());
      own->exec(c.holder);
      SQLite::Database outside(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
      EXPECT_EQ(Outcome([&] { outside.execAndGet("SELECT count(*) FROM sqlite_master"); }), c.read)
          << "outside read";
      EXPECT_EQ(Outcome([&] { InsertThrough(outside); }), c.write) << "outside write";
      own->exec("COMMIT");
    }
    EXPECT_EQ(Outcome([&] { store_->Save(LocationRecord{}); }), "ok") << "once released";
    SQLite::Database outside(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
    EXPECT_EQ(Outcome([&] { InsertThrough(outside); }), "ok") << "once released";
  }
  EXPECT_EQ(store_->GetAll().size(), 2 * std::size(kLockCases));
}

// A writer that dies in the middle of its work leaves no lock behind, and what it had not
// committed is not there. One killed at any moment of a run of saves may leave a damaged file
// (no fsync, journal in memory); the next start rebuilds it, as every start does.
TEST_F(LocationStoreTest, AWriterThatCrashesLeavesTheStoreUsable) {
  ASSERT_EQ(store_->Save(FullRecord("Ames")), 1);
  {
    OtherProgram crashing(
        std::string("BEGIN EXCLUSIVE; DELETE FROM \"") + std::string(names::LocationTable) + "\"",
        true);
    ASSERT_TRUE(crashing.Holding());
    EXPECT_EQ(Outcome([&] { store_->GetAll(); }), kLocked);
    crashing.Kill();
  }
  ASSERT_EQ(store_->GetAll().size(), 1u);
  EXPECT_EQ(store_->Save(FullRecord("Boone")), 1);
  EXPECT_EQ(store_->GetAll().size(), 2u);

  int started[2];
  ASSERT_EQ(pipe(started), 0);
  const pid_t saver = fork();
  if (saver == 0) {
    close(started[0]);
    try {
      LocationStore store(false);
      char byte = 1;
      if (store.Save(FullRecord("Colo")) != 1 || write(started[1], &byte, 1) != 1) _exit(1);
      for (;;) store.Save(FullRecord("Colo"));
    } catch (...) {
    }
    _exit(1);
  }
  close(started[1]);
  char byte = 0;
  const bool saving = read(started[0], &byte, 1) == 1;
  close(started[0]);
  if (saving) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(saver, SIGKILL);
  int status = 0;
  waitpid(saver, &status, 0);
  ASSERT_TRUE(saving);
  ASSERT_TRUE(WIFSIGNALED(status));

  store_ = MakeStore(true);
  EXPECT_EQ(store_->Save(FullRecord("Dows")), 1);
  ASSERT_EQ(store_->GetAll().size(), 1u);
  EXPECT_EQ(store_->GetAll()[0].Name, "Dows");
}

}  // namespace
