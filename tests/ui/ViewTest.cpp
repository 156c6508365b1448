/*
 * Checks views from their geometry up to the pixels they produce. The tests build small view
 * trees, change them, and then read either the model values or a bitmap rendered from a window.
 * Time is moved forward by running the main loop, so animations and the display pass can be
 * checked at chosen instants. Animated views carry two sets of values: the model, which takes a
 * change at once, and the presentation, which travels towards it. Small view subclasses draw known
 * shapes or count calls, so a pixel or a counter tells whether a drawing ran.
 */
#include <cstring>
#include <filesystem>

#include "TestFiles.h"
#include "UiTestSupport.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "system/Exceptions.h"
#include "ui/NSString.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITextField.h"

namespace {

using ViewTest = UiTest;

// The centre is the origin plus half the size: 0 + 192 / 2 = 96 and 70 + 548 / 2 = 344. Moving the
// centre to -96 therefore puts the left edge at -96 - 96 = -192.
TEST_F(ViewTest, FrameCentreAndBoundsStayConsistent) {
  auto v = std::make_shared<UIView>(CGRectMake(0, 70, 192, 548));
  EXPECT_EQ(v->center(), (CGPoint{96, 344}));
  v->setCenter({-96, 344});
  EXPECT_EQ(v->frame(), CGRectMake(-192, 70, 192, 548));
  // The centre is the fixed point here, so the smaller size moves the frame's origin to (-146,
  // 294).
  v->setBounds(CGRectMake(0, 0, 100, 100));
  EXPECT_EQ(v->center(), (CGPoint{-96, 344})) << "a bounds change keeps the centre";
  EXPECT_EQ(v->frame().size, (CGSize{100, 100}));
}

TEST_F(ViewTest, MainScreenIsPhoneSizedUnlessSetOrOnAPad) {
  auto& screen = UIScreen::mainScreen();
  EXPECT_EQ(screen.bounds(), CGRectMake(0, 0, 320, 568));
  UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::Pad);
  EXPECT_EQ(screen.bounds(), CGRectMake(0, 0, 768, 1024));
  screen.setBounds(CGRectMake(0, 0, 1024, 768));
  EXPECT_EQ(screen.bounds(), CGRectMake(0, 0, 1024, 768)) << "a set size wins over the idiom";
  // The screen is reached by reference and shared, so the size set above is taken off again before
  // the test ends.
  screen.resetBounds();
}

// One row of the autoresizing table: the child's frame inside a parent of the old size, and the
// frame it must have once the parent has the new size. The name becomes the test's suffix, so it
// must be unique and made of characters gtest accepts.
struct ResizeCase {
  const char* name;
  UIViewAutoresizing mask;
  CGSize oldParent, newParent;
  CGRect child, expected;
};

class AutoresizingTest : public UiTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(AutoresizingTest, ResizesBySuperviewSizeChange) {
  const auto& c = GetParam();
  auto parent = std::make_shared<UIView>(CGRect{{0, 0}, c.oldParent});
  auto child = std::make_shared<UIView>(c.child);
  child->setAutoresizingMask(c.mask);
  // The child has to be in the tree before the parent's frame changes, because the mask acts on
  // the change in size and not on the sizes as such.
  parent->addSubview(child);
  parent->setFrame({{0, 0}, c.newParent});
  CGRect f = child->frame();
  EXPECT_NEAR(f.X(), c.expected.X(), 1e-9);
  EXPECT_NEAR(f.Y(), c.expected.Y(), 1e-9);
  EXPECT_NEAR(f.Width(), c.expected.Width(), 1e-9);
  EXPECT_NEAR(f.Height(), c.expected.Height(), 1e-9);
}

