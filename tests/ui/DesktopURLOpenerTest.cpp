// Links on the desktop, with a recording stand-in for xdg-open on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestFiles.h"
#include "UiTestSupport.h"
#include "foundation/NSURL.h"
#include "ui/DesktopURLOpener.h"
#include "ui/UIAlertView.h"

namespace {

namespace fs = std::filesystem;

class DesktopURLOpenerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dir_ = fs::temp_directory_path() / ("fa_opener_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "bin");
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    UIApplication::sharedApplication().setURLOpener(std::make_shared<DesktopURLOpener>());
  }
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    fs::remove_all(dir_);
    UiTest::TearDown();
  }
  // An opener on PATH that writes its argument count and arguments, one a line, and exits with
  // `status`.
  void InstallOpener(int status = 0) {
    const fs::path script = dir_ / "bin" / DesktopURLOpener::kOpenerProgram;
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << Recorded().string()
                          << ".part'\n/bin/mv '" << Recorded().string() << ".part' '"
                          << Recorded().string() << "'\nexit " << status << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  fs::path Recorded() const { return dir_ / "argv"; }
  // What the opener was started with, once it has run (empty when it never was).
  std::string WaitForOpener() {
    for (int i = 0; i < 1000 && !fs::exists(Recorded()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadTestFile(Recorded());
  }
  static bool Open(const std::string& address) {
    return UIApplication::sharedApplication().openURL(NSURL::URLWithString(address));
  }
  static const std::vector<std::shared_ptr<UIAlertView>>& Alerts() {
    return UIApplication::sharedApplication().visibleAlerts();
  }

  fs::path dir_;
  std::string oldPath_;
};

TEST_F(DesktopURLOpenerTest, WebAndMailAddressesGoToTheOpenerAsOneArgumentWithoutAShell) {
  InstallOpener();
  // Characters a shell would act on stay in the one argument.
  const std::string address = "http://maps.example/?daddr=1+Main;echo%20x$(touch%20y)&saddr=2";
  ASSERT_TRUE(Open(address));
  EXPECT_EQ(WaitForOpener(), "1\n" + address + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "y"));
  fs::remove(Recorded());
  ASSERT_TRUE(Open("mailto:grain@example.com"));
  EXPECT_EQ(WaitForOpener(), "1\nmailto:grain@example.com\n");
  EXPECT_EQ(UIApplication::sharedApplication().openedURLs(),
            (std::vector<std::string>{address, "mailto:grain@example.com"}));
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(DesktopURLOpenerTest, OtherSchemesAreNeitherAskedNorOpened) {
  InstallOpener();
  auto& app = UIApplication::sharedApplication();
  for (const char* address :
       {"file:///etc/passwd", "ftp://example.com/a", "maps:?q=Ames", "javascript:alert(1)"}) {
    SCOPED_TRACE(address);
    auto url = NSURL::URLWithString(address);
    ASSERT_TRUE(url);
    EXPECT_FALSE(app.canOpenURL(url));
    EXPECT_FALSE(app.openURL(url));
  }
  fdn::MainLoop::Main().RunFor(1);
  EXPECT_FALSE(fs::exists(Recorded()));
  EXPECT_TRUE(app.openedURLs().empty());
}

TEST_F(DesktopURLOpenerTest, ATelephoneAddressShowsTheNumberForADesktopCannotDial) {
  InstallOpener();
  ASSERT_TRUE(UIApplication::sharedApplication().canOpenURL(NSURL::URLWithString("tel:1")));
  ASSERT_TRUE(Open("tel:515-555-0100"));
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_NE(Alerts()[0]->message().find("515-555-0100"), std::string::npos)
      << Alerts()[0]->message();
  fdn::MainLoop::Main().RunFor(1);
  EXPECT_FALSE(fs::exists(Recorded())) << "nothing is started for a call";
}

TEST_F(DesktopURLOpenerTest, WithoutAnOpenerOrWhenItFailsAnAlertSaysSo) {
  // None installed: told at once, and the address does not count as opened.
  EXPECT_FALSE(Open("https://example.com/bids"));
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0]->title(), DesktopURLOpener::kCannotOpenTitle);
  EXPECT_NE(Alerts()[0]->message().find("xdg-open"), std::string::npos);
  EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());
  Alerts()[0]->clickButtonAtIndex(0);

  // One that fails: told once it has ended.
  InstallOpener(4);
  EXPECT_TRUE(Open("https://example.com/bids"));
  WaitForOpener();
  // The opener ends on its own time; the loop's clock is virtual.
  for (int i = 0; i < 1000 && Alerts().empty(); ++i) {
    fdn::MainLoop::Main().RunFor(0.3);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_NE(Alerts()[0]->message().find("https://example.com/bids"), std::string::npos);
}

}  // namespace
