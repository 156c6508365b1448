// Scroll views under a person's gestures: drags keep to the content (a damped band past an
// edge, a spring back when let go), sideways only when the content is wider, the wheel by lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/UIScrollView.h"

namespace {

using ScrollViewTest = UiTest;

// A 320 x 400 scroll view at the window's origin, so window points are the view's own.
std::shared_ptr<UIScrollView> MakeScroll(CGSize content, UIEdgeInsets inset = {}) {
  auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 400));
  scroll->setContentSize(content);
  scroll->setContentInset(inset);
  return scroll;
}

// A drag straight from `from` to `to` in steps, as the host delivers it.
void DragHeld(UIScrollView& scroll, CGPoint from, CGPoint to) {
  scroll.beginDrag(from);
  for (int step = 1; step <= 4; ++step)
    scroll.moveDrag({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
}

TEST_F(ScrollViewTest, TheOffsetsAPersonReachesAreBoundedByTheContentAndItsInsets) {
  struct Case {
    const char* name;
    CGSize content;
    UIEdgeInsets inset;
    CGPoint low, high;
  };
  const Case cases[] = {
      {"taller content", {320, 1000}, {}, {0, 0}, {0, 600}},
      {"shorter content: nowhere to go", {320, 100}, {}, {0, 0}, {0, 0}},
      {"insets widen the range", {320, 1000}, {10, 0, 50, 0}, {0, -10}, {0, 650}},
      {"wider content", {500, 400}, {}, {0, 0}, {180, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto scroll = MakeScroll(c.content, c.inset);
    EXPECT_EQ(scroll->minimumContentOffset(), c.low);
    EXPECT_EQ(scroll->maximumContentOffset(), c.high);
    EXPECT_EQ(scroll->scrollsHorizontally(), c.high.x > c.low.x);
  }
}

TEST_F(ScrollViewTest, EveryDragLeavesTheOffsetWithinTheContentWhenLetGo) {
  // Each of these left the content off the screen, or moved it sideways, for good.
  struct Case {
    const char* name;
    CGSize content;
    CGPoint start, from, to;
    CGPoint end;
  };
  const Case cases[] = {
      {"far up a long page", {320, 1000}, {0, 500}, {160, 390}, {160, -900}, {0, 600}},
      {"far down at the top", {320, 1000}, {0, 0}, {160, 10}, {160, 900}, {0, 0}},
      {"up a page shorter than the view", {320, 100}, {0, 0}, {160, 390}, {160, 10}, {0, 0}},
      {"sideways on a page no wider", {320, 1000}, {0, 200}, {300, 200}, {10, 200}, {0, 200}},
      {"diagonally on a wide page", {500, 400}, {0, 0}, {300, 300}, {-400, 100}, {180, 0}},
      {"within the page", {320, 1000}, {0, 100}, {160, 300}, {160, 200}, {0, 200}},
      {"from where code left it above the top",
       {320, 1000},
       {0, -49},
       {160, 100},
       {160, 120},
       {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto scroll = MakeScroll(c.content);
    scroll->setContentOffset(c.start);
    DragHeld(*scroll, c.from, c.to);
    EXPECT_TRUE(scroll->isDragging());
    scroll->endDrag(c.to);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(scroll->contentOffset(), c.end);
  }
}

TEST_F(ScrollViewTest, PastAnEdgeADragGivesEverLessAndComesBackTheWayItWent) {
  auto scroll = MakeScroll({320, 1000});
  scroll->setContentOffset({0, 100});
  scroll->beginDrag({160, 10});
  // Within the content the offset follows the pointer point for point.
  scroll->moveDrag({160, 40});
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 70);
  // Past the top each further 50 points of drag show less than the 50 before.
  double shownBefore = 0, stepBefore = 50;
  for (int pull = 50; pull <= 600; pull += 50) {
    scroll->moveDrag({160, 110.0 + pull});
    const double shown = -scroll->contentOffset().y;
    const double step = shown - shownBefore;
    EXPECT_GT(step, 0) << pull;
    EXPECT_LT(step, stepBefore) << pull;
    shownBefore = shown;
    stepBefore = step;
  }
  EXPECT_LT(shownBefore, 400 / 2) << "a pull of 600 shows less than half the view";
  // A pull of about a hundred points passes a pull-to-refresh's 50.
  scroll->moveDrag({160, 110 + 110});
  EXPECT_LT(scroll->contentOffset().y, -50);
  // Back to where it was grabbed: the content is where it was.
  scroll->moveDrag({160, 10});
  EXPECT_NEAR(scroll->contentOffset().y, 100, 1e-9);
  scroll->endDrag({160, 10});
  EXPECT_NEAR(scroll->contentOffset().y, 100, 1e-9);
}

TEST_F(ScrollViewTest, LetGoPastAnEdgeItSpringsBackInAnAnimationWithOneScrollAtTheEdge) {
  auto scroll = MakeScroll({320, 1000});
  std::vector<double> seen;
  scroll->Scrolled.Add(sys::Event<UIScrollView&>::MakeHandler(
      [&](UIScrollView& s) { seen.push_back(s.contentOffset().y); }));
  DragHeld(*scroll, {160, 10}, {160, 200});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_LT(seen.back(), 0);
  UIView::clearRecordedAnimations();
  scroll->endDrag({160, 200});
  // The model is at the edge at once (scripts see it there); the window plays the way back.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
  ASSERT_EQ(UIView::recordedAnimations().size(), 1u);
  EXPECT_DOUBLE_EQ(UIView::recordedAnimations()[0].duration, UIScrollView::SpringBackSeconds);
  EXPECT_EQ(UIView::animationsRunning(), 1);
  fdn::MainLoop::Main().RunFor(UIScrollView::SpringBackSeconds);
  EXPECT_EQ(UIView::animationsRunning(), 0);

  // Let go within the content: no animation, and nothing more told.
  UIView::clearRecordedAnimations();
  DragHeld(*scroll, {160, 300}, {160, 200});
  const size_t told = seen.size();
  scroll->endDrag({160, 200});
  EXPECT_EQ(seen.size(), told);
  EXPECT_TRUE(UIView::recordedAnimations().empty());
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 100);
}

TEST_F(ScrollViewTest, TheWheelScrollsByLinesWithinTheContent) {
  struct Case {
    const char* name;
    CGSize content;
    CGPoint start, lines, end;
  };
  const Case cases[] = {
      {"a line down", {320, 1000}, {0, 100}, {0, 1}, {0, 140}},
      {"three up", {320, 1000}, {0, 200}, {0, -3}, {0, 80}},
      {"up past the top", {320, 1000}, {0, 20}, {0, -2}, {0, 0}},
      {"down past the end", {320, 1000}, {0, 590}, {0, 2}, {0, 600}},
      {"on a page shorter than the view", {320, 100}, {0, 0}, {0, 5}, {0, 0}},
      {"from above the top where code left it", {320, 1000}, {0, -49}, {0, -1}, {0, 0}},
      {"sideways on a page no wider", {320, 1000}, {0, 0}, {2, 0}, {0, 0}},
      {"sideways on a wide page", {500, 1000}, {0, 0}, {2, 0}, {80, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto scroll = MakeScroll(c.content);
    scroll->setContentOffset(c.start);
    scroll->scrollBy({160, 200}, c.lines);
    EXPECT_EQ(scroll->contentOffset(), c.end);
  }
}

TEST_F(ScrollViewTest, CodeSetsAnyOffset) {
  // The pull-to-refresh offsets are set by code above the top, and stay.
  auto scroll = MakeScroll({320, 100});
  scroll->setContentOffset({0, -49});
  EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, -49}));
  fdn::MainLoop::Main().RunUntilIdle();
  EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, -49}));
}

}  // namespace
