// The app end to end: `fieldapp --script FILE`, judged by the trees its `dump` commands print.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AccountServiceDouble.h"
#include "AppFixture.h"
#include "PagesDouble.h"
#include "TestFiles.h"
#include "WeatherDouble.h"
#include "WeatherFeeds.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"

namespace {

struct ScriptResult {
  int exitCode = -1;
  std::vector<std::string> dumps;  // one per `dump`, in order
  std::string beforeDumps;         // what the app wrote to standard output before the first
  std::string err;
};

class ScriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::filesystem::temp_directory_path() /
               ("fieldapp-e2e-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(scratch_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }

  // `name` is a script in the scripts folder, or a path of its own; `environment` holds more
  // NAME='value' settings for the app.
  ScriptResult RunScript(const std::string& name, const std::string& environment = {},
                         const std::filesystem::path& dataFolder = {}) {
    const auto data = dataFolder.empty() ? scratch_ / "data" : dataFolder;
    const std::filesystem::path errFile = data.string() + "-stderr.txt";
    const std::string script =
        name.starts_with("/") ? name : std::string(FIELDAPP_TEST_SCRIPTS) + "/" + name;
    const std::string command = environment + " XDG_DATA_HOME='" + data.string() + "' '" +
                                FIELDAPP_EXE + "' --script '" + script + "' 2>'" +
                                errFile.string() + "'";
    ScriptResult run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string out;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
      out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadTestFile(errFile);

    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("UIWindow ")) run.dumps.emplace_back();
      (run.dumps.empty() ? run.beforeDumps : run.dumps.back()) += line + "\n";
    }
    return run;
  }

  std::filesystem::path scratch_;
};

// The navigation line a dump ends with for a stack holding just this screen.
std::string NavigationOf(SplitViewController::ScreenIndex screen) {
  const auto index = static_cast<size_t>(screen);
  if (screen == SplitViewController::ScreenIndex::StoryboardScreen)
    return "navigation: UIViewController\n";
  return "navigation: " + ScreenClassName(index) + "\n";
}

::testing::AssertionResult Has(const std::string& dump, const std::string& line) {
  if (dump.find("\n" + line + "\n") != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no line \"" << line << "\" in\n" << dump;
}

// Whether `first` stands above `second` (an earlier line).
bool Before(const std::string& dump, const std::string& first, const std::string& second) {
  return dump.find("\n" + first + "\n") < dump.find("\n" + second + "\n");
}

TEST_F(ScriptRunTest, PhoneStartUpMenuAndTopBar) {
  const ScriptResult run = RunScript("phone.script");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 5u);
  using Screen = SplitViewController::ScreenIndex;
  const std::string hidden = "    UITableView (-192, 70, 192, 548) rows 8";
  const std::string shown = "    UITableView (0, 70, 192, 548) rows 8";
  const std::string content = "    UIView (0, 70, 320, 498)";

  // After start-up: the menu hidden behind, the bar's four quarters, the content area, bids only.
  const auto& start = run.dumps[0];
  EXPECT_TRUE(Has(start, hidden));
  EXPECT_TRUE(Has(start, "    UIView (0, 20, 320, 40)"));
  EXPECT_TRUE(Has(start, "      UIButton (0, 0, 80, 40) \"Menu\""));
  EXPECT_TRUE(Has(start, "      UIButton (80, 0, 80, 40) \"Locations\""));
  EXPECT_TRUE(Has(start, "      UIButton (160, 0, 80, 40) \"Bids\""));
  EXPECT_TRUE(Has(start, "      UIButton (240, 0, 80, 40) \"Contact\""));
  EXPECT_TRUE(Has(start, content));
  EXPECT_TRUE(Before(start, hidden, content));
  EXPECT_TRUE(start.ends_with(NavigationOf(Screen::Bids)));
  // Starting writes no empty line: standard output carries only diagnostic lines.
  EXPECT_EQ(("\n" + run.beforeDumps).find("\n\n"), std::string::npos) << run.beforeDumps;

  // The menu button shows the sidebar in front; the empty row leaves it so; the button hides it.
  for (size_t i : {1u, 2u}) {
    EXPECT_TRUE(Has(run.dumps[i], shown)) << i;
    EXPECT_TRUE(Before(run.dumps[i], content, shown)) << i;
    EXPECT_TRUE(run.dumps[i].ends_with(NavigationOf(Screen::Bids))) << i;
  }
  EXPECT_TRUE(Has(run.dumps[3], hidden));

  // The contact button brings the storyboard-only screen.
  EXPECT_TRUE(Has(run.dumps[4], "        UILabel (10, 10, 300, 22) \"Contact Us\""));
  EXPECT_TRUE(run.dumps[4].ends_with(NavigationOf(Screen::StoryboardScreen)));
}