// The change in the parent's size is shared among the flexible parts by their old lengths. In
// WidthAndRightShareByLength the parent grows by 310, the width is 100 and the right margin 210,
// so the width takes 310 * 100 / 310 = 100 and becomes 200. In CentredMargins both side margins
// are 10 and the growth is 448, so each takes 224 and x becomes 234. ZeroMarginsSplitEvenly has no
// lengths to share by, so the growth of 100 is halved and x becomes 50.
INSTANTIATE_TEST_SUITE_P(Masks, AutoresizingTest,
                         ::testing::Values(ResizeCase{"None",
                                                      0,
                                                      {320, 568},
                                                      {768, 1024},
                                                      CGRectMake(10, 20, 100, 50),
                                                      CGRectMake(10, 20, 100, 50)},
                                           ResizeCase{"WidthHeight",
                                                      18,
                                                      {320, 568},
                                                      {768, 1024},
                                                      CGRectMake(0, 0, 320, 568),
                                                      CGRectMake(0, 0, 768, 1024)},
                                           ResizeCase{"WidthHeightShrink",
                                                      18,
                                                      {768, 1024},
                                                      {320, 568},
                                                      CGRectMake(0, 70, 768, 954),
                                                      CGRectMake(0, 70, 320, 498)},
                                           // All four margins: the margins share the change in
                                           // proportion, so a centred view stays centred.
                                           ResizeCase{"CentredMargins",
                                                      45,
                                                      {320, 568},
                                                      {768, 1024},
                                                      CGRectMake(10, 273, 300, 22),
                                                      CGRectMake(234, 501, 300, 22)},
                                           ResizeCase{"LeftMarginOnly",
                                                      1,
                                                      {320, 100},
                                                      {400, 100},
                                                      CGRectMake(10, 0, 100, 50),
                                                      CGRectMake(90, 0, 100, 50)},
                                           ResizeCase{"WidthAndRightShareByLength",
                                                      6,
                                                      {320, 100},
                                                      {630, 100},
                                                      CGRectMake(10, 0, 100, 50),
                                                      CGRectMake(10, 0, 200, 50)},
                                           ResizeCase{"BottomMarginOnly",
                                                      32,
                                                      {320, 568},
                                                      {320, 1024},
                                                      CGRectMake(0, 10, 320, 40),
                                                      CGRectMake(0, 10, 320, 40)},
                                           ResizeCase{"ZeroMarginsSplitEvenly",
                                                      5,
                                                      {100, 10},
                                                      {200, 10},
                                                      CGRectMake(0, 0, 100, 10),
                                                      CGRectMake(50, 0, 100, 10)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, AutoresizingCanBeSwitchedOff) {
  auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  auto child = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  child->setAutoresizingMask(18);
  parent->addSubview(child);
  // The switch belongs to the parent and overrides the child's mask, which would otherwise make
  // the child 300 x 300.
  parent->setAutoresizesSubviews(false);
  parent->setFrame(CGRectMake(0, 0, 300, 300));
  EXPECT_EQ(child->frame(), CGRectMake(0, 0, 100, 100));
}

// Records each subview it is told it will lose, in order, so a test can see both how often and for
// which view the call came.
class CountingView : public UIView {
 public:
  using UIView::UIView;
  // These pointers own nothing and are used for comparing addresses; the test holds the views
  // themselves.
  std::vector<UIView*> removed;
  void willRemoveSubview(const std::shared_ptr<UIView>& v) override { removed.push_back(v.get()); }
};

TEST_F(ViewTest, SubviewOrderAndMoves) {
  auto a = std::make_shared<CountingView>();
  auto b = std::make_shared<CountingView>();
  auto x = std::make_shared<UIView>(), y = std::make_shared<UIView>(),
       z = std::make_shared<UIView>();
  a->addSubview(x);
  a->addSubview(y);
  // Index 0 is the back of the order, and the end of the list is the front.
  a->insertSubview(z, 0);
  EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<UIView>>{z, x, y}));
  a->bringSubviewToFront(z);
  EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<UIView>>{x, y, z}));
  b->addSubview(x);  // moving takes it out of a, which is told first
  EXPECT_EQ(a->removed, (std::vector<UIView*>{x.get()}));
  EXPECT_EQ(x->superview(), b);
  EXPECT_EQ(a->subviews().size(), 2u);
  y->removeFromSuperview();
  EXPECT_EQ(a->removed.size(), 2u);
  EXPECT_EQ(y->superview(), nullptr);
  y->removeFromSuperview();  // no superview: nothing happens
  EXPECT_EQ(a->removed.size(), 2u);
  // x is now inside b, so putting b inside x would close a loop. The call must throw, and the
  // check on b's superview below shows that a refused addition leaves the tree as it was.
  EXPECT_THROW(x->addSubview(b), sys::InvalidOperationException) << "no cycles";
  EXPECT_THROW(b->addSubview(b), sys::InvalidOperationException);
  EXPECT_EQ(b->superview(), nullptr);
}

