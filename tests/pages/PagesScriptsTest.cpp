// The bids and markets screens end to end: `fieldapp --script` against the pages double.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PagesDouble.h"
#include "foundation/testsupport/LoopbackServer.h"

namespace fs = std::filesystem;

namespace {

using Requests = std::vector<std::string>;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One `dump` of the window: the lines the assertions look at.
struct Dump {
  std::string webView;       // the visible web view's line ("" when none)
  bool overlay = false;      // a loading overlay is in the tree
  std::string pickerPanelY;  // the picker panel's top ("" when the bids screen is not shown)
};

std::vector<Dump> Dumps(const std::string& out) {
  static const std::regex panel(R"(UIView \(0, ([0-9.]+), \d+, 298\.8\))");
  std::vector<Dump> dumps;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("UIWindow ", 0) == 0) dumps.emplace_back();
    if (dumps.empty()) continue;
    std::smatch match;
    if (line.find("#WebView") != std::string::npos) dumps.back().webView = line;
    if (line.find("LoadingOverlay") != std::string::npos) dumps.back().overlay = true;
    if (std::regex_search(line, match, panel) && match[1] != "5" &&
        dumps.back().pickerPanelY.empty())
      dumps.back().pickerPanelY = match[1];
  }
  return dumps;
}

bool Shows(const Dump& dump, const std::string& text) {
  return dump.webView.find(text) != std::string::npos;
}

class PagesScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() /
               ("fieldapp-pages-scripts-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // Runs the script with its {{NAME}} placeholders filled in against the pages at `base`
  // (the double's address, or one where nothing listens). Returns the dumps it printed.
  std::vector<Dump> Run(const std::string& name, const std::string& base,
                        const std::vector<std::pair<std::string, std::string>>& values = {}) {
    std::string text = ReadFile(fs::path(FIELDAPP_PAGES_SCRIPTS) / name);
    text = std::regex_replace(text, std::regex(R"(\{\{PAGES\}\})"), base);
    for (const auto& [key, value] : values)
      text = std::regex_replace(text, std::regex("\\{\\{" + key + "\\}\\}"), value);
    const fs::path script = scratch_ / name;
    std::ofstream(script) << text;
    const std::string command =
        "env XDG_DATA_HOME='" + (scratch_ / "data").string() + "' FIELDAPP_BIDS_PAGE_URL_FORMAT='" +
        base +
        "/bids?site={0}&layout={1}&commodity={2}&location={3}' FIELDAPP_MARKETS_PAGE_URL_FORMAT='" +
        base + "/markets?site={0}&layout={1}&width={2}' '" + FIELDAPP_EXE + "' --script '" +
        script.string() + "' >'" + (scratch_ / "out").string() + "' 2>'" +
        (scratch_ / "err").string() + "'";
    const int raw = std::system(command.c_str());
    const std::string out = ReadFile(scratch_ / "out");
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadFile(scratch_ / "err");
    // Nothing is reported for a failed page: no alert ever shows.
    EXPECT_EQ(out.find("UIAlertView"), std::string::npos) << out;
    return Dumps(out);
  }

  fs::path scratch_;
};

std::string Bids(const std::string& location) {
  return "/bids location=" + location;
}