TEST_F(ScriptRunTest, MenuRowsSwitchScreensAndHideTheMenu) {
  const ScriptResult run = RunScript("rows.script");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  using Screen = SplitViewController::ScreenIndex;
  const Screen rows[] = {Screen::StoryboardScreen, Screen::Bids, Screen::Market, Screen::Map,
                         Screen::WeatherMap,       Screen::Gdd,  Screen::Login};
  ASSERT_EQ(run.dumps.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(run.dumps[i].ends_with(NavigationOf(rows[i]))) << run.dumps[i];
    EXPECT_NE(run.dumps[i].find("    UITableView (-192, 70, 192, 548) rows 8\n"),
              std::string::npos);
  }
}

TEST_F(ScriptRunTest, PadContentAreaAndPadScreens) {
  const ScriptResult run = RunScript("pad.script");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  EXPECT_TRUE(Has(run.dumps[0], "    UIView (0, 70, 768, 954)"));
  EXPECT_TRUE(Has(run.dumps[0], "    UIView (0, 20, 768, 40)"));
  EXPECT_TRUE(Has(run.dumps[0], "      UIButton (576, 0, 192, 40) \"Contact\""));
  // The pad layout of the contact screen (40-point margins), not the phone's.
  EXPECT_TRUE(Has(run.dumps[1], "        UILabel (40, 40, 688, 28) \"Contact Us\""));
}

TEST_F(ScriptRunTest, OverlayCoversARequestThenFadesForHalfASecondAndLeaves) {
  const ScriptResult run = RunScript("overlay.script");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  const std::string caption = "UILabel (10, 304, 300, 22) \"Loading...\"";

  // Over everything in the shell's view: the last of its subviews, full screen.
  const auto& running = run.dumps[0];
  const auto overlay = running.find("\n    LoadingOverlay (0, 0, 320, 568)");
  ASSERT_NE(overlay, std::string::npos) << running;
  EXPECT_GT(overlay, running.find("\n    UIView (0, 70, 320, 498)\n"));
  EXPECT_NE(running.find(caption, overlay), std::string::npos) << running;
  // The bids button switched from the contact screen to the bids screen.
  EXPECT_TRUE(running.ends_with(NavigationOf(SplitViewController::ScreenIndex::Bids))) << running;

  EXPECT_NE(run.dumps[1].find("LoadingOverlay"), std::string::npos) << run.dumps[1];
  EXPECT_EQ(run.dumps[2].find("LoadingOverlay"), std::string::npos) << run.dumps[2];
}

TEST_F(ScriptRunTest, AFailingCommandEndsTheRunWithItsLine) {
  const ScriptResult run = RunScript("missing.script");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("missing.script"), std::string::npos) << run.err;
}

