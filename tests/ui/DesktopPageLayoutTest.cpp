// A page that would take the layout minutes arrives while the person clicks: the window stays
// free, and the click acts at once on the control it landed on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "DesktopTestSupport.h"
#include "TestScene.h"
#include "UiTestSupport.h"
#include "foundation/MainLoop.h"
#include "graphics/HtmlDocument.h"
#include "ui/DesktopHost.h"
#include "ui/UIApplication.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"

namespace {

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

class DesktopPageLayoutTest : public DesktopFixture<UiTest> {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    UIApplication::sharedApplication().setRunsMainLoop(false);
    ASSERT_EQ(TestAppMain(), 0);
    window_ = UIApplication::sharedApplication().keyWindow();
    host_ = std::make_unique<ui::DesktopHost>(window_, 1);
    host_->RunUntilIdle();
  }
  std::shared_ptr<UIWindow> window_;
};

TEST_F(DesktopPageLayoutTest, AClickWhileAnExplodingPageLoadsActsAtOnceWhereItLanded) {
  auto home = std::dynamic_pointer_cast<TestHomeController>(window_->rootViewController());
  ASSERT_TRUE(home);
  // Go with no name shows an alert: the click's visible effect.
  home->NameField->setText("");
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 180, 320, 388));
  home->view()->addSubview(web);
  web->scrollView();
  host_->RunUntilIdle();

  std::string accents = "<p>a";
  for (int i = 0; i < 60000; ++i) accents += "\xCC\x81";
  const std::string pages[] = {
      Repeat("<table><tr><td>x</td><td>", 20) + "Corn" + Repeat("</td></tr></table>", 20),
      accents,
      "<style>div { display: table-cell }</style>" + Repeat("<div>x ", 40),
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.substr(0, 60));
    // The page arrives as a download's completion does, as work on the main loop, and the person
    // clicks Go just then: the click waits behind the layout.
    fdn::MainLoop::Main().Post([&] { web->loadHTMLString(page, nullptr); });
    const auto start = std::chrono::steady_clock::now();
    Click(85, 140);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(web->htmlDocument());
    EXPECT_TRUE(web->htmlDocument()->WasFlattened());
    ASSERT_EQ(UIApplication::sharedApplication().visibleAlerts().size(), 1u);
    EXPECT_LT(seconds, 1.0);
    Key(SDLK_ESCAPE);
    EXPECT_TRUE(UIApplication::sharedApplication().visibleAlerts().empty());
  }
}

}  // namespace
