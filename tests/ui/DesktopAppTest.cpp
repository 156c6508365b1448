// The real app in the desktop window, used as a person would (under the suite's Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>

#include "AppFixture.h"
#include "DesktopTestSupport.h"
#include "PagesDouble.h"
#include "foundation/MainLoop.h"
#include "pages/BidsController.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "system/Task.h"
#include "ui/UIButton.h"
#include "ui/UIScrollView.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"

namespace {

class DesktopAppTest : public DesktopFixture<AppTest> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ::setenv(Settings::kBidsPageAddressFormatVariable, pages_.BidsAddressFormat().c_str(), 1);
    Launch();
    host_ = std::make_unique<ui::DesktopHost>(Window(), 1);
    host_->RunUntilIdle();
  }

  // The top bar's menu button, in window points: where a person would click it.
  CGPoint MenuButtonCenter() {
    for (const auto& bar : Shell().view()->subviews()) {
      if (bar->frame() != CGRectMake(0, 20, Shell().ScreenWidth, 40)) continue;
      for (const auto& sub : bar->subviews()) {
        auto button = std::dynamic_pointer_cast<UIButton>(sub);
        if (button &&
            button->titleForState(UIControlStateNormal) == SplitViewController::MenuButtonTitle) {
          CGRect b = button->bounds();
          return button->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr);
        }
      }
    }
    ADD_FAILURE() << "no menu button in the top bar";
    return {};
  }
  void TearDown() override {
    ::unsetenv(Settings::kBidsPageAddressFormatVariable);
    DesktopFixture<AppTest>::TearDown();
  }
  // Waits for the page fetches under way (on the pool, to a double on loopback).
  void Settle() {
    ASSERT_TRUE(fdn::MainLoop::Main().RunUntil(
        [] { return sys::ThreadPool::Instance().Pending() == 0; }, 30));
    host_->RunUntilIdle();
  }

  PagesDouble pages_;
};

TEST_F(DesktopAppTest, TheMenuButtonSlidesTheMenuIntoTheWindow) {
  // The strip the menu slides into, below the top bar.
  const int x = 0, y = 80, w = 180, h = 300;
  auto before = Shown(x, y, w, h);
  CGPoint button = MenuButtonCenter();
  Click(static_cast<int>(button.x), static_cast<int>(button.y));
  EXPECT_TRUE(Shell().MenuOpen);
  // The window shows the menu where the bids page was: the strip has changed (both are mostly
  // white, so not all of it) and shows the app's own drawing of the window, menu in front.
  EXPECT_GT(ChangedPixels(before, x, y, w, h), w * h / 20);
  EXPECT_EQ(ShownUnlikeDrawing(*Window(), x, y, w, h), 0);

  // Clicked again, it slides out: the strip shows the page as before.
  Click(static_cast<int>(button.x), static_cast<int>(button.y));
  EXPECT_FALSE(Shell().MenuOpen);
  EXPECT_LT(ChangedPixels(before, x, y, w, h), w * h / 100);
}

TEST_F(DesktopAppTest, ADragDownTheBidsPagePastTheThresholdFetchesItAgain) {
  Settle();
  pages_.ClearRequests();
  auto scroll = Shell().BidsScreen->WebView->scrollView();
  // Up the page: it scrolls, nothing is fetched.
  const double start = scroll->contentOffset().y;
  Button(SDL_MOUSEBUTTONDOWN, 160, 300);
  Move(160, 280);
  Move(160, 260);
  Button(SDL_MOUSEBUTTONUP, 160, 260);
  Settle();
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, start + 40);
  EXPECT_TRUE(pages_.Requests().empty());
  // Down 120 points, past the top by more than the threshold: the page is fetched again, once.
  Button(SDL_MOUSEBUTTONDOWN, 160, 150);
  Move(160, 210);
  Move(160, 270);
  Button(SDL_MOUSEBUTTONUP, 160, 270);
  Settle();
  ASSERT_EQ(pages_.Requests().size(), 1u);
  EXPECT_EQ(pages_.Requests()[0].rfind("/bids", 0), 0u) << pages_.Requests()[0];
}

}  // namespace