TEST_F(PagesScriptsTest, PickerFetchesOnlyOnCloseAndShowingTheScreenRefreshes) {
  PagesDouble pages;
  auto dumps = Run("bids_picker.script", pages.Url(""));
  ASSERT_EQ(dumps.size(), 9u);
  const std::string hidden = "498", shown = "199.2";

  EXPECT_TRUE(Shows(dumps[0], "Cash bids: Sioux Crossing"));
  EXPECT_FALSE(dumps[0].overlay);
  EXPECT_EQ(dumps[0].pickerPanelY, hidden);
  // The location button with the picker hidden only shows the picker; a pick fetches nothing.
  EXPECT_EQ(dumps[1].pickerPanelY, shown);
  EXPECT_FALSE(dumps[1].overlay);
  EXPECT_TRUE(Shows(dumps[2], "Cash bids: Sioux Crossing"));
  // Closing with the done button or the location button fetches the pick behind the overlay.
  EXPECT_EQ(dumps[3].pickerPanelY, hidden);
  EXPECT_TRUE(dumps[3].overlay);
  EXPECT_TRUE(Shows(dumps[4], "Cash bids: North Fork"));
  EXPECT_FALSE(dumps[4].overlay);
  EXPECT_TRUE(dumps[5].overlay);
  EXPECT_TRUE(Shows(dumps[6], "Cash bids: Mill Ridge"));
  // The bids button and the menu row show the screen: the picker is away, the page refetched.
  for (size_t i : {7, 8}) {
    EXPECT_TRUE(dumps[i].overlay) << i;
    EXPECT_EQ(dumps[i].pickerPanelY, hidden) << i;
  }
  EXPECT_EQ(pages.Requests(),
            (Requests{Bids("Sioux Crossing"), Bids("North Fork"), Bids("Mill Ridge"),
                      "/markets width=305", Bids("Mill Ridge"), "/markets width=305",
                      Bids("Mill Ridge")}));
}

TEST_F(PagesScriptsTest, PullPastTheThresholdRefreshesAndMarketsFitTheScreen) {
  struct Case {
    std::string screenWidth;
    std::string pageWidth;
  };
  for (const auto& c : {Case{"320", "305"}, Case{"375", "360"}}) {
    SCOPED_TRACE(c.screenWidth);
    PagesDouble pages;
    auto dumps = Run("pull_and_markets.script", pages.Url(""), {{"WIDTH", c.screenWidth}});
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_TRUE(dumps[0].overlay);
    EXPECT_TRUE(dumps[1].overlay);
    EXPECT_TRUE(Shows(dumps[2], "Grain futures"));
    EXPECT_FALSE(dumps[2].overlay);
    // -50 exactly does nothing; -50.5 refreshes once, and further pulling while it runs nothing.
    const std::string markets = "/markets width=" + c.pageWidth;
    EXPECT_EQ(pages.Requests(),
              (Requests{Bids("Sioux Crossing"), Bids("Sioux Crossing"), markets, markets}));
  }
}

constexpr const char* kNotLoaded = "The page could not be loaded.";
constexpr const char* kNotFresh = "This page could not be refreshed";

TEST_F(PagesScriptsTest, FailedDownloadsSaySoInThePageArea) {
  PagesDouble pages;
  auto dumps = Run("failures.script", pages.Url(""));
  ASSERT_EQ(dumps.size(), 5u);
  EXPECT_TRUE(Shows(dumps[0], kNotLoaded)) << dumps[0].webView;
  EXPECT_FALSE(dumps[0].overlay);
  EXPECT_TRUE(Shows(dumps[1], "Cash bids: Sioux Crossing"));
  // Another location that failed: not the previous location's prices under the new name.
  EXPECT_TRUE(Shows(dumps[2], kNotLoaded)) << dumps[2].webView;
  EXPECT_FALSE(Shows(dumps[2], "Sioux Crossing"));
  EXPECT_FALSE(dumps[2].overlay);
  EXPECT_TRUE(Shows(dumps[3], kNotLoaded)) << dumps[3].webView;
  EXPECT_FALSE(dumps[3].overlay);
  // A markets refresh that failed keeps the page it had, saying it may not be current.
  EXPECT_TRUE(Shows(dumps[4], kNotFresh)) << dumps[4].webView;
  EXPECT_FALSE(dumps[4].overlay);
  // The dropped answer was for the first location.
  EXPECT_EQ(pages.Requests().at(2), Bids("Prairie Junction"));
}

TEST_F(PagesScriptsTest, WithThePagesServiceDownBothScreensSaySo) {
  auto dumps =
      Run("pages_down.script", "http://127.0.0.1:" + std::to_string(fdn::UnusedLoopbackPort()));
  ASSERT_EQ(dumps.size(), 2u);
  for (const auto& dump : dumps) {
    EXPECT_TRUE(Shows(dump, kNotLoaded)) << dump.webView;
    EXPECT_FALSE(dump.overlay);
  }
}

}  // namespace
