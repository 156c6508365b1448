// The locations map end to end: `fieldapp --script`, judged by the trees its `dump` commands
// print and by what the import says on standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An exit code of -1 means the command could not be started or did not end by a normal exit, so a
// check for 0 fails in both cases.
struct ScriptRun {
  int exitCode = -1;
  std::string out;                 // everything on standard output
  std::vector<std::string> dumps;  // one per `dump`, in order
  std::string err;
};

// The lines of a dump that hold the text.
std::vector<std::string> LinesWith(const std::string& dump, const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) lines.push_back(line);
  return lines;
}

// Counts lines, not occurrences, so it relies on the dump giving each annotation a line of its
// own.
size_t Pins(const std::string& dump) {
  return LinesWith(dump, "annotation LocationAnnotation").size();
}

// Runs the built program through the shell, with a data folder of its own under the scratch
// folder, and cuts its output into dumps.
class LocationScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests that run at the same time out of each
    // other's folder.
    scratch_ = fs::temp_directory_path() /
               ("fieldapp-locations-e2e-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    // With an error code remove_all reports a failure there instead of throwing, so a folder that
    // cannot be removed does not fail the test.
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  // Runs the script with the location file (the bundled one when empty).
  ScriptRun RunScript(const std::string& script, const std::string& locationFile = {}) {
    // popen hands back standard output alone, so standard error goes to a file that is read once
    // the program has ended.
    const auto errFile = scratch_ / "stderr.txt";
    // Appends, not "literal" + string: GCC 12 at -O3 reports a false -Wrestrict on the latter.
    std::string command = "XDG_DATA_HOME='";
    command.append((scratch_ / "data").string()).append("' ");
    if (!locationFile.empty())
      command.append("FIELDAPP_LOCATION_FILE='")
          .append(FIELDAPP_TEST_FIXTURES)
          .append("/")
          .append(locationFile)
          .append("' ");
    command.append("'")
        .append(FIELDAPP_EXE)
        .append("' --script '")
        .append(FIELDAPP_TEST_SCRIPTS)
        .append("/")
        .append(script)
        .append("' 2>'")
        .append(errFile.string())
        .append("'");
    ScriptRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    // Reads until fread gives 0, before pclose: a program still writing into a closed pipe would
    // be ended by a signal.
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
      run.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code; after a crash by signal there is no exit
    // code to take from it.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream err;
    err << std::ifstream(errFile).rdbuf();
    run.err = err.str();
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      // A window line starts a new dump and later lines join it, so text printed between two dumps
      // ends up in the earlier one. Lines before the first window line are in `out` alone.
      if (line.starts_with("UIWindow ")) run.dumps.emplace_back();
      if (!run.dumps.empty()) run.dumps.back() += line + "\n";
    }
    return run;
  }

  fs::path scratch_;
};

TEST_F(LocationScriptsTest, MapFilterListAndCallout) {
  const ScriptRun run = RunScript("map.script");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Asserted, not expected, because the dumps are indexed below.
  ASSERT_EQ(run.dumps.size(), 5u);
  const auto& map = run.dumps[0];
  EXPECT_FALSE(LinesWith(map, "navigation: MapController").empty()) << map;
  EXPECT_EQ(Pins(map), 40u) << "every bundled location has a category";
  const auto selected = LinesWith(map, "selected");
  ASSERT_EQ(selected.size(), 1u) << map;
  EXPECT_NE(selected[0].find("100 Elevator Rd"), std::string::npos) << "Ames, nearest the device";
  EXPECT_FALSE(LinesWith(map, "region 42.03 -93.62 ").empty()) << "centred on the user";

  EXPECT_EQ(Pins(run.dumps[1]), 40u) << "the filter waits for the panel to close";
  const size_t filtered = Pins(run.dumps[2]);
  EXPECT_LT(filtered, 40u);
  EXPECT_GT(filtered, 0u);
  // Compared with the count from the dump before, so the test does not depend on how many bundled
  // locations pass the filter.
  EXPECT_EQ(Pins(run.dumps[3]), filtered);
  EXPECT_EQ(LinesWith(run.dumps[4], "selected").size(), 1u);
}

TEST_F(LocationScriptsTest, BadLinesAreSkippedAndTheRestShown) {
  const ScriptRun run = RunScript("bad_file.script", "bad-locations.txt");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  EXPECT_EQ(Pins(run.dumps[0]), 4u) << run.dumps[0];
  // Searched in the whole output, since what the import prints before the first window line
  // belongs to no dump. The count of 3 rules out complaints about lines other than 3, 5 and 7.
  EXPECT_EQ(LinesWith(run.out, "Location file line ").size(), 3u) << run.out;
  EXPECT_FALSE(LinesWith(run.out, "Location file line 3:").empty());
  EXPECT_FALSE(LinesWith(run.out, "Location file line 5:").empty());
  EXPECT_FALSE(LinesWith(run.out, "Location file line 7:").empty());
  EXPECT_FALSE(LinesWith(run.dumps[1], "Caf\xEF\xBF\xBD Elevator").empty())
      << "the byte that is no UTF-8 became U+FFFD";
  EXPECT_FALSE(LinesWith(run.dumps[1], "\"237 Main St, Suite 2\"").empty());
  EXPECT_FALSE(LinesWith(run.dumps[1], "Huxley Energy").empty()) << "the last line, no line end";
}

TEST_F(LocationScriptsTest, AnEmptyFileGivesAnEmptyMap) {
  const ScriptRun run = RunScript("empty_file.script", "empty-locations.txt");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  for (const auto& dump : run.dumps) EXPECT_EQ(Pins(dump), 0u);
  EXPECT_FALSE(LinesWith(run.dumps[0], "navigation: MapController").empty());
  EXPECT_EQ(LinesWith(run.out, "Location file line ").size(), 0u);
}

}  // namespace
