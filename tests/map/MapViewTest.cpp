#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PlatformTest.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "location/CLLocationManager.h"
#include "map/MKMapView.h"
#include "system/Exceptions.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace {

// Records what the map tells it; hands out views of its choosing.
class RecordingDelegate : public MKMapViewDelegate {
 public:
  std::vector<std::string> calls;
  bool giveViews = true;

  static std::string Name(const std::shared_ptr<MKAnnotation>& a) {
    auto title = a ? a->title() : std::nullopt;
    return title ? *title : "?";
  }

  void regionDidChangeAnimated(MKMapView& map, bool animated) override {
    calls.push_back("region " + std::to_string(map.region().span.latitudeDelta) +
                    (animated ? " animated" : ""));
  }
  std::shared_ptr<MKAnnotationView> viewForAnnotation(
      MKMapView& map, const std::shared_ptr<MKAnnotation>& a) override {
    calls.push_back("view " + Name(a));
    if (!giveViews || std::dynamic_pointer_cast<MKUserLocation>(a)) return nullptr;
    auto view = map.dequeueReusableAnnotationViewWithIdentifier("pin");
    if (!view) {
      view = std::make_shared<MKAnnotationView>(a, "pin");
      view->setFrame({{0, 0}, {20, 20}});
    }
    return view;
  }
  void didSelectAnnotationView(MKMapView&, const std::shared_ptr<MKAnnotationView>& v) override {
    calls.push_back("select " + Name(v->annotation()));
  }
  void didDeselectAnnotationView(MKMapView&, const std::shared_ptr<MKAnnotationView>& v) override {
    calls.push_back("deselect " + Name(v->annotation()));
  }
};

// Puts a callout of 140 x 70 points over each view it is told was selected.
class CalloutDelegate : public RecordingDelegate {
 public:
  void didSelectAnnotationView(MKMapView& map,
                               const std::shared_ptr<MKAnnotationView>& v) override {
    RecordingDelegate::didSelectAnnotationView(map, v);
    callout->setFrame({{-60, -80}, {140, 70}});
    v->addSubview(callout);
  }
  std::shared_ptr<UIView> callout = std::make_shared<UIView>();
};

std::shared_ptr<MKPointAnnotation> Pin(const std::string& title, double lat, double lon) {
  auto a = std::make_shared<MKPointAnnotation>();
  a->setTitle(title);
  a->setCoordinate({lat, lon});
  return a;
}

class MapViewTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    map = std::make_shared<MKMapView>(CGRectMake(0, 70, 320, 498));
    window->addSubview(map);
    map->setDelegate(delegate);
  }

  // The calls so far, then forgotten.
  std::vector<std::string> Calls() {
    fdn::MainLoop::Main().RunUntilIdle();
    return std::exchange(delegate->calls, {});
  }

  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<MKMapView> map;
};

using Lines = std::vector<std::string>;

TEST_F(MapViewTest, SetRegionStoresItExactlyAndReportsOnceEach) {
  window->renderBitmap();
  map->setFrame(CGRectMake(0, 70, 320, 400));
  EXPECT_EQ(Calls(), Lines{}) << "no region change on layout";

  MKCoordinateRegion wide{{41.5, -93.6}, {45, 5.6}};
  map->setRegion(wide, true);
  EXPECT_EQ(map->region(), wide) << "neither fitted nor capped";
  EXPECT_EQ(map->centerCoordinate(), wide.center);
  map->setRegion({{41.5, -93.6}, {30, 5.6}}, false);
  EXPECT_EQ(Calls(), (Lines{"region 30.000000 animated", "region 30.000000"}))
      << "each change is reported once, after the call, with the region then current";
}

TEST_F(MapViewTest, InvalidRegionThrowsAndKeepsThePreviousOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MKCoordinateRegion good{{41.5, -93.6}, {2, 3}};
  map->setRegion(good, false);
  Calls();
  for (MKCoordinateRegion bad :
       {MKCoordinateRegion{{41.5, -93.6}, {180.5, 3}}, MKCoordinateRegion{{41.5, -93.6}, {2, 400}},
        MKCoordinateRegion{{91, -93.6}, {2, 3}}, MKCoordinateRegion{{41.5, nan}, {2, 3}}}) {
    EXPECT_THROW(map->setRegion(bad, true), sys::ArgumentException);
    EXPECT_EQ(map->region(), good);
  }
  EXPECT_EQ(Calls(), Lines{});
}

