/*
 * Checks where `Folders` puts the app's folders, how it creates them and how it fails when a file
 * blocks the way. The location comes from environment variables, which belong to the whole
 * process, so the fixture saves them, lets each test set its own and restores them afterwards.
 * Each test works under a scratch folder that is emptied before and removed after it. The paths
 * are computed anew from the environment, which lets one test change a variable and ask again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/Folders.h"
#include "system/Exceptions.h"

namespace fs = std::filesystem;
using fdn::Folders;

namespace {

// Points XDG_DATA_HOME and HOME at a scratch folder for the test, and puts them back after.
class FoldersTest : public testing::Test {
 protected:
  // The variables are read before the test body can change them. The process id in the name keeps
  // test processes running side by side apart, and the first removal clears what an earlier run
  // with the same id left.
  void SetUp() override {
    savedXdg_ = Read("XDG_DATA_HOME");
    savedHome_ = Read("HOME");
    scratch_ = fs::path(testing::TempDir()) / ("folders-" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    Restore("XDG_DATA_HOME", savedXdg_);
    Restore("HOME", savedHome_);
    fs::remove_all(scratch_);
  }
  // Returns a copy, because a later `setenv` may invalidate the pointer `getenv` gave. An unset
  // variable gives nullopt, which differs from one set to the empty text.
  static std::optional<std::string> Read(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  // A variable that was unset is removed again, not set to an empty text.
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }

  fs::path scratch_;
  std::optional<std::string> savedXdg_;
  std::optional<std::string> savedHome_;
};

TEST_F(FoldersTest, EnsureStandardMakesThePersonalFolderAndItsSiblingsInTheXdgDataFolder) {
  ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
  EXPECT_EQ(Folders::Personal(), (scratch_ / "data" / "fieldapp" / "Documents").string());

  Folders::EnsureStandard();
  Folders::EnsureStandard();  // a second run finds them and is content

  for (const std::string& folder :
       {Folders::Personal(), Folders::Library(), Folders::Caches(), Folders::Temp()}) {
    // The mask keeps the nine permission bits, which must equal 0700: full access for the owner
    // and none for group or others.
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  // The phone's layout: documents and library are siblings.
  EXPECT_TRUE(fs::equivalent(fs::path(Folders::Personal()) / ".." / "Library", Folders::Library()));
}

TEST_F(FoldersTest, ARelativeOrMissingXdgDataHomeFallsBackToTheHomeFolder) {
  ::setenv("HOME", scratch_.c_str(), 1);
  std::string expected = (scratch_ / ".local" / "share" / "fieldapp" / "Documents").string();
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(Folders::Personal(), expected);
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Folders::Personal(), expected);
}

TEST_F(FoldersTest, AFileInTheWayIsAClearFailure) {
  ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
  // The parent has to exist first, since `ofstream` creates a file but no folders.
  fs::create_directories(scratch_ / "data");
  { std::ofstream(scratch_ / "data" / "fieldapp") << "not a folder"; }
  EXPECT_THROW(Folders::EnsureStandard(), sys::InvalidOperationException);
}

}  // namespace
