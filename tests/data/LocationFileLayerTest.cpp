#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "data/LocationCommands.h"
#include "data/LocationNames.h"
#include "data/LocationStore.h"
#include "foundation/Folders.h"

namespace {

namespace fs = std::filesystem;

// A store on a file of its own; `Outside` opens the same file through SQLite's own layer, as
// another program would.
class LocationFileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fieldapp-layer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    fdn::Folders::EnsureStandard();
    ::testing::internal::CaptureStdout();
    store_ = std::make_unique<LocationStore>(true);
    ::testing::internal::GetCapturedStdout();
  }

  void TearDown() override {
    store_.reset();
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(root_);
  }

  static SQLite::Database Outside() {
    return SQLite::Database(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
  }

  fs::path root_;
  std::unique_ptr<LocationStore> store_;
};

// "ok", or the failure's text.
std::string Outcome(const std::function<void()>& operation) {
  try {
    operation();
    return "ok";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Another program with a connection through SQLite's own layer, which runs `holder` and keeps
// what it locked until `Release`. A process of its own: within one process, closing any
// descriptor of a file drops every lock of SQLite's own layer on it.
class OtherProgram {
 public:
  explicit OtherProgram(const std::string& holder) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      int status = 1;
      try {
        SQLite::Database db(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
        db.exec(holder);
        char byte = 1;
        if (write(ready[1], &byte, 1) == 1 && read(release[0], &byte, 1) == 1) {
          db.exec("COMMIT");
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

  bool Holding() const { return holding_; }

  // Commits and ends; true when the program did both.
  bool Release() {
    char byte = 1;
    const bool told = write(release_, &byte, 1) == 1;
    close(release_);
    int status = 0;
    return told && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

constexpr char kLocked[] = "database is locked";

struct LockCase {
  const char* holder;     // what the lock holder runs and keeps open
  const char* read;       // what a read by the other side gives meanwhile
  const char* write;      // and a write
  const char* storeRead;  // a read beside a store connection that runs the holder
};

// Whoever holds a lock, the other side may do what SQLite's locking allows it: read beside a
// reader or a writer that has not yet committed, nothing beside a committing writer. A store
// connection is in exclusive locking mode, which takes the exclusive lock at its first write,
// unless it is set back to normal.
constexpr LockCase kLockCases[] = {
    {"BEGIN; SELECT count(*) FROM sqlite_master", "ok", kLocked, "ok"},
    {"BEGIN IMMEDIATE", "ok", kLocked, kLocked},
    {"PRAGMA locking_mode = NORMAL; BEGIN IMMEDIATE", "ok", kLocked, "ok"},
    {"BEGIN EXCLUSIVE", kLocked, kLocked, kLocked},
};

TEST_F(LocationFileLayerTest, TheStoreAndSqlitesOwnLayerLockEachOtherOut) {
  const auto outsideInsert = [](SQLite::Database& db) {
    SQLite::Statement insert(db, LocationCommands::Get().Insert);
    BindLocation(insert, LocationRecord{});
    insert.exec();
  };
  for (const LockCase& c : kLockCases) {
    SCOPED_TRACE(c.holder);
    OtherProgram other(c.holder);
    ASSERT_TRUE(other.Holding());
    EXPECT_EQ(Outcome([&] { store_->GetAll(); }), c.read) << "store read";
    EXPECT_EQ(Outcome([&] { store_->Save(LocationRecord{}); }), c.write) << "store write";
    ASSERT_TRUE(other.Release());

    {
      auto own = OpenLocationConnection(LocationStore::DatabasePath());
      own->exec(c.holder);
      SQLite::Database outside(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
      EXPECT_EQ(Outcome([&] { outside.execAndGet("SELECT count(*) FROM sqlite_master"); }),
                c.storeRead)
          << "outside read";
      EXPECT_EQ(Outcome([&] { outsideInsert(outside); }), c.write) << "outside write";
      own->exec("COMMIT");
    }
    EXPECT_EQ(Outcome([&] { store_->Save(LocationRecord{}); }), "ok") << "once released";
    SQLite::Database outside(LocationStore::DatabasePath(), SQLite::OPEN_READWRITE);
    EXPECT_EQ(Outcome([&] { outsideInsert(outside); }), "ok") << "once released";
  }
  EXPECT_EQ(store_->GetAll().size(), 2 * std::size(kLockCases));
}

// Its journal would be made beside the link, where nobody reading the real file looks for it.
TEST_F(LocationFileLayerTest, ADatabaseFileThatIsASymbolicLinkIsRefused) {
  ASSERT_EQ(store_->Save(LocationRecord{}), 1);
  const fs::path path = LocationStore::DatabasePath();
  const fs::path real = root_ / "real.db3";
  fs::rename(path, real);
  fs::create_symlink(real, path);

  EXPECT_NE(Outcome([&] { store_->GetAll(); }).find("unable to open"), std::string::npos);
  SQLite::Database direct(real.string(), SQLite::OPEN_READONLY);
  EXPECT_EQ(direct.execAndGet("SELECT count(*) FROM " + std::string(LocationNames::LocationTable))
                .getInt(),
            1);
}

// With a standard stream closed, the database must not take its number: what is written to
// that stream would land in the file.
TEST_F(LocationFileLayerTest, TheDatabaseNeverTakesTheNumberOfAClosedStandardStream) {
  const std::string path = fs::canonical(LocationStore::DatabasePath()).string();
  const auto databaseOnAStandardStream = [&] {
    char target[4096];
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      const ssize_t n =
          readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, n) == path) return true;
    }
    return false;
  };
  EXPECT_EXIT(
      {
        close(STDERR_FILENO);
        auto connection = OpenLocationConnection(LocationStore::DatabasePath());
        connection->exec("SELECT count(*) FROM sqlite_master");
        _exit(databaseOnAStandardStream() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