TEST_F(MapViewTest, APanUnderWayShowsItsRegionQuietlyAndTheEndTellsOnce) {
  map->setRegion({{42, -93}, {4, 4}}, false);
  auto pin = Pin("pin", 42, -93);
  map->addAnnotation(pin);
  window->renderBitmap();
  Calls();
  const CGPoint before = map->viewForAnnotation(pin)->center();

  // A degree east: the pin is drawn a quarter of the map's width further left, and the region is
  // fitted to the view; nobody is told.
  map->userIsMovingToRegion({{42, -92}, {4, 4}});
  window->renderBitmap();
  EXPECT_NEAR(map->viewForAnnotation(pin)->center().x, before.x - 80, 1e-6);
  EXPECT_EQ(map->region(), map->regionThatFits({{42, -92}, {4, 4}}));
  // A region that is no region is passed over, not thrown.
  map->userIsMovingToRegion({{42, std::numeric_limits<double>::quiet_NaN()}, {4, 400}});
  EXPECT_EQ(map->region().center.longitude, -92);
  EXPECT_EQ(Calls(), Lines{});

  map->userDidMoveToRegion({{42, -92}, {4, 4}});
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(MapViewTest, ItsGestureHooksPanWithTheGroundUnderThePointerAndZoomAboutIt) {
  map->setRegion({{41.5, -93.6}, {2, 3.5}}, false);
  Calls();
  ASSERT_TRUE(map->takesDrag());
  ASSERT_TRUE(map->takesZoom());
  EXPECT_FALSE(map->takesScroll()) << "a plain wheel is the page's";
  // Window points: the map stands 70 points down the window.
  const CGPoint grab{160, 300}, moved{100, 250};
  const auto ground = map->convertPointToCoordinateFromView(grab, nullptr);
  map->beginDrag(grab);
  map->moveDrag({140, 280});
  map->moveDrag(moved);
  EXPECT_EQ(Calls(), Lines{}) << "quiet while the pointer is down";
  map->endDrag(moved);
  EXPECT_EQ(Calls().size(), 1u);
  CGPoint shown = map->convertCoordinateToPointToView(ground, nullptr);
  EXPECT_NEAR(shown.x, moved.x, 0.5);
  EXPECT_NEAR(shown.y, moved.y, 0.5);

  const double width = map->visibleMapRect().size.width;
  const auto fixed = map->convertPointToCoordinateFromView({80, 200}, nullptr);
  map->zoomAt({80, 200}, 2);
  EXPECT_EQ(Calls().size(), 1u);
  EXPECT_NEAR(map->visibleMapRect().size.width / width, 0.5, 1e-3);
  shown = map->convertCoordinateToPointToView(fixed, nullptr);
  EXPECT_NEAR(shown.x, 80, 0.5);
  EXPECT_NEAR(shown.y, 200, 0.5);
  // Far out: no larger than the world.
  map->zoomAt({160, 300}, 1e-6);
  EXPECT_LE(map->visibleMapRect().size.width, MKMapWorldSide * 1.000001);
  EXPECT_TRUE(MKCoordinateRegionIsValid(map->region()));
}

// The aspect of a region in map points.
double Aspect(const MKCoordinateRegion& r) {
  MKMapRect m = MKMapRectForCoordinateRegion(r);
  return m.size.width / m.size.height;
}

TEST_F(MapViewTest, RegionThatFitsWidensTheSmallerSpanToTheViewsAspect) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    CGSize view;
    MKCoordinateRegion in;
    double aspect;          // expected map-point aspect; 0: not checked
    MKCoordinateSpan span;  // expected span; negative: not checked
  } cases[] = {
      // Square view: the narrower latitude side grows to the longitude side.
      {{100, 100}, {{0, 0}, {10, 20}}, 1, {-1, 20}},
      // Square view, taller region: longitude grows.
      {{100, 100}, {{0, 0}, {20, 10}}, 1, {20, -1}},
      // Tall view (1:2): latitude grows to twice the width.
      {{100, 200}, {{0, 0}, {10, 10}}, 0.5, {-1, 10}},
      // Midwest on the phone map: longitude widens.
      {{320, 498}, {{41.5, -93.6}, {10, 2}}, 320.0 / 498, {10, -1}},
      // Zero spans stay zero (valid), one zero span takes the other's size.
      {{320, 498}, {{41.5, -93.6}, {0, 0}}, 0, {0, 0}},
      {{100, 100}, {{0, 0}, {0, 20}}, 1, {-1, 20}},
      // A view of no size gives the region back as it is.
      {{0, 0}, {{41.5, -93.6}, {10, 2}}, 0, {10, 2}},
  };
  for (const auto& c : cases) {
    map->setFrame({{0, 0}, c.view});
    MKCoordinateRegion out = map->regionThatFits(c.in);
    std::string what = std::to_string(c.view.width) + "x" + std::to_string(c.view.height) + " " +
                       std::to_string(c.in.span.latitudeDelta) + "/" +
                       std::to_string(c.in.span.longitudeDelta);
    EXPECT_TRUE(MKCoordinateRegionIsValid(out)) << what;
    EXPECT_EQ(out.center, c.in.center) << what;
    if (c.aspect > 0) {
      EXPECT_NEAR(Aspect(out), c.aspect, c.aspect * 1e-6) << what;
    }
    if (c.span.latitudeDelta >= 0) {
      EXPECT_NEAR(out.span.latitudeDelta, c.span.latitudeDelta, 1e-9) << what;
    }
    if (c.span.longitudeDelta >= 0) {
      EXPECT_NEAR(out.span.longitudeDelta, c.span.longitudeDelta, 1e-9) << what;
    }
  }
  // Whatever comes in, what comes out is accepted by setRegion.
  map->setFrame(CGRectMake(0, 0, 320, 498));
  for (MKCoordinateRegion in :
       {MKCoordinateRegion{{0.2, -93.6}, {2.5, 520}}, MKCoordinateRegion{{41.5, -93.6}, {300, 3}},
        MKCoordinateRegion{{nan, nan}, {nan, nan}}, MKCoordinateRegion{{95, 200}, {-3, 4}},
        MKCoordinateRegion{{84, 10}, {40, 1}}}) {
    MKCoordinateRegion out = map->regionThatFits(in);
    EXPECT_TRUE(MKCoordinateRegionIsValid(out))
        << out.center.latitude << " " << out.center.longitude << " " << out.span.latitudeDelta
        << " " << out.span.longitudeDelta;
    EXPECT_NO_THROW(map->setRegion(out, false));
  }
}

