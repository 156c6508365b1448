// The real app in the desktop window, used as a person would (under the suite's Xvfb).
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "DesktopTestSupport.h"
#include "shell/SplitViewController.h"
#include "ui/UIButton.h"
#include "ui/UIWindow.h"

namespace {

class DesktopAppTest : public DesktopFixture<AppTest> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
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

}  // namespace
