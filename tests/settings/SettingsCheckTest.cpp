// The start-up check of the settings: each wrong value is one line naming its setting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/SettingsCheck.h"

namespace fs = std::filesystem;

namespace {

struct Case {
  const char* variable;
  const char* value;
  const char* problem;  // the whole line; empty: the value is usable
};

// The limits are inclusive: a timeout of 1 or 600 and a longitude of -180 pass, while 0.999, 601
// and a latitude of -90.5 do not. A comma is no decimal point, so 41,5868 is refused, as are inf
// and nan. An address format may skip or reorder its placeholders, since {3} before {0} passes for
// the bids page, but {4} lies past its four values. A format that can be filled must still make an
// http or https address; radar.png and ftp fail there, with a different message.
const Case kCases[] = {
    {"FIELDAPP_ACCOUNT_SERVICE_URL_1", "not a url",
     "FIELDAPP_ACCOUNT_SERVICE_URL_1: 'not a url': The service address is not an http or https "
     "URL."},
    {"FIELDAPP_ACCOUNT_SERVICE_URL_0", "http://accounts.example.com/AccountService.svc",
     "FIELDAPP_ACCOUNT_SERVICE_URL_0: 'http://accounts.example.com/AccountService.svc': The "
     "account service address must use https; plain http is accepted only for an address on "
     "this device (loopback)."},
    {"FIELDAPP_ACCOUNT_SERVICE_URL_2", "https://accounts.example.com/AccountService.svc", ""},
    {"FIELDAPP_ACCOUNT_SERVICE_URL_2", "http://localhost:9000/AccountService.svc", ""},
    {"FIELDAPP_EXTRA_CA_FILE", "/nonexistent/authorities.pem",
     "FIELDAPP_EXTRA_CA_FILE: there is no readable file '/nonexistent/authorities.pem'."},
    {"FIELDAPP_BIDS_PAGE_URL_FORMAT", "https://example.com/bids?l={3}&s={0}", ""},
    {"FIELDAPP_BIDS_PAGE_URL_FORMAT", "https://example.com/bids?l={4}",
     "FIELDAPP_BIDS_PAGE_URL_FORMAT: 'https://example.com/bids?l={4}' is not an address format "
     "with placeholders {0} to {3}."},
    {"FIELDAPP_MARKETS_PAGE_URL_FORMAT", "https://example.com/markets?w={2",
     "FIELDAPP_MARKETS_PAGE_URL_FORMAT: 'https://example.com/markets?w={2' is not an address "
     "format with placeholders {0} to {2}."},
    // The check fills each format as the app does: what the filler does not take stops the app.
    {"FIELDAPP_CONDITIONS_URL_FORMAT", "https://example.com/{0:d}.xml",
     "FIELDAPP_CONDITIONS_URL_FORMAT: 'https://example.com/{0:d}.xml' is not an address format "
     "with placeholders {0} to {0}."},
    {"FIELDAPP_RADAR_URL_FORMAT", "https://example.com/r?w={4:x}&h={5}&b={0}{1}{2}{3}",
     "FIELDAPP_RADAR_URL_FORMAT: 'https://example.com/r?w={4:x}&h={5}&b={0}{1}{2}{3}' is not an "
     "address format with placeholders {0} to {5}."},
    {"FIELDAPP_FORECAST_URL_FORMAT", "https://example.com/f/{0:>100000000}/{1}",
     "FIELDAPP_FORECAST_URL_FORMAT: 'https://example.com/f/{0:>100000000}/{1}' is not an address "
     "format with placeholders {0} to {1}."},
    {"FIELDAPP_OBSERVATION_URL_FORMAT", "https://example.com/{{o}}/{1}/{0}", ""},
    {"FIELDAPP_RADAR_URL_FORMAT", "radar.png?box={0},{1},{2},{3}",
     "FIELDAPP_RADAR_URL_FORMAT: 'radar.png?box={0},{1},{2},{3}' does not make an http or https "
     "address."},
    {"FIELDAPP_CONDITIONS_URL_FORMAT", "ftp://example.com/{0}.xml",
     "FIELDAPP_CONDITIONS_URL_FORMAT: 'ftp://example.com/{0}.xml' does not make an http or https "
     "address."},
    {"FIELDAPP_LOCATION_FILE", "/nonexistent/locations.txt",
     "FIELDAPP_LOCATION_FILE: there is no readable file '/nonexistent/locations.txt'."},
    {"FIELDAPP_FALLBACK_LATITUDE", "41,5868",
     "FIELDAPP_FALLBACK_LATITUDE: '41,5868' is not a number of degrees between -90 and 90."},
    {"FIELDAPP_FALLBACK_LATITUDE", "-90.5",
     "FIELDAPP_FALLBACK_LATITUDE: '-90.5' is not a number of degrees between -90 and 90."},
    {"FIELDAPP_FALLBACK_LONGITUDE", "inf",
     "FIELDAPP_FALLBACK_LONGITUDE: 'inf' is not a number of degrees between -180 and 180."},
    {"FIELDAPP_FALLBACK_LONGITUDE", "-180", ""},
    {"FIELDAPP_FALLBACK_LATITUDE", "42.03", ""},
    {"FIELDAPP_SERVICE_TIMEOUT_SECONDS", "0",
     "FIELDAPP_SERVICE_TIMEOUT_SECONDS: '0' is not a number of seconds from 1 up to 600."},
    {"FIELDAPP_SERVICE_TIMEOUT_SECONDS", "1,5",
     "FIELDAPP_SERVICE_TIMEOUT_SECONDS: '1,5' is not a number of seconds from 1 up to 600."},
    {"FIELDAPP_SERVICE_TIMEOUT_SECONDS", "601",
     "FIELDAPP_SERVICE_TIMEOUT_SECONDS: '601' is not a number of seconds from 1 up to 600."},
    // Under a second every request would time out before it is answered.
    {"FIELDAPP_SERVICE_TIMEOUT_SECONDS", "0.999",
     "FIELDAPP_SERVICE_TIMEOUT_SECONDS: '0.999' is not a number of seconds from 1 up to 600."},
    {"FIELDAPP_SERVICE_TIMEOUT_SECONDS", "nan",
     "FIELDAPP_SERVICE_TIMEOUT_SECONDS: 'nan' is not a number of seconds from 1 up to 600."},
    {"FIELDAPP_SERVICE_TIMEOUT_SECONDS", "1", ""},
    {"FIELDAPP_SERVICE_TIMEOUT_SECONDS", "600", ""},
    {"FIELDAPP_SERVICE_TIMEOUT_SECONDS", "2.5", ""},
};

// Sets one variable for the test's life.
class ScopedVariable {
 public:
  // The 1 makes setenv replace a value already present. setenv copies both strings, so value may
  // be a short-lived buffer, but the name pointer is kept for the destructor and has to outlive
  // this object.
  ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  // Removes the variable instead of bringing back an earlier value, so whatever runs next sees the
  // setting as not given.
  ~ScopedVariable() { ::unsetenv(name_); }
  // A copy would unset the variable on its own destruction while the first object still counts on
  // it.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
};

TEST(SettingsCheckTest, TheDefaultsAreUsable) {
  // Usable settings give an empty list. Comparing with a vector, rather than asking empty(), makes
  // a failure print the unexpected lines.
  EXPECT_EQ(SettingsCheck::Problems(), std::vector<std::string>{});
}

TEST(SettingsCheckTest, EachWrongValueIsOneLineNamingItsSetting) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    ScopedVariable variable(c.variable, c.value);
    // The check has to read the environment anew at every call, or a later case would be judged by
    // an earlier case's value.
    const auto problems = SettingsCheck::Problems();
    if (*c.problem == '\0') {
      EXPECT_EQ(problems, std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(problems, std::vector<std::string>{c.problem});
  }
}

TEST(SettingsCheckTest, EveryWrongValueIsNamedAndAControlCharacterStaysInItsLine) {
  // The line break comes back as a question mark, giving 'north?', so this problem cannot spread
  // over two lines of output.
  ScopedVariable latitude("FIELDAPP_FALLBACK_LATITUDE", "north\n");
  ScopedVariable file("FIELDAPP_LOCATION_FILE", "/nonexistent/l.txt");
  EXPECT_EQ(SettingsCheck::Problems(),
            (std::vector<std::string>{
                "FIELDAPP_LOCATION_FILE: there is no readable file '/nonexistent/l.txt'.",
                "FIELDAPP_FALLBACK_LATITUDE: 'north?' is not a number of degrees between -90 and "
                "90."}));
}

TEST(SettingsCheckTest, ALocationFileLongerThanAnyBusinessIsRefused) {
  const fs::path file =
      fs::temp_directory_path() / ("fieldapp-lines-" + std::to_string(::getpid()) + ".txt");
  ScopedVariable variable("FIELDAPP_LOCATION_FILE", file.c_str());
  // Each call starts the file afresh, and the stream closes when the lambda returns, so the check
  // finds the full text on disk.
  const auto write = [&](long lines) {
    std::ofstream out(file, std::ios::trunc);
    for (long i = 0; i < lines; ++i) out << "x\n";
  };
  write(10'000);
  EXPECT_EQ(SettingsCheck::Problems(), std::vector<std::string>{}) << "up to the limit";
  // 10,001 lines of two bytes make 20,002 bytes, far below the 4,194,304 the size limit allows, so
  // the line count alone causes the refusal.
  write(10'001);
  EXPECT_EQ(SettingsCheck::Problems(),
            std::vector<std::string>{"FIELDAPP_LOCATION_FILE: the file '" + file.string() +
                                     "' has more than 10000 lines."});
  fs::remove(file);
}

// Each file a setting names is read only as a regular file of a bounded size: a FIFO would hold
// the start for good, a device read as endless, a folder as no locations.
TEST(SettingsCheckTest, OnlyARegularFileOfBoundedSizeIsTakenForAFileSetting) {
  const fs::path scratch =
      fs::temp_directory_path() / ("fieldapp-files-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  const fs::path fifo = scratch / "fifo";
  // Nothing here opens the FIFO for writing, so a check that opened it for ordinary reading would
  // hang the test, not fail it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Sparse: the size is what counts, not the bytes written.
  const auto sized = [&](const char* name, std::uintmax_t size) {
    const fs::path path = scratch / name;
    // resize_file needs an existing file, so one byte is written first; the unnamed stream closes
    // at the end of this statement, before the size is changed.
    std::ofstream(path).put('x');
    fs::resize_file(path, size);
    return path.string();
  };
  // 4 * 1024 * 1024 is 4,194,304, the number in the message: one byte more is refused, and the
  // exact size below is accepted.
  const std::string largeList = sized("locations.txt", 4 * 1024 * 1024 + 1);
  // After its first byte this file holds zeros and no line break, so it stays clear of the limit
  // on lines too.
  const std::string fullList = sized("full.txt", 4 * 1024 * 1024);
  const std::string largeAuthorities = sized("ca.pem", 4 * 1024 * 1024 + 1);
  struct FileCase {
    const char* variable;
    std::string value;
    std::string problem;  // after "VARIABLE: "; empty: usable
  };
  const auto notRegular = [](const std::string& path) {
    std::string line = "'";
    line += path;
    line += "' is not a regular file.";
    return line;
  };
  const auto tooLarge = [](const std::string& path) {
    std::string line = "the file '";
    line += path;
    line += "' has more than 4194304 bytes.";
    return line;
  };
  // A device such as /dev/zero reports a size of zero, so a limit on the reported size alone would
  // let it through; the file type has to be looked at as well.
  const FileCase cases[] = {
      {"FIELDAPP_LOCATION_FILE", fifo.string(), notRegular(fifo.string())},
      {"FIELDAPP_EXTRA_CA_FILE", fifo.string(), notRegular(fifo.string())},
      {"FIELDAPP_LOCATION_FILE", scratch.string(), notRegular(scratch.string())},
      {"FIELDAPP_LOCATION_FILE", "/dev/zero", notRegular("/dev/zero")},
      {"FIELDAPP_EXTRA_CA_FILE", "/dev/zero", notRegular("/dev/zero")},
      {"FIELDAPP_LOCATION_FILE", largeList, tooLarge(largeList)},
      {"FIELDAPP_LOCATION_FILE", fullList, ""},
      {"FIELDAPP_EXTRA_CA_FILE", largeAuthorities, tooLarge(largeAuthorities)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    ScopedVariable variable(c.variable, c.value.c_str());
    const auto problems = SettingsCheck::Problems();
    if (c.problem.empty()) {
      EXPECT_EQ(problems, std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(problems, std::vector<std::string>{std::string(c.variable) + ": " + c.problem});
  }
  fs::remove_all(scratch);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct StartUp {
  // Stays -1 when the shell that runs the command did not exit normally.
  int status = -1;
  std::string err;
};

// Starts the app with the settings ("NAME='value' ...") and nothing to show: a run that got
// past the check ends only by the timeout's status (124) after `seconds`.
StartUp StartWith(const std::string& settings, int seconds = 60) {
  const fs::path scratch =
      fs::temp_directory_path() / ("fieldapp-settings-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  const fs::path err = scratch / "err";
  // The settings go in unquoted so the shell splits them into separate NAME=value words for env; a
  // value with shell characters needs its own quotes, as the > in the bids format does.
  // XDG_DATA_HOME points into the scratch folder, which is removed after the run.
  const std::string command = "timeout " + std::to_string(seconds) + " env XDG_DATA_HOME='" +
                              (scratch / "data").string() + "' " + settings + " '" + FIELDAPP_EXE +
                              "' --headless >/dev/null 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  StartUp run;
  run.err = ReadFile(err);
  fs::remove_all(scratch);
  // system() returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512, and
  // WEXITSTATUS turns it back into 2.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(SettingsCheckTest, TheAppStopsAtStartUpWithStatusTwoAndTheLines) {
  const auto run = StartWith(
      "FIELDAPP_FALLBACK_LONGITUDE=west FIELDAPP_BIDS_PAGE_URL_FORMAT='http://h/{0:>100000000}'");
  EXPECT_EQ(run.status, 2);
  // Compares the entire error output, so each problem is one prefixed line and nothing else may be
  // printed. The bids line comes first although the longitude is given first: the order is the
  // check's own.
  EXPECT_EQ(run.err,
            "fieldapp: FIELDAPP_BIDS_PAGE_URL_FORMAT: 'http://h/{0:>100000000}' is not an address "
            "format with placeholders {0} to {3}.\n"
            "fieldapp: FIELDAPP_FALLBACK_LONGITUDE: 'west' is not a number of degrees between "
            "-180 and 180.\n");
}

// A time-out no request can meet would start the app with every weather and degree-day request
// failing at once.
TEST(SettingsCheckTest, ATimeOutUnderASecondStopsTheAppAtStartUp) {
  // These values are above zero, so a check for positive numbers would let them pass. They stay
  // text because the message has to repeat the setting as written, 1e-300 included.
  for (const char* value : {"1e-300", "0.0000000001", "0.5"}) {
    SCOPED_TRACE(value);
    // The check comes before anything starts: well within the few seconds allowed.
    const auto run = StartWith(std::string("FIELDAPP_SERVICE_TIMEOUT_SECONDS=") + value, 10);
    // Fatal, so a start that gets past the check costs one time limit, not one for each value.
    ASSERT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("fieldapp: FIELDAPP_SERVICE_TIMEOUT_SECONDS: '") + value +
                           "' is not a number of seconds from 1 up to 600.\n");
  }
}

}  // namespace