TEST_F(MapViewTest, DelegateHearsAddSelectAndRemoveInOrder) {
  auto a = Pin("A", 41, -93), b = Pin("B", 42, -92);
  map->addAnnotations(std::vector{a, b});
  EXPECT_EQ(Calls(), (Lines{"view A", "view B"})) << "asked at once, on screen or not";
  EXPECT_EQ(map->viewForAnnotation(a)->annotation(), a);

  map->selectAnnotation(a, false);
  EXPECT_EQ(delegate->calls, (Lines{"select A"})) << "synchronously";
  map->selectAnnotation(b, false);
  EXPECT_EQ(Calls(), (Lines{"select A", "deselect A", "select B"}));
  EXPECT_EQ(map->selectedAnnotations(), (std::vector<std::shared_ptr<MKAnnotation>>{b}));
  EXPECT_TRUE(map->viewForAnnotation(b)->isSelected());
  EXPECT_FALSE(map->viewForAnnotation(a)->isSelected());

  map->removeAnnotation(b);
  EXPECT_EQ(Calls(), (Lines{"deselect B"}));
  EXPECT_TRUE(map->selectedAnnotations().empty());

  map->selectAnnotation(a, true);
  map->deselectAnnotation(a, true);
  map->deselectAnnotation(a, true);
  EXPECT_EQ(Calls(), (Lines{"select A", "deselect A"}));
  EXPECT_EQ(map->annotations(), (std::vector<std::shared_ptr<MKAnnotation>>{a}));
}

TEST_F(MapViewTest, ViewsComeBackFromTheReusePoolWithTheirNewAnnotation) {
  auto a = Pin("A", 41, -93), b = Pin("B", 42, -92);
  map->addAnnotation(a);
  auto view = map->viewForAnnotation(a);
  map->removeAnnotation(a);
  map->addAnnotation(b);
  EXPECT_EQ(map->viewForAnnotation(b), view) << "the delegate dequeued the pooled view";
  EXPECT_EQ(view->annotation(), b);
  EXPECT_EQ(map->dequeueReusableAnnotationViewWithIdentifier("pin"), nullptr);
}