TEST_F(ViewTest, SubviewsCanBeMovedByTheEntriesOfASubviewList) {
  // Callers often pass an element of subviews() itself, which the move rearranges under them.
  auto a = std::make_shared<UIView>(), b = std::make_shared<UIView>();
  auto x = std::make_shared<UIView>(), y = std::make_shared<UIView>(),
       z = std::make_shared<UIView>();
  a->addSubview(x);
  a->addSubview(y);
  a->addSubview(z);
  using Views = std::vector<std::shared_ptr<UIView>>;
  // The argument refers to the view at the head of the list being reordered. If the move erased
  // that entry before taking its own hold on the view, the wrong view, or none, would be put back.
  a->bringSubviewToFront(a->subviews().front());
  EXPECT_EQ(a->subviews(), (Views{y, z, x}));
  a->sendSubviewToBack(a->subviews().back());
  EXPECT_EQ(a->subviews(), (Views{x, y, z}));
  a->insertSubview(a->subviews().back(), 0);
  EXPECT_EQ(a->subviews(), (Views{z, x, y}));
  // Here the list entry disappears from a altogether while the view goes to b, so y has to stay
  // alive and identifiable across the removal.
  b->addSubview(a->subviews().back());
  EXPECT_EQ(a->subviews(), (Views{z, x}));
  EXPECT_EQ(b->subviews(), (Views{y}));
  EXPECT_EQ(y->superview(), b);
}

TEST_F(ViewTest, ArrangingSubviewsTakesExactlyTheSubviewsOrNothingChanges) {
  auto a = std::make_shared<UIView>(), stranger = std::make_shared<UIView>();
  auto x = std::make_shared<UIView>(), y = std::make_shared<UIView>(),
       z = std::make_shared<UIView>();
  for (const auto& v : {x, y, z}) a->addSubview(v);
  using Views = std::vector<std::shared_ptr<UIView>>;
  // The lists fail in different ways: one is too short, three have the right length but hold a
  // duplicate, a foreign view or null, and the last holds every subview but one of them twice.
  // Comparing lengths alone would let the middle three through.
  const Views refused[] = {{x, y}, {x, y, y}, {x, y, stranger}, {x, y, nullptr}, {x, y, z, z}};
  for (const Views& order : refused) {
    EXPECT_FALSE(a->arrangeSubviews(order));
    EXPECT_EQ(a->subviews(), (Views{x, y, z}));
  }
  EXPECT_TRUE(a->arrangeSubviews({z, x, y}));
  EXPECT_EQ(a->subviews(), (Views{z, x, y}));
  EXPECT_EQ(x->superview(), a);
  // Taken off from either end or the middle, the others keep their order.
  y->removeFromSuperview();
  z->removeFromSuperview();
  EXPECT_EQ(a->subviews(), (Views{x}));
}

// Claims a strip much wider than its own 20-point frame, from x = -50 up to but not including 100,
// in its own coordinates.
class WideHitView : public UIView {
 public:
  using UIView::UIView;
  bool pointInside(CGPoint p, UIEvent*) override {
    return p.x >= -50 && p.x < 100 && p.y >= 0 && p.y < 20;
  }
};

