// A page that would take the layout minutes arrives while the person clicks: the window stays
// free, and the click acts at once on the control it landed on, not on another.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "DesktopTestSupport.h"
#include "UiTestSupport.h"
#include "foundation/MainLoop.h"
#include "graphics/HtmlDocument.h"
#include "ui/DesktopHost.h"
#include "ui/UIButton.h"
#include "ui/UIViewController.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"

namespace {

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Two buttons side by side over a web view, as the bids screen has its pickers over the page.
class DesktopPageLayoutTest : public DesktopFixture<UiTest> {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    auto controller = std::make_shared<UIViewController>();
    window_ = ShowWindow(controller);
    auto view = controller->view();
    for (int i = 0; i < 2; ++i) {
      auto button = std::make_shared<UIButton>(CGRectMake(20 + 150 * i, 20, 130, 40));
      button->addTarget([this, i] { ++presses_[i]; }, UIControlEventTouchUpInside);
      view->addSubview(button);
    }
    web_ = std::make_shared<UIWebView>(CGRectMake(0, 80, 320, 488));
    view->addSubview(web_);
    web_->scrollView();
    host_ = std::make_unique<ui::DesktopHost>(window_, 1);
    host_->RunUntilIdle();
  }

  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIWebView> web_;
  int presses_[2] = {0, 0};
};

TEST_F(DesktopPageLayoutTest, AClickWhileAnExplodingPageLoadsActsAtOnceWhereItLanded) {
  // Runs of accents between zero-width non-joiners: one endless cluster, which the text layer
  // cuts; the others the markup's bounds flatten or cut.
  const std::string endlessCluster =
      "<p>a" + Repeat(Repeat("\xCC\x81", 30) + "\xE2\x80\x8C", 2000) + " Corn</p>";
  const struct {
    std::string html;
    bool bounded;
  } pages[] = {
      {Repeat("<table><tr><td>x</td><td>", 20) + "Corn" + Repeat("</td></tr></table>", 20), true},
      {endlessCluster, false},
      {"<style>div { display: table-cell }</style>" + Repeat("<div>x ", 40), true},
      // Selectors that would be matched on every choice of ancestors, spans of millions of
      // columns, and a megabyte of '&' for the page's text to read.
      {"<style>p" + Repeat(" *", 20) + "{}</style>" + Repeat("<div>", 31) + "x", true},
      {"<table>" + Repeat("<tr><td colspan=10000000>x<td rowspan=99999999>", 2000), true},
      {"<p>" + std::string(1 << 20, '&'), true},
  };
  int expected = 0;
  for (const auto& page : pages) {
    SCOPED_TRACE(page.html.substr(0, 60));
    // The page arrives as a download's completion does, as work on the main loop, and the person
    // clicks the first button just then: the click waits behind the layout.
    fdn::MainLoop::Main().Post([&] { web_->loadHTMLString(page.html, nullptr); });
    const auto start = std::chrono::steady_clock::now();
    Click(85, 40);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(web_->htmlDocument());
    EXPECT_EQ(web_->htmlDocument()->WasFlattened() || web_->htmlDocument()->WasCut(), page.bounded);
    EXPECT_EQ(presses_[0], ++expected);
    EXPECT_EQ(presses_[1], 0);
    EXPECT_LT(seconds, 1.0);
  }
}

}  // namespace