TEST_F(MapViewTest, AnnotationWithoutAViewAndTheUsersOwnView) {
  delegate->giveViews = false;
  auto a = Pin("A", 41, -93);
  map->addAnnotation(a);
  EXPECT_EQ(map->viewForAnnotation(a), nullptr);
  map->selectAnnotation(a, false);
  EXPECT_EQ(Calls(), (Lines{"view A"})) << "nothing to tell about a selection without a view";

  map->setShowsUserLocation(true);
  auto user = map->viewForAnnotation(map->userLocation());
  EXPECT_NE(std::dynamic_pointer_cast<MKUserLocationView>(user), nullptr);
  map->setShowsUserLocation(false);
  EXPECT_EQ(map->annotations(), (std::vector<std::shared_ptr<MKAnnotation>>{a}));
  Calls();
}

TEST_F(MapViewTest, ViewsStandAtTheirCoordinateLowerOnScreenInFront) {
  map->setRegion({{42, -93}, {4, 4}}, false);
  auto north = Pin("north", 43, -93), south = Pin("south", 41, -93), middle = Pin("mid", 42, -93);
  map->addAnnotations(std::vector{south, north, middle});
  auto centreView = map->viewForAnnotation(middle);
  centreView->setCenterOffset({10, 10});
  auto panel = std::make_shared<UIView>(CGRectMake(0, 0, 320, 100));
  map->addSubview(panel);
  window->renderBitmap();

  // The centre of the map is (160, 249); the view's centre is offset from it.
  EXPECT_NEAR(centreView->center().x, 170, 1e-6);
  EXPECT_NEAR(centreView->center().y, 259, 1e-6);
  CGPoint p = map->convertCoordinateToPointToView({42, -93}, map.get());
  EXPECT_NEAR(p.x, 160, 1e-6);
  EXPECT_NEAR(p.y, 249, 1e-6);

  auto container = centreView->superview();
  ASSERT_TRUE(container);
  std::vector<std::shared_ptr<UIView>> order(container->subviews());
  EXPECT_EQ(order, (std::vector<std::shared_ptr<UIView>>{map->viewForAnnotation(north), centreView,
                                                         map->viewForAnnotation(south)}));
  // The app's subview stands above every annotation view.
  EXPECT_EQ(map->subviews().back(), panel);
  EXPECT_EQ(map->subviews().front(), container);
}

TEST_F(MapViewTest, RemovingManyAtOnceKeepsTheRestInOrderAndPoolsTheViewsInTheOrderGiven) {
  map->setRegion({{42, -93}, {4, 4}}, false);
  std::vector<std::shared_ptr<MKPointAnnotation>> pins;
  for (int i = 0; i < 6; ++i) pins.push_back(Pin(std::to_string(i), 41 + i * 0.3, -93));
  map->addAnnotations(pins);
  std::vector<std::shared_ptr<MKAnnotationView>> views;
  for (const auto& pin : pins) views.push_back(map->viewForAnnotation(pin));
  auto container = views[0]->superview();
  ASSERT_TRUE(container);
  map->selectAnnotation(pins[4], false);
  Calls();

  map->removeAnnotations(std::vector{pins[4], pins[1], pins[3], Pin("never added", 42, -93)});
  EXPECT_EQ(Calls(), (Lines{"deselect 4"}));
  EXPECT_EQ(map->annotations(),
            (std::vector<std::shared_ptr<MKAnnotation>>{pins[0], pins[2], pins[5]}));
  EXPECT_EQ(container->subviews(),
            (std::vector<std::shared_ptr<UIView>>{views[5], views[2], views[0]}))
      << "lower on screen in front";
  for (int i : {4, 1, 3}) EXPECT_EQ(views[i]->superview(), nullptr);
  // The pool hands back the view removed last first, as one removal after another would.
  for (int i : {3, 1, 4})
    EXPECT_EQ(map->dequeueReusableAnnotationViewWithIdentifier("pin"), views[i]);

  // The rest are still found by their annotation.
  EXPECT_EQ(map->viewForAnnotation(pins[5]), views[5]);
  map->removeAnnotation(pins[2]);
  map->selectAnnotation(pins[5], false);
  EXPECT_EQ(Calls(), (Lines{"select 5"}));
  EXPECT_EQ(map->annotations(), (std::vector<std::shared_ptr<MKAnnotation>>{pins[0], pins[5]}));
}