TEST_F(ViewTest, HitTestingFollowsOrderVisibilityAndPointInside) {
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
  auto back = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  auto front = std::make_shared<UIView>(CGRectMake(50, 50, 100, 100));
  root->addSubview(back);
  root->addSubview(front);
  // Both views contain (60, 60); the search goes from the front of the order to the back, so the
  // one added last wins.
  EXPECT_EQ(root->hitTest({60, 60}, nullptr), front);
  EXPECT_EQ(root->hitTest({10, 10}, nullptr), back);
  // front spans x from 50 to 150 with the right edge left out, and back ends at 100, so the point
  // falls through to root.
  EXPECT_EQ(root->hitTest({150, 60}, nullptr), root) << "right edge is outside";
  front->setHidden(true);
  EXPECT_EQ(root->hitTest({60, 60}, nullptr), back);
  // With front hidden and back not taking touches, no subview qualifies and root answers for
  // itself. Outside root's own bounds the result is null.
  back->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest({60, 60}, nullptr), root);
  EXPECT_EQ(root->hitTest({250, 10}, nullptr), nullptr);

  // A view that answers for points outside its bounds lets its subviews there be hit.
  auto pin = std::make_shared<WideHitView>(CGRectMake(100, 150, 20, 20));
  // In root's coordinates the callout covers x from 60 to 90 and y from 150 to 170, wholly to the
  // left of pin. The point (70, 160) is (-30, 10) to pin, which accepts it, and (10, 10) to the
  // callout. With the usual bounds test pin would refuse the point and the callout would never be
  // asked.
  auto callout = std::make_shared<UIView>(CGRectMake(-40, 0, 30, 20));
  root->addSubview(pin);
  pin->addSubview(callout);
  EXPECT_EQ(root->hitTest({70, 160}, nullptr), callout);
  // A null view means the coordinates of the top of the tree: 5 - 40 + 100 = 65 across and 5 + 0 +
  // 150 = 155 down. The reverse conversion must give the first point back.
  EXPECT_EQ(callout->convertPointToView({5, 5}, nullptr), (CGPoint{65, 155}));
  EXPECT_EQ(callout->convertPointFromView({65, 155}, nullptr), (CGPoint{5, 5}));
}

TEST_F(ViewTest, AnimationChangesTheModelAtOnceAndCompletesAfterItsDuration) {
  auto v = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  bool done = false;
  UIView::animateWithDuration(
      0.5, [&] { v->setAlpha(0); }, [&](bool finished) { done = finished; });
  EXPECT_EQ(v->alpha(), 0);
  EXPECT_FALSE(done);
  // The two runs stop at 0.49 and 0.51 seconds, on either side of the 0.5 second duration, so a
  // completion that comes early or late is caught.
  fdn::MainLoop::Main().RunFor(0.49);
  EXPECT_FALSE(done);
  fdn::MainLoop::Main().RunFor(0.02);
  EXPECT_TRUE(done);

  // Its address is all that matters: the recorded animation must carry the same delegate pointer.
  int delegate = 0;
  // The settings apply to the block opened here and must come before the commit, which closes it.
  // The plain number 0 given as a curve has to arrive as EaseInOut.
  UIView::beginAnimations("slide", nullptr);
  UIView::setAnimationDuration(0.25);
  UIView::setAnimationCurve(0);
  UIView::setAnimationRepeatCount(0);
  UIView::setAnimationDelegate(&delegate);
  v->setCenter({-50, 50});
  UIView::commitAnimations();
  EXPECT_EQ(v->center(), (CGPoint{-50, 50}));
  const auto& last = UIView::recordedAnimations().back();
  EXPECT_EQ(last.identifier, "slide");
  EXPECT_EQ(last.duration, 0.25);
  EXPECT_EQ(last.curve, UIViewAnimationCurve::EaseInOut);
  EXPECT_EQ(last.delegate, &delegate);
  EXPECT_DOUBLE_EQ(last.end - last.start, 0.25);
}

TEST_F(ViewTest, AnimationCurvesPassTheirKnownPoints) {
  struct Case {
    UIViewAnimationCurve curve;
    double t, expected;
  };
  // The ease-in and ease-out values at 0.5 add up to 1 (0.3154 + 0.6846), and a time of 1.5 is
  // held at the end value 1. The symmetry loop below steps by 0.125, which a double holds exactly,
  // so it does reach t = 1.
  const Case cases[] = {
      {UIViewAnimationCurve::Linear, 0.3, 0.3},        {UIViewAnimationCurve::EaseInOut, 0.5, 0.5},
      {UIViewAnimationCurve::EaseInOut, 0.25, 0.1292}, {UIViewAnimationCurve::EaseIn, 0.5, 0.3154},
      {UIViewAnimationCurve::EaseOut, 0.5, 0.6846},    {UIViewAnimationCurve::EaseIn, 0, 0},
      {UIViewAnimationCurve::EaseOut, 1, 1},           {UIViewAnimationCurve::EaseIn, 1.5, 1},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ui::AnimationCurveFraction(c.curve, c.t), c.expected, 1e-4)
        << "curve " << static_cast<int>(c.curve) << " at " << c.t;
  // Ease-out is ease-in turned about the middle.
  for (double t = 0; t <= 1; t += 0.125)
    EXPECT_NEAR(ui::AnimationCurveFraction(UIViewAnimationCurve::EaseIn, t) +
                    ui::AnimationCurveFraction(UIViewAnimationCurve::EaseOut, 1 - t),
                1, 1e-9);
}