TEST_F(ScriptRunTest, WeatherMapCalloutAndForecastPanel) {
  WeatherDouble weather;
  // The script with the double's address, and the app pointed at the double.
  std::string script = ReadTestFile(std::string(FIELDAPP_TEST_SCRIPTS) + "/weather.script");
  for (auto at = script.find("@WEATHER@"); at != std::string::npos; at = script.find("@WEATHER@"))
    script.replace(at, 9, weather.Url(""));
  const auto path = scratch_ / "weather.script";
  std::ofstream(path) << script;
  std::string environment;
  for (const auto& [variable, format] : kWeatherDoubleFormats)
    environment += std::string(variable) + "='" + weather.Url(format) + "' ";

  const ScriptResult run = RunScript(path.string(), environment);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 7u);
  const std::string hidden = "          UIView (-320, 0, 320, 498)";
  const std::string shown = "          UIView (0, 0, 320, 498)";
  const std::string ames =
      "          annotation LocationAnnotation \"100 Elevator Rd, PO Box 100\" 42.0308 -93.6319";
  const std::string boone =
      "          annotation LocationAnnotation \"237 Main St\" 42.0597 -93.8802";

  // The nearest location's pin is selected, the map centred on the reference point, the panel
  // hidden to the left; the weather row's radar picture came from the double.
  EXPECT_TRUE(Has(run.dumps[0], "          region 41.5868 -93.625 span 2.327585294 2"));
  EXPECT_TRUE(Has(run.dumps[0], ames + " selected"));
  EXPECT_TRUE(Has(run.dumps[0], hidden));
  EXPECT_TRUE(Has(run.dumps[0], "          overlay WeatherMapOverlay 36.02958222 -97.0691567"));
  EXPECT_TRUE(run.dumps[0].ends_with("navigation: WeatherMapController\n"));
  // Another pin: the map centres on it; a touch on the callout's name line changes nothing.
  for (size_t i : {1u, 2u}) {
    EXPECT_TRUE(Has(run.dumps[i], "          region 42.0597 -93.8802 span 2.327585294 2")) << i;
    EXPECT_TRUE(Has(run.dumps[i], boone + " selected")) << i;
    EXPECT_TRUE(Has(run.dumps[i], hidden)) << i;
  }
  // The forecast line: Boone's forecast and observation in the panel, over the map.
  const auto& panel = run.dumps[3];
  EXPECT_TRUE(Has(panel, shown));
  EXPECT_TRUE(Has(panel, "            UILabel (10, 70, 300, 30) \"237 Main St, Boone, IA\""));
  EXPECT_NE(panel.find("\"Boone, IA municipal airport,\\nobserved at "), std::string::npos)
      << panel;
  EXPECT_EQ(panel.find("\"--\""), std::string::npos) << "every day filled";
  // Closed without a download; then a failing forecast feed gives the no-data state.
  EXPECT_TRUE(Has(run.dumps[4], hidden));
  EXPECT_TRUE(Has(run.dumps[5], shown));
  EXPECT_TRUE(Has(run.dumps[5], "            UILabel (10, 70, 300, 30) \"No forecast available\""));
  EXPECT_TRUE(Has(run.dumps[5], "              UILabel (0, 0, 53.3333, 20) \"Mon\""));
  // Nothing of the observation shown before stays under it.
  EXPECT_EQ(run.dumps[5].find("municipal airport"), std::string::npos) << run.dumps[5];
  EXPECT_EQ(run.dumps[5].find("\u00B0F"), std::string::npos) << run.dumps[5];
  int forecasts = 0;
  for (const auto& request : weather.Requests())
    forecasts += request.starts_with("/forecast/IA/Boone");
  EXPECT_EQ(forecasts, 2) << "one download per opening, none for closing";
  // A pin under the zoomed radar picture takes the touch.
  EXPECT_TRUE(Has(run.dumps[6], ames + " selected")) << run.dumps[6];
  EXPECT_FALSE(Has(run.dumps[6], boone + " selected"));
}

// ---- The tour under other locales ---------------------------------------------------------

// How a locale writes what a person reads: its decimal separator, and its short date as a pattern
// with the positions of year, month and day.
struct LocaleForm {
  const char* name;
  char decimal;
  const char* date;
  int year, month, day;
};

constexpr LocaleForm kEnglish{"en_US", '.', R"((\d{1,2})/(\d{1,2})/(\d{4}))", 3, 1, 2};
constexpr LocaleForm kOtherForms[] = {
    {"de_DE", ',', R"((\d{1,2})\.(\d{1,2})\.(\d{4}))", 3, 2, 1},
    {"fr_FR", ',', R"((\d{1,2})/(\d{1,2})/(\d{4}))", 3, 2, 1},
};

// A quoted text of a dump as the values it shows: the whole text as a date when it is one, else
// each number in it; the words around them may differ between locales ("$170.00", "170,00 $").
std::string ValuesOf(const std::string& text, const LocaleForm& form) {
  std::smatch date;
  if (std::regex_match(text, date, std::regex(form.date)))
    return "date " + std::to_string(std::stoi(date[form.year])) + "-" +
           std::to_string(std::stoi(date[form.month])) + "-" +
           std::to_string(std::stoi(date[form.day]));
  std::string values;
  const std::string decimal = form.decimal == '.' ? "\\." : std::string(1, form.decimal);
  const std::regex number("-?[0-9]+(" + decimal + "[0-9]+)?");
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) {
    std::string invariant = it->str();
    std::replace(invariant.begin(), invariant.end(), form.decimal, '.');
    double value = 0;
    std::from_chars(invariant.data(), invariant.data() + invariant.size(), value);
    values += std::to_string(value) + " ";
  }
  return values;
}

