#include <gtest/gtest.h>

#include "AppFixture.h"
#include "shell/LoadingOverlay.h"
#include "shell/SplitViewController.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UILabel.h"
#include "ui/UIWindow.h"

namespace {

using OverlayTest = AppTest;

TEST_F(OverlayTest, AppearanceOnAPhoneScreen) {
  Launch(320, 568);
  auto overlay = LoadingOverlay::ShowOver(Shell());

  EXPECT_EQ(overlay->frame(), CGRectMake(0, 0, 320, 568));
  EXPECT_EQ(overlay->alpha(), static_cast<double>(0.55f));
  EXPECT_EQ(overlay->backgroundColor(), UIColor::blackColor());
  EXPECT_EQ(overlay->autoresizingMask(), 18u);

  EXPECT_EQ(overlay->Caption->frame(), CGRectMake(10, 304, 300, 22));
  EXPECT_EQ(overlay->Caption->text(), LoadingOverlay::BusyCaption);
  EXPECT_EQ(overlay->Caption->textColor(), UIColor::whiteColor());
  EXPECT_EQ(overlay->Caption->textAlignment(), NSTextAlignment::Center);
  EXPECT_EQ(overlay->Caption->autoresizingMask(), 45u);

  EXPECT_EQ(overlay->Spinner->frame().MaxY(), 264);
  EXPECT_EQ(overlay->Spinner->frame().MidX(), 160);
  EXPECT_EQ(overlay->Spinner->activityIndicatorViewStyle(),
            UIActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_TRUE(overlay->Spinner->isAnimating());
  EXPECT_EQ(overlay->Spinner->autoresizingMask(), 45u);
  // Spinner first, caption second.
  ASSERT_EQ(overlay->subviews().size(), 2u);
  EXPECT_EQ(overlay->subviews()[0], overlay->Spinner);
  EXPECT_EQ(overlay->subviews()[1], overlay->Caption);
}

TEST_F(OverlayTest, FollowsARotatedShellWithItsPartsStillCentred) {
  Launch(320, 568);
  auto overlay = LoadingOverlay::ShowOver(Shell());
  Shell().view()->setFrame(CGRectMake(0, 0, 568, 320));

  EXPECT_EQ(overlay->frame(), CGRectMake(0, 0, 568, 320));
  // Flexible margins keep both parts centred across and their sizes as they were; the
  // vertical margins share the change in proportion, so the spinner stays above the caption.
  EXPECT_DOUBLE_EQ(overlay->Caption->frame().MidX(), 284);
  EXPECT_DOUBLE_EQ(overlay->Caption->frame().Width(), 300);
  EXPECT_DOUBLE_EQ(overlay->Spinner->frame().MidX(), 284);
  EXPECT_LT(overlay->Spinner->frame().MaxY(), overlay->Caption->frame().Y());
  EXPECT_LT(overlay->Caption->frame().MaxY(), 320);
}

TEST_F(OverlayTest, LiesOverEverythingAndTakesTheTouches) {
  Launch(320, 568);
  auto overlay = LoadingOverlay::ShowOver(Shell());

  EXPECT_EQ(Shell().CurrentOverlay, overlay);
  EXPECT_EQ(Shell().view()->subviews().back(), overlay);
  // The top bar's menu button lies under it: a touch there reaches the overlay, not the button.
  UIEvent event;
  auto hit = Window()->hitTest(CGPointMake(40, 40), &event);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->isDescendantOfView(overlay.get()));
  Window()->sendTouch(CGPointMake(40, 40));
  EXPECT_FALSE(Shell().MenuOpen);
}

TEST_F(OverlayTest, HideFadesForHalfASecondThenRemoves) {
  Launch(320, 568);
  auto overlay = LoadingOverlay::ShowOver(Shell());
  UIView::clearRecordedAnimations();

  LoadingOverlay::HideShown(Shell(), overlay);
  EXPECT_EQ(overlay->alpha(), 0);
  EXPECT_EQ(Shell().CurrentOverlay, nullptr);
  ASSERT_EQ(UIView::recordedAnimations().size(), 1u);
  EXPECT_DOUBLE_EQ(UIView::recordedAnimations()[0].duration, 0.5);
  EXPECT_EQ(overlay->superview(), Shell().view()) << "still fading";

  RunFor(0.45);
  EXPECT_EQ(overlay->superview(), Shell().view());
  RunFor(0.1);
  EXPECT_EQ(overlay->superview(), nullptr);
}

TEST_F(OverlayTest, HidingAgainWhileFadingOrAfterRemovalChangesNothing) {
  Launch(320, 568);
  auto overlay = LoadingOverlay::ShowOver(Shell());
  const size_t before = Shell().view()->subviews().size();

  overlay->Hide();
  overlay->Hide();  // while fading
  RunUntilIdle();
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_EQ(Shell().view()->subviews().size(), before - 1);

  overlay->Hide();  // after removal
  RunUntilIdle();
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_EQ(Shell().view()->subviews().size(), before - 1);
}

// Two requests, A and B, each showing an overlay or not, started and ended in every order:
// once both have ended no overlay is left, and the shell keeps no hidden overlay as current.
struct Interleaving {
  const char* steps;  // "a" / "b" start A / B, "A" / "B" end it
  bool aShows;
  bool bShows;
};

class OverlayInterleavingTest : public AppTest,
                                public ::testing::WithParamInterface<Interleaving> {};

TEST_P(OverlayInterleavingTest, EachRequestHidesOnlyItsOwnOverlay) {
  Launch(320, 568);
  const Interleaving& run = GetParam();
  std::shared_ptr<LoadingOverlay> a, b;
  for (const char* step = run.steps; *step; ++step) {
    switch (*step) {
      case 'a':
        if (run.aShows) a = LoadingOverlay::ShowOver(Shell());
        break;
      case 'b':
        if (run.bShows) b = LoadingOverlay::ShowOver(Shell());
        break;
      case 'A':
        LoadingOverlay::HideShown(Shell(), a);
        // The other request's overlay, if it still runs, stays over the screen.
        if (b && std::string(step).find('B') != std::string::npos) {
          EXPECT_EQ(b->alpha(), static_cast<double>(0.55f));
        }
        break;
      case 'B':
        LoadingOverlay::HideShown(Shell(), b);
        if (a && std::string(step).find('A') != std::string::npos) {
          EXPECT_EQ(a->alpha(), static_cast<double>(0.55f));
        }
        break;
    }
  }
  RunUntilIdle();
  for (const auto& view : Shell().view()->subviews())
    EXPECT_EQ(std::dynamic_pointer_cast<LoadingOverlay>(view), nullptr) << run.steps;
  EXPECT_EQ(Shell().CurrentOverlay, nullptr) << run.steps;
}

INSTANTIATE_TEST_SUITE_P(
    TwoRequests, OverlayInterleavingTest,
    ::testing::Values(Interleaving{"aAbB", true, true}, Interleaving{"abAB", true, true},
                      Interleaving{"abBA", true, true},
                      // A login (no overlay) running under a page download, either way round.
                      Interleaving{"abAB", false, true}, Interleaving{"abBA", false, true},
                      Interleaving{"baAB", false, true}, Interleaving{"baBA", false, true},
                      Interleaving{"abAB", true, false}, Interleaving{"abBA", true, false}));

TEST_F(OverlayTest, ANewRequestMakesANewCurrentOverlay) {
  Launch(320, 568);
  auto first = LoadingOverlay::ShowOver(Shell());
  LoadingOverlay::HideShown(Shell(), first);
  auto second = LoadingOverlay::ShowOver(Shell());
  EXPECT_NE(first, second);
  EXPECT_EQ(Shell().CurrentOverlay, second);

  // Hiding the first again (already fading) leaves the second in place and current.
  LoadingOverlay::HideShown(Shell(), first);
  EXPECT_EQ(Shell().CurrentOverlay, second);
  LoadingOverlay::HideShown(Shell(), second);
  RunUntilIdle();
  EXPECT_EQ(second->superview(), nullptr);
  EXPECT_EQ(second->alpha(), 0);
}

TEST_F(OverlayTest, ARequestThatShowedNoOverlayHidesNone) {
  Launch(320, 568);
  auto running = LoadingOverlay::ShowOver(Shell());
  UIView::clearRecordedAnimations();
  LoadingOverlay::HideShown(Shell(), nullptr);
  EXPECT_TRUE(UIView::recordedAnimations().empty());
  EXPECT_EQ(Shell().CurrentOverlay, running);
  EXPECT_EQ(running->alpha(), static_cast<double>(0.55f));
}

}  // namespace