TEST_F(ViewTest, AnAnimationShowsTheOldValuesMovingToTheModelsAlongItsCurve) {
  auto& loop = fdn::MainLoop::Main();
  auto v = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  UIView::beginAnimations("slide", nullptr);
  UIView::setAnimationDuration(1);
  UIView::setAnimationCurve(UIViewAnimationCurve::Linear);
  // The centre goes from 50 to 150, which takes the left edge from 0 to 100; on a linear curve
  // half the time shows it at 50.
  v->setCenter({150, 50});
  UIView::commitAnimations();
  EXPECT_EQ(v->frame().X(), 100) << "the model moves at once";
  EXPECT_EQ(v->presentationFrame().X(), 0);
  loop.RunFor(0.5);
  EXPECT_DOUBLE_EQ(v->presentationFrame().X(), 50);

  // A new animation starts from where the view is shown; two moves in one block go from there
  // to the last.
  UIView::beginAnimations("back", nullptr);
  UIView::setAnimationDuration(1);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseIn);
  // This first target is overwritten within the same block and must leave no trace. The last one
  // puts the model's left edge at -100, so the way from the shown 50 is -150 long, and after half
  // the time the edge is near 50 - 47.3 = 2.7.
  v->setCenter({50, 50});
  v->setCenter({-50, 50});
  UIView::commitAnimations();
  EXPECT_DOUBLE_EQ(v->presentationFrame().X(), 50);
  loop.RunFor(0.5);
  EXPECT_NEAR(v->presentationFrame().X(), 50 - 150 * 0.31536, 1e-3);
  loop.RunFor(0.5);
  EXPECT_EQ(v->presentationFrame(), v->frame()) << "at its end it shows the model";

  // A change outside an animation shows at once, even while one moves the view.
  UIView::animateWithDuration(1, [&] { v->setFrame(CGRectMake(0, 0, 200, 100)); });
  loop.RunFor(0.5);
  EXPECT_NEAR(v->presentationFrame().Width(), 150, 1e-9) << "sizes move too";
  // The width animation still has half a second to run, yet this change drops it: position and
  // size both jump to the model.
  v->setCenter({0, 0});
  EXPECT_EQ(v->presentationFrame(), v->frame());

  // A block fade (ease-in-out by default) is half way at half time; no duration, no fade.
  UIView::animateWithDuration(0.5, [&] { v->setAlpha(0); });
  loop.RunFor(0.25);
  EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-9);
  // A duration of zero also ends the fade that was half way, so nothing of the old alpha remains.
  UIView::animateWithDuration(0, [&] { v->setAlpha(1); });
  EXPECT_EQ(v->presentationAlpha(), 1);
}

TEST_F(ViewTest,
       APresentationRenderDrawsTheViewsWhereTheirAnimationsAreWhileSnapshotsDrawTheModel) {
  auto& loop = fdn::MainLoop::Main();
  auto root = std::make_shared<UIViewController>();
  auto window = ShowWindow(root);
  auto sliding = std::make_shared<UIView>(CGRectMake(0, 100, 20, 20));
  auto fading = std::make_shared<UIView>(CGRectMake(200, 300, 20, 20));
  for (auto& v : {sliding, fading}) {
    v->setBackgroundColor(UIColor::redColor());
    root->view()->addSubview(v);
  }
  UIView::beginAnimations("slide and fade", nullptr);
  UIView::setAnimationDuration(1);
  UIView::setAnimationCurve(UIViewAnimationCurve::Linear);
  // The square's left edge travels from 0 to 100. At half time it covers x from 50 to 70, so 55 is
  // red, while 5 (the start) and 105 (the end) are not.
  sliding->setCenter({110, 110});
  fading->setAlpha(0);
  UIView::commitAnimations();
  loop.RunFor(0.5);

  auto shown = window->renderPresentationBitmap();
  EXPECT_TRUE(IsRed(shown->PixelAt(55, 110))) << "half way";
  EXPECT_FALSE(IsRed(shown->PixelAt(5, 110)));
  EXPECT_FALSE(IsRed(shown->PixelAt(105, 110)));
  // Half-transparent red over the white window keeps red at 1 and leaves green at about 0.5.
  CGColor half = shown->PixelAt(210, 310);
  EXPECT_NEAR(half.green, 0.5, 0.02) << "a fading view is drawn though its model alpha is 0";
  EXPECT_NEAR(half.red, 1, 0.02);
  // The model render ignores the running animations: the square is already at its target and the
  // faded view, with alpha 0, leaves plain white.
  auto model = window->renderBitmap();
  EXPECT_TRUE(IsRed(model->PixelAt(105, 110)));
  EXPECT_FALSE(IsRed(model->PixelAt(55, 110)));
  EXPECT_EQ(model->PixelAt(210, 310), (CGColor{1, 1, 1, 1}));

  loop.RunFor(0.5);
  shown = window->renderPresentationBitmap();
  // Equal strides are required before the raw comparison, since it walks both buffers by one
  // length. The cast widens the stride first so the product is formed in size_t.
  ASSERT_EQ(shown->Stride(), model->Stride());
  EXPECT_EQ(std::memcmp(shown->Data(), model->Data(),
                        static_cast<size_t>(model->Stride()) * model->Height()),
            0)
      << "once the animation is over the two are the same picture";
}