TEST_F(MapViewTest, TapSelectsByViewFrameAndDeselectsOffThePins) {
  map->setRegion({{42, -93}, {4, 4}}, false);
  auto a = Pin("A", 42, -93);
  map->addAnnotation(a);
  auto panel = std::make_shared<UIView>(CGRectMake(0, 0, 320, 100));
  map->addSubview(panel);
  Calls();
  // The pin's view is 20 x 20 around (160, 249) in the map, which is at y 70 in the window.
  window->sendTouch({165, 70 + 255});
  EXPECT_EQ(Calls(), (Lines{"select A"}));
  window->sendTouch({30, 70 + 400});
  EXPECT_EQ(Calls(), (Lines{"deselect A"}));
  map->selectAnnotation(a, false);
  Calls();
  window->sendTouch({30, 70 + 50});
  EXPECT_EQ(Calls(), Lines{}) << "a touch on the app's panel is not the map's";

  map->userDidTapAnnotation(a);
  EXPECT_EQ(map->selectedAnnotations().size(), 1u);
}

// A pin whose callout reaches above its frame, and a view as large as the map (the weather
// map's zoomed radar picture): the selected pin stands in front, and a touch on its callout goes
// to it, not to the large view whose frame also holds the touch.
class ReachingDelegate : public RecordingDelegate {
 public:
  class ReachingView : public MKAnnotationView {
   public:
    using MKAnnotationView::MKAnnotationView;
    bool pointInside(CGPoint p, UIEvent*) override {
      return p.x >= -40 && p.x < 60 && p.y >= -60 && p.y < 20;
    }
  };
  std::shared_ptr<MKAnnotationView> viewForAnnotation(
      MKMapView& map, const std::shared_ptr<MKAnnotation>& a) override {
    if (Name(a) != "A") return RecordingDelegate::viewForAnnotation(map, a);
    auto view = std::make_shared<ReachingView>(a, "reaching");
    view->setFrame({{0, 0}, {20, 20}});
    return view;
  }
};

TEST_F(MapViewTest, TapGoesToThePinWhoseCalloutTheTouchHit) {
  auto reaching = std::make_shared<ReachingDelegate>();
  map->setDelegate(reaching);
  map->setRegion({{42, -93}, {4, 4}}, false);
  auto cover = Pin("Cover", 42, -93);
  map->addAnnotation(cover);
  map->viewForAnnotation(cover)->setFrame({{0, 0}, {320, 498}});
  auto a = Pin("A", 42.5, -93);  // above the cover's centre: behind it until selected
  map->addAnnotation(a);
  map->selectAnnotation(a, false);
  const CGRect pin = map->viewForAnnotation(a)->frame();
  fdn::MainLoop::Main().RunUntilIdle();
  reaching->calls.clear();
  window->sendTouch({pin.origin.x + 10, 70 + pin.origin.y - 30});
  fdn::MainLoop::Main().RunUntilIdle();
  EXPECT_EQ(reaching->calls, Lines{}) << "the callout's pin stays selected";
  // Hit testing elsewhere while the finger is down (the desktop's wheel does) only finds: the
  // touch still goes to the view pressed.
  const CGPoint onCallout{pin.origin.x + 10, 70 + pin.origin.y - 30};
  window->pressAt(onCallout);
  EXPECT_EQ(window->hitTest({20, 70 + 480}, nullptr), map->viewForAnnotation(cover));
  window->releaseAt(onCallout);
  fdn::MainLoop::Main().RunUntilIdle();
  EXPECT_EQ(reaching->calls, Lines{});
  window->sendTouch({20, 70 + 480});
  fdn::MainLoop::Main().RunUntilIdle();
  // The cover, larger than the map where it stands, then pans the map to show its top left.
  ASSERT_GE(reaching->calls.size(), 2u);
  EXPECT_EQ(Lines(reaching->calls.begin(), reaching->calls.begin() + 2),
            (Lines{"deselect A", "select Cover"}));
}

