/*
 * Runs small command scripts against the test scene through the script driver and judges each run
 * by its return code and its two streams. A good script must return 0, and the one with a stored
 * dump must write exactly that text. A failing script must return 1 and put the script's name, the
 * line number and a reason in the error stream. TestAppMain is handed to the driver in every run,
 * and `start` in the script divides setup commands from those that act on the screen.
 */
#include <fstream>
#include <sstream>

#include "UiTestSupport.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "ui/ScriptDriver.h"

namespace {

using ScriptDriverTest = UiTest;

// A file that cannot be opened reads as an empty string, so a lost fixture shows up as a mismatch
// in the caller's comparison, not as an error here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ScriptDriverTest, ScriptAgainstTheTestSceneDumpsTheExpectedTree) {
  std::ostringstream out, err;
  int code =
      ui::RunScript(std::string(FIELDAPP_UI_FIXTURES) + "/home.script", TestAppMain, out, err);
  // Stops here with the driver's own message when the run fails; comparing the dump of a half-run
  // script would only hide the cause.
  ASSERT_EQ(code, 0) << err.str();
  EXPECT_EQ(out.str(), ReadFile(std::string(FIELDAPP_UI_FIXTURES) + "/home.dump"));
}

// One script that must fail. `name` becomes the end of the test's name, so it must be unique and
// made of letters, digits or underscores; `line` and `why` are substrings looked for separately in
// the error text.
struct FailingScript {
  const char* name;
  const char* script;
  const char* line;
  const char* why;
};

class FailingScriptTest : public UiTest, public ::testing::WithParamInterface<FailingScript> {};

TEST_P(FailingScriptTest, StopsAtTheFailingLineAndSaysWhy) {
  const auto& c = GetParam();
  std::ostringstream out, err;
  EXPECT_EQ(ui::RunScriptText(c.script, "test.script", TestAppMain, out, err), 1);
  EXPECT_NE(err.str().find(c.line), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(c.why), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingScriptTest,
    ::testing::Values(
        FailingScript{"CoveredControl", "start\ntap BusyButton\ntap GoButton\n",
                      "test.script:3: tap GoButton",
                      "GoButton is covered by UIView (0, 0, 320, 568)"},
        FailingScript{"AlertInTheWay", "start\ntap Go\ntap Busy\n", "test.script:3",
                      "an alert is on screen"},
        FailingScript{"MissingText", "start\n# comment\nexpect Goodbye\n",
                      "test.script:3: expect Goodbye", "nothing visible shows \"Goodbye\""},
        FailingScript{"UnknownCommand", "start\nswipe left\n", "test.script:2",
                      "unknown command 'swipe'"},
        FailingScript{"SetupAfterStart", "start\nscreen 768 1024\n", "test.script:2",
                      "must come before start"},
        FailingScript{"NoSuchRow", "start\nrow - 7\n", "test.script:2", "the table has 3 rows"},
        FailingScript{"NothingToDismiss", "start\ndismiss\n", "test.script:2",
                      "no alert is on screen"},
        FailingScript{"BeforeStart", "tap Go\n", "test.script:1", "run 'start' first"},
        FailingScript{"BadClock", "clock 2026-02-30\n", "test.script:1", "no such date"},
        // Not a finite time: the virtual clock would turn to nonsense or the run would never end.
        FailingScript{"AdvanceNotANumber", "start\nadvance nan\n", "test.script:2",
                      "the time must be a number"},
        FailingScript{"AdvanceForever", "start\nadvance inf\n", "test.script:2",
                      "the time must be a number"},
        FailingScript{"EmptyScreen", "screen -320 568\n", "test.script:1",
                      "a width and a height above 0"},
        FailingScript{"HugeRow", "start\nrow - 1e30\n", "test.script:2", "whole number from 0"},
        FailingScript{"TypeWithoutField", "start\ntype\n", "test.script:2",
                      "usage: type NAME TEXT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptDriverTest, SetupCommandsShapeTheRunAndTimeMovesTheWallClock) {
  std::ostringstream out, err;
  const char* script =
      "screen 768 1024\nidiom pad\nversion 8.1\nclock 2026-03-14 09:30\nstart\nadvance 90\n";
  ASSERT_EQ(ui::RunScriptText(script, "setup.script", TestAppMain, out, err), 0) << err.str();
  EXPECT_EQ(UIApplication::sharedApplication().keyWindow()->frame(), CGRectMake(0, 0, 768, 1024));
  EXPECT_EQ(UIDevice::currentDevice().userInterfaceIdiom(), UIUserInterfaceIdiom::Pad);
  EXPECT_EQ(UIDevice::currentDevice().systemVersion(), "8.1");
  auto now = sys::DateTime::Now();
  EXPECT_EQ(now.Hour(), 9);
  // 90 seconds after 09:30:00 is 09:31:30, hence minute 31.
  EXPECT_EQ(now.Minute(), 31);
  // The device object is shared by the whole process, so the script's 8.1 is replaced before later
  // tests read it.
  UIDevice::currentDevice().setSystemVersion("7.0");
}

TEST_F(ScriptDriverTest, GetSwitchesAServiceDoubleAndFailsOnErrorStatus) {
  fdn::LoopbackServer server([](httplib::Server& s) {
    s.Get("/fail-next",
          [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
  });
  std::ostringstream out, err;
  std::string script = "start\nget " + server.Url("/fail-next") + "\n";
  EXPECT_EQ(ui::RunScriptText(script, "get.script", TestAppMain, out, err), 0) << err.str();
  // No handler is registered for this path, so the server replies 404, which the driver must turn
  // into a failed run.
  std::string missing = "start\nget " + server.Url("/nothing") + "\n";
  EXPECT_EQ(ui::RunScriptText(missing, "get.script", TestAppMain, out, err), 1);
  EXPECT_NE(err.str().find("HTTP status 404"), std::string::npos) << err.str();
}

}  // namespace