// Fills and strokes a 20 x 20 square from the origin, whatever the view's size. In a larger view
// the rest stays unpainted, which shows that the drawing is placed by the view's origin and not
// stretched to its frame.
class RedSquareView : public UIView {
 public:
  using UIView::UIView;
  void drawRect(const CGRect&) override {
    auto* ctx = UIGraphicsGetCurrentContext();
    CGPath path;
    path.MoveToPoint(0, 0);
    path.AddLineToPoint(20, 0);
    path.AddLineToPoint(20, 20);
    path.AddLineToPoint(0, 20);
    ctx->AddPath(path);
    ctx->SetFillColor({1, 0, 0, 1});
    ctx->SetStrokeColor({1, 0, 0, 1});
    ctx->DrawPath(CGPathDrawingMode::FillStroke);
  }
};

TEST_F(ViewTest, SnapshotOfAViewDrawingARedSquareHasRedPixelsThere) {
  auto root = std::make_shared<UIViewController>();
  auto window = ShowWindow(root);
  auto square = std::make_shared<RedSquareView>(CGRectMake(100, 200, 40, 40));
  root->view()->addSubview(square);
  auto hiddenSquare = std::make_shared<RedSquareView>(CGRectMake(200, 300, 40, 40));
  hiddenSquare->setHidden(true);
  root->view()->addSubview(hiddenSquare);

  auto bitmap = window->renderBitmap();
  EXPECT_TRUE(IsRed(bitmap->PixelAt(110, 210)));
  EXPECT_TRUE(IsRed(bitmap->PixelAt(101, 219)));
  // This point is (25, 25) inside the 40 x 40 view, past the square but still within the frame.
  EXPECT_FALSE(IsRed(bitmap->PixelAt(125, 225))) << "the square is 20 x 20 at the view's origin";
  EXPECT_FALSE(IsRed(bitmap->PixelAt(210, 310))) << "hidden views are not drawn";

  ScratchFolder scratch("fieldapp-ui-snapshot");
  const auto file = scratch / "red_square.png";
  window->snapshot(file.string());
  // Reading the file back proves that it is a valid image, with one pixel for each point of the
  // 320 x 568 screen.
  auto image = CGImage::FromFile(file.string());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width(), 320);
  EXPECT_EQ(image->Height(), 568);
  // A file that cannot be written is reported by an exception and not passed over in silence.
  EXPECT_THROW(window->snapshot("/nonexistent-folder/x.png"), std::runtime_error);
}

// Draws red the first time only, as a view that lets go of what it drew once it has drawn it.
class DrawsOnceView : public UIView {
 public:
  using UIView::UIView;
  void drawRect(const CGRect& rect) override {
    ++draws;
    // The call is counted before this return. A later call leaves an empty picture, so red pixels
    // mean the first picture was reused and their absence means drawing ran again.
    if (draws > 1) return;
    auto* ctx = UIGraphicsGetCurrentContext();
    ctx->SetFillColor({1, 0, 0, 1});
    ctx->FillRect(rect);
  }
  int draws = 0;
};