// A callout above a pin by the map's top edge: once selected, the map pans (animated) until the
// callout's frame lies inside the map; one that fits leaves the map where it is.
TEST_F(MapViewTest, SelectingPansUntilTheCalloutShowsWhole) {
  auto delegate = std::make_shared<CalloutDelegate>();
  map->setDelegate(delegate);
  map->setRegion({{42, -93}, {4, 4}}, false);
  auto middle = Pin("Middle", 42, -93);
  auto top = Pin("Top", 43.8, -93);  // by the top edge
  map->addAnnotation(middle);
  map->addAnnotation(top);
  fdn::MainLoop::Main().RunUntilIdle();
  const auto before = map->region();
  map->selectAnnotation(middle, true);
  fdn::MainLoop::Main().RunUntilIdle();
  EXPECT_EQ(map->region().center, before.center) << "a callout that fits moves nothing";

  map->selectAnnotation(top, true);
  fdn::MainLoop::Main().RunUntilIdle();
  EXPECT_NE(map->region().center, before.center);
  EXPECT_EQ(delegate->calls.back().rfind("region ", 0), 0u) << "one region change, animated";
  EXPECT_NE(delegate->calls.back().find("animated"), std::string::npos);
  window->dumpTree();  // lays the pins out where the map now shows them
  const CGRect shown = delegate->callout->convertRectToView(delegate->callout->bounds(), map.get());
  const CGRect area = map->bounds();
  EXPECT_GE(shown.X(), area.X() - 1e-6);
  EXPECT_GE(shown.Y(), area.Y() - 1e-6);
  EXPECT_LE(shown.MaxX(), area.MaxX() + 1e-6);
  EXPECT_LE(shown.MaxY(), area.MaxY() + 1e-6);
}

// Views the app lays over the map's top (its buttons) are kept clear: a callout that would show
// under them is brought below them; one already below them moves nothing.
TEST_F(MapViewTest, SelectingRevealsTheCalloutInsideWhatTheMarginsLeaveFree) {
  auto delegate = std::make_shared<CalloutDelegate>();
  map->setDelegate(delegate);
  map->setLayoutMargins(UIEdgeInsetsMake(40, 0, 0, 0));
  map->setRegion({{42, -93}, {4, 4}}, false);
  // 0.84 degrees north: the callout's top at about 60 points, clear of a 40-point margin.
  auto clear = Pin("Clear", 42.84, -93);
  // 1.2 degrees north: the pin well in view, its callout's top at about 20 points, under it.
  auto under = Pin("Under", 43.2, -93);
  map->addAnnotations(std::vector{clear, under});
  fdn::MainLoop::Main().RunUntilIdle();
  const auto before = map->region();
  auto calloutTop = [&] {
    window->dumpTree();  // lays the pins out where the map now shows them
    return delegate->callout->convertRectToView(delegate->callout->bounds(), map.get()).Y();
  };
  map->selectAnnotation(clear, true);
  fdn::MainLoop::Main().RunUntilIdle();
  ASSERT_GE(calloutTop(), 40);
  EXPECT_EQ(map->region().center, before.center) << "a callout below the margin moves nothing";

  map->selectAnnotation(under, true);
  fdn::MainLoop::Main().RunUntilIdle();
  EXPECT_NE(map->region().center, before.center);
  EXPECT_NEAR(calloutTop(), 40, 0.5);  // a pan in map points, back in view points

  // Margins that leave nothing free are not kept: the map's own bounds then count, and the
  // callout, inside them, stays where it is.
  map->setLayoutMargins(UIEdgeInsetsMake(300, 0, 300, 0));
  map->deselectAnnotation(under, false);
  map->setRegion({{42, -93}, {4, 4}}, false);
  map->selectAnnotation(under, true);
  fdn::MainLoop::Main().RunUntilIdle();
  EXPECT_GE(calloutTop(), 0);
  EXPECT_LT(calloutTop(), 40);
}

// A view of the lowest z-priority stands behind the others wherever it lies (the selected one
// too); one of the highest in front of them all.
TEST_F(MapViewTest, ZPriorityOrdersTheViewsBeforeTheirPlaceOnScreen) {
  map->setRegion({{42, -93}, {4, 4}}, false);
  auto north = Pin("north", 43, -93), south = Pin("south", 41, -93),
       picture = Pin("pic", 41.5, -93);
  map->addAnnotations(std::vector{north, picture, south});
  auto behind = map->viewForAnnotation(picture);
  behind->setZPriority(MKAnnotationViewZPriorityMin);
  map->selectAnnotation(south, false);
  window->renderBitmap();
  EXPECT_EQ(behind->superview()->subviews(),
            (std::vector<std::shared_ptr<UIView>>{behind, map->viewForAnnotation(north),
                                                  map->viewForAnnotation(south)}));
  behind->setZPriority(MKAnnotationViewZPriorityMax);
  window->renderBitmap();
  EXPECT_EQ(behind->superview()->subviews().back(), behind);
}

