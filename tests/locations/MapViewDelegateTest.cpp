/*
 * Attaches the delegate to a map view and reads back what it did to regions, annotation views and
 * the callout. The fixture puts the map in a window and gives it a starting region; the tests then
 * set regions or add and select pins, and inspect what the map holds afterwards. The delegate
 * keeps a single callout object, so the selection test follows its owner, superview and hidden
 * state from one pin to the next.
 */
#include <gtest/gtest.h>

#include <memory>

#include "LocationsTestSupport.h"
#include "foundation/MainLoop.h"
#include "locations/LocationCallout.h"
#include "locations/MapViewDelegate.h"
#include "map/MKMapView.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationAnnotationView.h"
#include "ui/UIWindow.h"

namespace {

using locations_test::LocationsTest;
using locations_test::Record;

class MapViewDelegateTest : public LocationsTest {
 protected:
  void SetUp() override {
    LocationsTest::SetUp();
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    map = std::make_shared<MKMapView>(CGRectMake(0, 70, 320, 498));
    window->addSubview(map);
    // The delegate goes in before the first region, so it is in place for that change too; the
    // span of 2 is under the cap of 30.
    map->setDelegate(delegate);
    map->setRegion({{42, -93.5}, {2, 2}}, false);
  }

  std::shared_ptr<LocationAnnotation> Pin(const std::string& name, double lat, double lon) {
    return std::make_shared<LocationAnnotation>(
        std::make_shared<LocationRecord>(Record(name, lat, lon)));
  }
  std::shared_ptr<LocationAnnotationView> ViewOf(const std::shared_ptr<MKAnnotation>& a) {
    return std::dynamic_pointer_cast<LocationAnnotationView>(map->viewForAnnotation(a));
  }

  std::shared_ptr<MapViewDelegate> delegate = std::make_shared<MapViewDelegate>();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<MKMapView> map;
};

TEST_F(MapViewDelegateTest, SpansAreCappedAt30KeepingTheCentre) {
  struct Case {
    MKCoordinateSpan given, expected;
  };
  for (const auto& c : std::vector<Case>{
           {{45, 20}, {30, 20}}, {{30, 30}, {30, 30}}, {{10, 60}, {10, 30}}, {{2, 3}, {2, 3}}}) {
    map->setRegion({{41.5, -93.6}, c.given}, true);
    // The region is read once the main loop has nothing left to do, so work queued by the animated
    // change is finished. Each axis is capped by itself: 45 by 20 becomes 30 by 20, and exactly 30
    // passes unchanged.
    fdn::MainLoop::Main().RunUntilIdle();
    EXPECT_EQ(map->region(), (MKCoordinateRegion{{41.5, -93.6}, c.expected}));
  }
}

TEST_F(MapViewDelegateTest, OnlyLocationPinsGetTheAppsView) {
  map->setShowsUserLocation(true);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<MKUserLocationView>(map->viewForAnnotation(map->userLocation())))
      << "the map's own view for the user";
  auto other = std::make_shared<MKPointAnnotation>();
  map->addAnnotation(other);
  EXPECT_FALSE(map->viewForAnnotation(other));

  auto pin = Pin("Ames", 42.03, -93.62);
  map->addAnnotation(pin);
  auto view = ViewOf(pin);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->reuseIdentifier(), LocationAnnotationView::PinReuseIdentifier);
  EXPECT_EQ(view->frame().size, (CGSize{20, 20}));
  // Half the 20 by 20 size: the view's centre lies 10 right of and below the coordinate, which
  // puts its top left corner there.
  EXPECT_EQ(view->centerOffset(), (CGPoint{10, 10}));
  EXPECT_FALSE(view->canShowCallout());
  EXPECT_EQ(view->Location, pin->Location);
  EXPECT_EQ(delegate->CurrentCallout, delegate->AddressCallout);
}

TEST_F(MapViewDelegateTest, SelectionMovesTheOneCallout) {
  auto a = Pin("Ames", 42.03, -93.62);
  auto b = Pin("Boone", 42.06, -93.88);
  map->addAnnotation(a);
  map->addAnnotation(b);
  auto va = ViewOf(a);
  auto vb = ViewOf(b);
  auto callout = delegate->AddressCallout;

  map->selectAnnotation(a, false);
  EXPECT_EQ(va->Callout, callout);
  EXPECT_EQ(callout->superview(), va);
  EXPECT_FALSE(callout->isHidden());
  EXPECT_EQ(callout->frame(), Callout::StandardFrame);
  EXPECT_EQ(callout->NameText, "Ames");

  // Set by hand so that the check below proves it is cleared when the selection moves; nothing
  // deselects a explicitly, selecting b does.
  va->InsideCallout = true;
  map->selectAnnotation(b, false);
  EXPECT_EQ(va->Callout, nullptr);
  EXPECT_FALSE(va->InsideCallout);
  EXPECT_EQ(vb->Callout, callout);
  EXPECT_EQ(callout->superview(), vb);
  EXPECT_EQ(callout->OwnerView.lock(), vb);
  EXPECT_EQ(callout->Location, b->Location);
  EXPECT_EQ(callout->NameText, "Boone");
  EXPECT_EQ(map->region().center, (CLLocationCoordinate2D{42, -93.5}))
      << "without a screen nothing recentres";

  map->deselectAnnotation(b, false);
  EXPECT_EQ(vb->Callout, nullptr);
  EXPECT_TRUE(callout->isHidden());
  EXPECT_EQ(callout->superview(), vb) << "kept, hidden, until the next selection";
  EXPECT_FALSE(callout->OwnerView.lock());
}

}  // namespace