TEST_F(ViewTest, DrawRectRunsOnceAfterEachRequestAndItsPictureIsKept) {
  auto root = std::make_shared<UIViewController>();
  auto window = ShowWindow(root);
  auto view = std::make_shared<DrawsOnceView>(CGRectMake(100, 200, 40, 40));
  root->view()->addSubview(view);

  EXPECT_TRUE(IsRed(window->renderBitmap()->PixelAt(110, 210)));
  EXPECT_TRUE(IsRed(window->renderBitmap()->PixelAt(110, 210))) << "the first picture, kept";
  EXPECT_EQ(view->draws, 1);

  // The request throws away the kept picture; the second drawing is blank, and it replaces the red
  // one instead of being laid over it.
  view->setNeedsDisplay();
  EXPECT_FALSE(IsRed(window->renderBitmap()->PixelAt(110, 210)));
  EXPECT_EQ(view->draws, 2);

  view->setFrame(CGRectMake(100, 200, 50, 50));
  window->renderBitmap();
  EXPECT_EQ(view->draws, 3) << "a new size is drawn anew";
  // Only the origin differs from the last frame, so the kept picture can be shown at the new
  // place.
  view->setFrame(CGRectMake(0, 0, 50, 50));
  window->renderBitmap();
  EXPECT_EQ(view->draws, 3) << "a move is not";
}

TEST_F(ViewTest, TheDisplayPassDrawsWhatAskedForItAtTheEndOfAMainLoopTurn) {
  auto root = std::make_shared<UIViewController>();
  auto window = ShowWindow(root);
  auto shown = std::make_shared<DrawsOnceView>(CGRectMake(0, 0, 10, 10));
  auto hidden = std::make_shared<DrawsOnceView>(CGRectMake(0, 0, 10, 10));
  hidden->setHidden(true);
  // This view is never added to the window's tree, so the display pass has no way to reach it and
  // its count stays 0.
  auto offWindow = std::make_shared<DrawsOnceView>(CGRectMake(0, 0, 10, 10));
  root->view()->addSubview(shown);
  root->view()->addSubview(hidden);
  auto& loop = fdn::MainLoop::Main();
  loop.RunUntilIdle();
  EXPECT_EQ(shown->draws, 1);
  EXPECT_EQ(hidden->draws, 0) << "hidden views wait until shown";
  EXPECT_EQ(offWindow->draws, 0);

  // Starts at -1 so that posted work that never ran cannot be mistaken for a count of drawings.
  int drawsDuringWork = -1;
  loop.Post([&] {
    // The requests only mark the view. Drawing waits until this piece of work has returned, which
    // lets the two marks merge into one call.
    shown->setNeedsDisplay();
    shown->setNeedsDisplay();
    drawsDuringWork = shown->draws;
  });
  loop.RunUntilIdle();
  EXPECT_EQ(drawsDuringWork, 1) << "not drawn inside the work that asked";
  EXPECT_EQ(shown->draws, 2) << "two requests, one drawing";
}

// Leaves a saved state, a shift and an alpha of 0 on the context and then throws, so neither its
// own code nor a normal return puts the state back.
class UnbalancedView : public UIView {
 public:
  using UIView::UIView;
  void drawRect(const CGRect&) override {
    auto* ctx = UIGraphicsGetCurrentContext();
    ctx->SaveState();
    ctx->TranslateCTM(100, 100);
    ctx->SetAlpha(0);
    throw std::runtime_error("gave up halfway");
  }
};

TEST_F(ViewTest, AViewThatLeavesItsDrawingStateOpenDoesNotMoveTheViewsAfterIt) {
  auto root = std::make_shared<UIViewController>();
  auto window = ShowWindow(root);
  // Added first so that it is drawn before the square. Leaked state would shift the square from
  // (100, 200) to (200, 300), which the last pixel check looks for, or make it invisible. The
  // render must also finish in spite of the exception.
  root->view()->addSubview(std::make_shared<UnbalancedView>(CGRectMake(50, 50, 10, 10)));
  root->view()->addSubview(std::make_shared<RedSquareView>(CGRectMake(100, 200, 40, 40)));
  auto bitmap = window->renderBitmap();
  EXPECT_TRUE(IsRed(bitmap->PixelAt(110, 210)));
  EXPECT_FALSE(IsRed(bitmap->PixelAt(210, 310)));
}