TEST_F(MapViewTest, DumpListsRegionAnnotationsAndOverlays) {
  auto panelHolder = std::make_shared<UIView>(CGRectMake(0, 0, 320, 568));
  map->setRegion({{41.5, -93.6}, {1, 5.6}}, false);
  auto a = Pin("Ames", 42.03, -93.62);
  map->addAnnotation(a);
  map->selectAnnotation(a, false);
  map->addOverlay(MKCircle::circleWithCenterCoordinate({41.6, -93.6}, 1000));
  std::string dump = window->dumpTree();
  EXPECT_NE(dump.find("  MKMapView (0, 70, 320, 498)\n"
                      "    region 41.5 -93.6 span 1 5.6\n"
                      "    annotation MKPointAnnotation \"Ames\" 42.03 -93.62 selected\n"
                      "    overlay MKCircle 41.6 -93.6 no-view\n"),
            std::string::npos)
      << dump;
}

// Draws a red square over its overlay's bounding rectangle, on the main thread, from the drawing
// thread, as the weather map's radar view does.
class MainThreadOverlayView : public MKOverlayView {
 public:
  std::atomic<int> draws{0};
  std::atomic<bool> drewOnMain{false};
  void drawMapRect(const MKMapRect&, MKZoomScale, CGContext* context) override {
    ++draws;
    EXPECT_FALSE(fdn::MainLoop::Main().IsMainThread());
    performOnMainThread(
        [&] {
          drewOnMain = fdn::MainLoop::Main().IsMainThread();
          CGRect r = rectForMapRect(overlayRect);
          context->SetFillColor({1, 0, 0, 1});
          context->FillRect(r);
        },
        true);
  }
  MKMapRect overlayRect;
};

class OverlayDelegate : public MKMapViewDelegate {
 public:
  std::shared_ptr<MainThreadOverlayView> view;
  std::shared_ptr<MKOverlayView> viewForOverlay(MKMapView&,
                                                const std::shared_ptr<MKOverlay>& o) override {
    view = std::make_shared<MainThreadOverlayView>();  // plain init: no overlay of its own
    view->overlayRect = o->boundingMapRect();
    return view;
  }
};

TEST_F(MapViewTest, OverlayDrawsOnADrawingThreadThroughTheMainThread) {
  auto overlays = std::make_shared<OverlayDelegate>();
  map->setDelegate(overlays);
  map->setRegion({{42, -93}, {0.2, 0.2}}, false);
  // About 5.5 km across at this zoom: a 2 km radius is a square of some 120 points.
  auto circle = MKCircle::circleWithCenterCoordinate({42, -93}, 2000);
  map->addOverlay(circle);
  ASSERT_TRUE(overlays->view);
  auto bitmap = window->renderBitmap();
  EXPECT_EQ(overlays->view->draws, 1);
  EXPECT_TRUE(overlays->view->drewOnMain);
  // Red at the map's centre (window y = 70 + 249), the map's own ground well outside the square.
  CGColor centre = bitmap->PixelAt(160, 70 + 249);
  EXPECT_GT(centre.red, 0.95);
  EXPECT_LT(centre.green, 0.05);
  CGPoint edge = map->convertCoordinateToPointToView({42, -93 + 0.2 / 2 * 0.9}, nullptr);
  CGColor outside = bitmap->PixelAt(static_cast<int>(edge.x), static_cast<int>(edge.y));
  EXPECT_LT(outside.red, 0.95);
  // A view painting far beyond its overlay lands only on the overlay's bounding rectangle.
  overlays->view->overlayRect = MKMapRectWorld;
  bitmap = window->renderBitmap();
  EXPECT_EQ(overlays->view->draws, 1) << "the map's picture is kept until it is asked for again";
  map->setNeedsDisplay();
  bitmap = window->renderBitmap();
  EXPECT_GT(bitmap->PixelAt(160, 70 + 249).red, 0.95);
  EXPECT_LT(bitmap->PixelAt(static_cast<int>(edge.x), static_cast<int>(edge.y)).red, 0.95);

  map->removeOverlay(circle);
  window->renderBitmap();
  EXPECT_EQ(overlays->view->draws, 2);
  EXPECT_EQ(map->overlays().size(), 0u);
}

}  // namespace