// A dump line's parts: what lies outside quotes (class, outlet, frame, the platform's invariant
// figures such as a pin's coordinates) kept as it is, each quoted text as its values.
std::vector<std::string> LineValues(const std::string& line, const LocaleForm& form) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '\\' && i + 1 < line.size()) {
      text += line[++i];
    } else if (c == '"') {
      if (quoted) {
        parts.push_back(ValuesOf(text, form));
        parts.emplace_back();
        text.clear();
      }
      quoted = !quoted;
    } else {
      (quoted ? text : parts.back()) += c;
    }
  }
  return parts;
}

// The tour's dumps under another locale show the same values as under en_US, line by line.
::testing::AssertionResult SameValues(const std::vector<std::string>& english,
                                      const std::vector<std::string>& other,
                                      const LocaleForm& form) {
  if (english.size() != other.size())
    return ::testing::AssertionFailure()
           << english.size() << " dumps under en_US, " << other.size() << " under " << form.name;
  for (std::size_t d = 0; d < english.size(); ++d) {
    std::istringstream a(english[d]), b(other[d]);
    std::string lineA, lineB;
    for (int n = 1;; ++n) {
      const bool moreA = static_cast<bool>(std::getline(a, lineA));
      const bool moreB = static_cast<bool>(std::getline(b, lineB));
      if (!moreA && !moreB) break;
      if (moreA != moreB ||
          (lineA != lineB && LineValues(lineA, kEnglish) != LineValues(lineB, form)))
        return ::testing::AssertionFailure()
               << "dump " << d << ", line " << n << ":\n  en_US: " << (moreA ? lineA : "(none)")
               << "\n  " << form.name << ": " << (moreB ? lineB : "(none)");
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether the dump's callout (the selected pin and its bubble) lies in the phone's map (320 x
// 498), below `top`.
::testing::AssertionResult CalloutInMap(const std::string& dump, int top) {
  std::smatch callout;
  if (!std::regex_search(
          dump, callout,
          std::regex(R"(\n +callout \((-?[0-9]+), (-?[0-9]+), ([0-9]+), ([0-9]+)\))")))
    return ::testing::AssertionFailure() << "no callout in\n" << dump;
  const int x = std::stoi(callout[1]), y = std::stoi(callout[2]);
  const int w = std::stoi(callout[3]), h = std::stoi(callout[4]);
  if (x >= 0 && y >= top && x + w <= 320 && y + h <= 498) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << callout[0] << " not inside the map below " << top;
}

// The script without its snapshots (the dumps are what is compared), in the scratch folder.
std::string WithoutSnapshots(const std::string& script) {
  std::string kept;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("snapshot ")) kept += line + "\n";
  return kept;
}

// The whole tour (scripts/tour.script) against the three doubles, once per locale: the pins,
// the degree days and the forecasts are data, and must not change with the person's language.
TEST_F(ScriptRunTest, TheTourShowsTheSameValuesUnderEveryLocale) {
  AccountServiceDouble account;
  PagesDouble pages;
  WeatherDouble weather;
  std::string environment;
  for (const char* variable : Settings::kAccountServiceUrlVariables)
    environment += std::string(variable) + "='" + account.Url() + "' ";
  for (const auto& [variable, format] : std::vector<std::pair<const char*, std::string>>{
           {Settings::kBidsPageAddressFormatVariable, pages.BidsAddressFormat()},
           {Settings::kMarketsPageAddressFormatVariable, pages.MarketsAddressFormat()},
           {Settings::kRadarAddressFormatVariable,
            weather.Url("/radar.png?south={0}&north={1}&west={2}&east={3}&width={4}&height={5}")},
           {Settings::kConditionsAddressFormatVariable, weather.Url("/conditions/{0}.xml")},
           {Settings::kForecastAddressFormatVariable, weather.Url("/forecast/{0}/{1}.json")},
           {Settings::kObservationAddressFormatVariable, weather.Url("/observation/{0}/{1}.json")},
           {Settings::kPositionForecastAddressFormatVariable,
            weather.Url("/forecast/position.json?lat={0}&lon={1}")},
           {Settings::kTemperatureHistoryAddressFormatVariable,
            weather.Url("/history.xml?lat={0}&lon={1}&start={2}&end={3}")}})
    environment += std::string(variable) + "='" + format + "' ";

  // The tour without its snapshots (the dumps are what is compared), on a fixed day, once per
  // locale; the runs go side by side, each with a data folder of its own.
  const std::string tour = ReadTestFile(FIELDAPP_TOUR_SCRIPT);
  ASSERT_NE(tour.find("\nlocale en_US\n"), std::string::npos);
  std::vector<std::string> names = {kEnglish.name};
  for (const auto& form : kOtherForms) names.push_back(form.name);
  std::vector<std::future<ScriptResult>> runs;
  for (const auto& name : names) {
    std::string script;
    std::istringstream lines(tour);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("snapshot ")) continue;
      if (line == "locale en_US") line = "locale " + name + "\nclock 2024-06-20 10:30";
      script += line + "\n";
    }
    const auto path = scratch_ / (name + ".script");
    std::ofstream(path) << script;
    runs.push_back(std::async(std::launch::async, [this, path, name, environment] {
      return RunScript(path.string(), environment, scratch_ / ("data-" + name));
    }));
  }
  std::map<std::string, ScriptResult> results;
  for (std::size_t i = 0; i < names.size(); ++i) results[names[i]] = runs[i].get();

  const auto& english = results[kEnglish.name];
  ASSERT_EQ(english.exitCode, 0) << english.err;
  // The English run itself found what is compared: pins on both maps, degree days, a forecast.
  std::string all;
  for (const auto& dump : english.dumps) all += dump;
  EXPECT_NE(all.find("annotation LocationAnnotation \"100 Elevator Rd, PO Box 100\" 42.0308 "
                     "-93.6319"),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(all, std::regex(R"(#GDDValue \([^)]*\) "[1-9][0-9]*")")));
  EXPECT_NE(all.find("\"374 Railroad St, Nevada, IA\""), std::string::npos);
  // Its last two screens have no device position: the locations map's callout opens below the
  // Filter and List buttons (30 points high on the phone), the weather map's around Des Moines,
  // both inside the map (320 x 498).
  ASSERT_GE(english.dumps.size(), 2u);
  const std::string& locations = english.dumps[english.dumps.size() - 2];
  const std::string& weatherMap = english.dumps.back();
  EXPECT_NE(weatherMap.find("region 41.5868 -93.625 span"), std::string::npos) << weatherMap;
  EXPECT_TRUE(CalloutInMap(locations, 30));
  EXPECT_TRUE(CalloutInMap(weatherMap, 0));
  for (const auto& form : kOtherForms) {
    const auto& other = results[form.name];
    ASSERT_EQ(other.exitCode, 0) << form.name << ": " << other.err;
    EXPECT_TRUE(SameValues(english.dumps, other.dumps, form));
  }
}

// The tour's run from a far fallback position (scripts/tour-far.script, from Austin, Texas, as
// scripts/run starts it): both maps show the nearest location, in Nebraska, selected with its
// whole callout.
TEST_F(ScriptRunTest, TheTourFromAFarFallbackShowsTheNearestPinOnBothMaps) {
  WeatherDouble weather;
  std::string environment = std::string(Settings::kFallbackLatitudeVariable) + "=30.2672 " +
                            Settings::kFallbackLongitudeVariable + "=-97.7431 ";
  for (const auto& [variable, format] : kWeatherDoubleFormats)
    environment += std::string(variable) + "='" + weather.Url(format) + "' ";
  const auto path = scratch_ / "tour-far.script";
  std::ofstream(path) << WithoutSnapshots(ReadTestFile(FIELDAPP_TOUR_FAR_SCRIPT));
  const ScriptResult run = RunScript(path.string(), environment);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  const std::string holdrege =
      "          annotation LocationAnnotation \"1506 Front St\" 40.4403 -99.3698 selected";
  for (const auto& dump : run.dumps) EXPECT_TRUE(Has(dump, holdrege));
  EXPECT_TRUE(CalloutInMap(run.dumps[0], 30));
  EXPECT_TRUE(CalloutInMap(run.dumps[1], 0));
}

}  // namespace