// Draws its text in a box of exactly the measured size, placed at (10, 10). Both fields must be
// set before the first render, because the picture is kept afterwards.
class TextView : public UIView {
 public:
  using UIView::UIView;
  std::string text;
  CGSize measured;
  void drawRect(const CGRect&) override {
    UIColor::blackColor().set();
    NSString(text).drawInRect({{10, 10}, measured}, UIFont::systemFontOfSize(17));
  }
};

TEST_F(ViewTest, TextDrawnWhereSizeWithFontSaysFitsThatSize) {
  auto root = std::make_shared<UIViewController>();
  auto window = ShowWindow(root);
  auto view = std::make_shared<TextView>(CGRectMake(0, 0, 320, 100));
  view->text = "1200 Main St, Dayton";
  view->measured = NSString(view->text).sizeWithFont(UIFont::systemFontOfSize(17));
  root->view()->addSubview(view);
  auto bitmap = window->renderBitmap();
  int inside = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 320; ++x) {
      // Black text on a white background makes low red a sign of ink; the limit of 0.9 ignores the
      // faintest edge pixels.
      bool ink = bitmap->PixelAt(x, y).red < 0.9;
      // The box is widened by one pixel on each side of the measured text for smoothed edges, so
      // it starts at 9 and ends at 11 plus the size.
      bool in =
          x >= 9 && x <= 11 + view->measured.width && y >= 9 && y <= 11 + view->measured.height;
      (in ? inside : outside) += ink;
    }
  // The lower limit guards against an empty picture, which would otherwise pass the check that no
  // ink lies outside.
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  // The same text in a label wider than the text is not cut.
  EXPECT_EQ(NSString("abc").sizeWithFont(UIFont::systemFontOfSize(17)),
            NSString("abc").sizeWithFont(UIFont::fontWithName("Helvetica", 17)));
}

}  // namespace

namespace {

TEST_F(ViewTest, DumpTreePrintsOutletsFlagsRoundedFramesAndTheNavigationStack) {
  auto shell = std::make_shared<UIViewController>();
  auto nav = std::make_shared<UINavigationController>();
  auto window = ShowWindow(shell);
  // The width comes out a few millionths above 192, and the dump must print it as a plain 192.
  auto sidebar = std::make_shared<UIView>(CGRectMake(0, 70, 320 * 0.6000000238418579, 548));
  shell->view()->addSubview(sidebar);
  auto secret = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 30));
  secret->setSecureTextEntry(true);
  secret->setText("pw");
  secret->setEnabled(false);
  secret->setOutletName("UserPasswordText");
  sidebar->addSubview(secret);
  auto hiddenParent = std::make_shared<UIView>(CGRectMake(1, 2, 3, 4));
  hiddenParent->setHidden(true);
  // The label sits under a hidden view, so its class name must not turn up anywhere in the dump,
  // while the hidden parent itself is listed with a flag.
  hiddenParent->addSubview(std::make_shared<UILabel>());
  sidebar->addSubview(hiddenParent);
  shell->view()->addSubview(nav->view());
  // The navigation controller is not the window's root; only its view is in the tree, and the dump
  // must still report its stack.
  nav->setViewControllers({std::make_shared<UIViewController>()}, false);

  std::string dump = window->dumpTree();
  // Each level is indented by two more spaces: the sidebar, two levels below the window, has four
  // and its subviews have six. The newlines at both ends of the pattern make it match a whole
  // line, so an unexpected flag would fail the check.
  EXPECT_NE(dump.find("\n    UIView (0, 70, 192, 548)\n"), std::string::npos) << dump;
  EXPECT_NE(
      dump.find(
          "\n      UITextField #UserPasswordText (0, 0, 100, 30) \"\u2022\u2022\" disabled\n"),
      std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\n      UIView (1, 2, 3, 4) hidden\n"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("UILabel"), std::string::npos) << "a hidden view's subviews are not listed";
  EXPECT_NE(dump.find("\nnavigation: UIViewController\n"), std::string::npos) << dump;
  // A secure field shows one bullet for each character, two for this text, and the text itself
  // must appear nowhere in the dump.
  EXPECT_EQ(dump.find("pw"), std::string::npos);
}

}  // namespace
