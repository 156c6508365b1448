// The degree-day calculator end to end: `fieldapp --script` against the weather double.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "WeatherDouble.h"

namespace fs = std::filesystem;

namespace {

// What one `dump` shows of the calculator and its picker.
struct Dump {
  std::string gdd, forecast, latitude, longitude, region, alert;
};

std::string Quoted(const std::string& line) {
  const auto open = line.find('"');
  return open == std::string::npos ? "" : line.substr(open + 1, line.rfind('"') - open - 1);
}

std::vector<Dump> Dumps(const std::string& out) {
  std::vector<Dump> dumps;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("UIWindow ", 0) == 0) dumps.emplace_back();
    if (dumps.empty()) continue;
    auto& dump = dumps.back();
    if (line.find("#GDDValue") != std::string::npos) dump.gdd = Quoted(line);
    if (line.find("#ForecastValue") != std::string::npos) dump.forecast = Quoted(line);
    if (line.find("#Latitude") != std::string::npos) dump.latitude = Quoted(line);
    if (line.find("#Longitude") != std::string::npos) dump.longitude = Quoted(line);
    if (line.find("  region ") != std::string::npos) dump.region = line.substr(line.find("region"));
    if (line.rfind("alert ", 0) == 0) dump.alert = line;
  }
  return dumps;
}

class GddScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() /
               ("fieldapp-gdd-scripts-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // Runs the script ({{WEATHER}} the double's address) with the app's history and forecast
  // pointed at the double; fails the test unless it succeeds. Returns its dumps.
  std::vector<Dump> Run(const std::string& name) {
    const std::string base = weather_.Url("");
    std::string text = ReadTestFile(fs::path(FIELDAPP_GDD_SCRIPTS) / name);
    text = std::regex_replace(text, std::regex(R"(\{\{WEATHER\}\})"), base);
    const fs::path script = scratch_ / name;
    std::ofstream(script) << text;
    // A run that hangs ends as status 124 instead of holding the suite up.
    const std::string command =
        "timeout 120 env XDG_DATA_HOME='" + (scratch_ / "data").string() +
        "' FIELDAPP_TEMPERATURE_HISTORY_URL_FORMAT='" + base +
        "/history.xml?lat={0}&lon={1}&start={2}&end={3}' FIELDAPP_POSITION_FORECAST_URL_FORMAT='" +
        base + "/forecast/position.json?lat={0}&lon={1}' '" + FIELDAPP_EXE + "' --script '" +
        script.string() + "' >'" + (scratch_ / "out").string() + "' 2>'" +
        (scratch_ / "err").string() + "'";
    const int raw = std::system(command.c_str());
    const std::string out = ReadTestFile(scratch_ / "out");
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadTestFile(scratch_ / "err") << out;
    return Dumps(out);
  }

  // The history requests' "start end", in order.
  std::vector<std::string> Ranges() const {
    std::vector<std::string> ranges;
    const std::regex history(R"(^/history\.xml\?end=([^&]*)&lat=([^&]*)&lon=([^&]*)&start=(.*)$)");
    for (const auto& request : weather_.Requests()) {
      std::smatch m;
      if (std::regex_match(request, m, history))
        ranges.push_back(m[4].str() + " " + m[1].str() + " at " + m[2].str() + " " + m[3].str());
    }
    return ranges;
  }

  WeatherDouble weather_;
  fs::path scratch_;
};

TEST_F(GddScriptsTest, CalculatorDatePanelAndMapPicker) {
  const auto dumps = Run("calculator.script");
  ASSERT_EQ(dumps.size(), 6u);
  const auto& fromApril = dumps[0];
  const auto& fromJune = dumps[1];
  // Degree days since mid-April are many; since 10 June fewer; the forecast adds to them.
  ASSERT_FALSE(fromApril.gdd.empty());
  EXPECT_GT(std::stoi(fromApril.gdd), std::stoi(fromJune.gdd));
  EXPECT_GT(std::stoi(fromJune.gdd), 0);
  EXPECT_GE(std::stoi(fromJune.forecast), std::stoi(fromJune.gdd));

  const auto ranges = Ranges();
  ASSERT_EQ(ranges.size(), 10u + 2 + 2);
  EXPECT_EQ(ranges[0], "4/15/2024 4/22/2024 at 41.5868 -93.625");
  EXPECT_EQ(ranges[9], "6/17/2024 6/20/2024 at 41.5868 -93.625");
  // The date from the panel, then the emptied latitude filled from the position.
  EXPECT_EQ(ranges[10], "6/10/2024 6/17/2024 at 41.5868 -93.625");
  EXPECT_EQ(ranges[11], "6/17/2024 6/20/2024 at 41.5868 -93.625");
  EXPECT_EQ(ranges[12], "6/10/2024 6/17/2024 at 41.5868 -90.5");
  EXPECT_EQ(ranges[13], "6/17/2024 6/20/2024 at 41.5868 -90.5");
  EXPECT_EQ(dumps[2].latitude, "41.5868");
  EXPECT_EQ(dumps[2].longitude, "-90.5");

  // The picker opens at 20 degrees around the fallback position; saving without moving gives
  // the calculator that centre, saving after moving the new one.
  EXPECT_EQ(dumps[3].region, "region 41.5868 -93.625 span 20 20");
  EXPECT_EQ(dumps[4].latitude, "41.5868");
  EXPECT_EQ(dumps[4].longitude, "-93.625");
  EXPECT_EQ(dumps[5].latitude, "44.5");
  EXPECT_EQ(dumps[5].longitude, "-99.25");
}

TEST_F(GddScriptsTest, EveryFailureEndsInItsAlertAndTheResultsStay) {
  const auto dumps = Run("failures.script");
  ASSERT_EQ(dumps.size(), 3u);
  ASSERT_FALSE(dumps[0].gdd.empty());
  EXPECT_TRUE(dumps[0].alert.empty()) << dumps[0].alert;
  EXPECT_NE(dumps[1].alert.find("The temperature history could not be loaded."), std::string::npos)
      << dumps[1].alert;
  for (const auto& dump : {dumps[1], dumps[2]}) {
    EXPECT_EQ(dump.gdd, dumps[0].gdd);
    EXPECT_EQ(dump.forecast, dumps[0].forecast);
  }
}

}  // namespace
