// A map over the US Midwest with a few pins and a callout, rendered into a bitmap; the test checks
// the pins and the callout stand where they belong over the base map. It writes no file (writing a
// snapshot is the window's own test).
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "map/BaseMap.h"
#include "map/MKMapView.h"
#include "ui/NSString.h"
#include "ui/UIApplication.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/UIWindow.h"

namespace {

class TestPinView : public MKAnnotationView {
 public:
  using MKAnnotationView::MKAnnotationView;
  void drawRect(const CGRect&) override {
    CGContext* c = UIGraphicsGetCurrentContext();
    c->SetFillColor({1, 0, 0, 1});
    c->SetStrokeColor({0.4, 0, 0, 1});
    c->AddRect({{2, 2}, {16, 16}});
    c->DrawPath(CGPathDrawingMode::FillStroke);
  }
};

// A white bubble above its pin with the annotation's title.
class TestCallout : public UIView {
 public:
  std::string text;
  void drawRect(const CGRect& rect) override {
    CGContext* c = UIGraphicsGetCurrentContext();
    c->SetFillColor({1, 1, 1, 1});
    c->SetStrokeColor({0.6, 0.6, 0.6, 1});
    c->AddRect({{0.5, 0.5}, {rect.size.width - 1, rect.size.height - 1}});
    c->DrawPath(CGPathDrawingMode::FillStroke);
    c->SetFillColor({0, 0, 0, 1});
    NSString(text).drawInRect({{6, 4}, {rect.size.width - 12, 20}}, UIFont::systemFontOfSize(13));
  }
};

class MidwestDelegate : public MKMapViewDelegate {
 public:
  std::shared_ptr<TestCallout> callout = std::make_shared<TestCallout>();
  std::shared_ptr<MKAnnotationView> viewForAnnotation(
      MKMapView&, const std::shared_ptr<MKAnnotation>& a) override {
    auto view = std::make_shared<TestPinView>(a, "pin");
    view->setFrame({{0, 0}, {20, 20}});
    return view;
  }
  void didSelectAnnotationView(MKMapView&, const std::shared_ptr<MKAnnotationView>& v) override {
    callout->text = v->annotation()->title().value_or("");
    callout->setFrame({{-60, -34}, {140, 28}});
    v->addSubview(callout);
  }
};

TEST(MidwestSnapshotTest, PinsAndACalloutOverTheStates) {
  auto& loop = fdn::MainLoop::Main();
  loop.ResetForTesting();
  loop.UseVirtualClock(true);
#ifdef FIELDAPP_BASEMAP_FILE
  map::SetBaseMapPath(FIELDAPP_BASEMAP_FILE);
#endif
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 498));
  auto mapView = std::make_shared<MKMapView>(CGRectMake(0, 0, 320, 498));
  window->addSubview(mapView);
  auto delegate = std::make_shared<MidwestDelegate>();
  mapView->setDelegate(delegate);
  mapView->setRegion(mapView->regionThatFits({{41.8, -92}, {9, 10}}), false);
  struct Place {
    const char* name;
    double lat, lon;
  } places[] = {{"Des Moines", 41.5868, -93.625},
                {"Ames", 42.0308, -93.6319},
                {"Omaha", 41.2565, -95.9345},
                {"Cedar Rapids", 41.9779, -91.6656},
                {"Madison", 43.0731, -89.4012}};
  std::vector<std::shared_ptr<MKPointAnnotation>> pins;
  for (const auto& p : places) {
    auto pin = std::make_shared<MKPointAnnotation>();
    pin->setTitle(p.name);
    pin->setCoordinate({p.lat, p.lon});
    pins.push_back(pin);
  }
  mapView->addAnnotations(pins);
  mapView->selectAnnotation(pins[0], false);
  loop.RunUntilIdle();

  auto bitmap = window->renderBitmap();
  CGPoint dmPoint = mapView->convertCoordinateToPointToView(pins[0]->coordinate(), nullptr);
  const CGRect calloutInWindow{{dmPoint.x - 70, dmPoint.y - 44}, {140, 28}};
  for (const auto& pin : pins) {
    CGPoint p = mapView->convertCoordinateToPointToView(pin->coordinate(), nullptr);
    if (calloutInWindow.Contains(p)) continue;  // under the callout, which stands above pins
    CGColor c = bitmap->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_GT(c.red, 0.95) << *pin->title();
    EXPECT_LT(c.green, 0.05) << *pin->title();
  }
  // The callout stands above Des Moines' pin, white where no text is.
  CGPoint dm = mapView->convertCoordinateToPointToView(pins[0]->coordinate(), nullptr);
  // The pin's view is 20 x 20 around its point; the bubble spans (-70, -44) to (70, -16) from it.
  CGColor bubble = bitmap->PixelAt(static_cast<int>(dm.x + 55), static_cast<int>(dm.y - 20));
  EXPECT_GT(bubble.red, 0.95);
  EXPECT_GT(bubble.green, 0.95);
  EXPECT_GT(bubble.blue, 0.95);
  map::SetBaseMapPath("");
  loop.ResetForTesting();
}

#ifdef FIELDAPP_BASEMAP_FILE
// A radar stand-in: an opaque picture over its whole circle's box.
class OpaqueRadarView : public MKOverlayView {
 public:
  using MKOverlayView::MKOverlayView;
  void drawMapRect(const MKMapRect&, MKZoomScale, CGContext* context) override {
    context->SetFillColor({0.1, 0.6, 0.1, 1});
    context->FillRect(rectForMapRect(overlay()->boundingMapRect()));
  }
};

class RadarDelegate : public MKMapViewDelegate {
 public:
  std::shared_ptr<MKOverlayView> viewForOverlay(MKMapView&,
                                                const std::shared_ptr<MKOverlay>& o) override {
    return std::make_shared<OpaqueRadarView>(o);
  }
};

bool IsRadar(const CGColor& c) {
  return std::abs(c.red - 0.1) < 0.02 && std::abs(c.green - 0.6) < 0.02 &&
         std::abs(c.blue - 0.1) < 0.02;
}

// The degree-day map's view of Ames under a radar picture that covers it all: the towns' names
// stand over the picture, and Lake Michigan, further east, is water on the map view too.
TEST(MidwestSnapshotTest, NamesOverTheRadarAndLakeMichiganAsWater) {
  auto& loop = fdn::MainLoop::Main();
  loop.ResetForTesting();
  loop.UseVirtualClock(true);
  map::SetBaseMapPath(FIELDAPP_BASEMAP_FILE);
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 498));
  auto mapView = std::make_shared<MKMapView>(CGRectMake(0, 0, 320, 498));
  window->addSubview(mapView);
  mapView->setDelegate(std::make_shared<RadarDelegate>());
  mapView->setRegion(mapView->regionThatFits({{42.03, -93.63}, {1, 1}}), false);
  mapView->addOverlay(MKCircle::circleWithCenterCoordinate({42.03, -93.63}, 200000));
  loop.RunUntilIdle();
  auto bitmap = window->renderBitmap();
  MKMapRect visible = mapView->visibleMapRect();
  auto labels = map::PlaceBaseMapLabels(visible.origin.x, visible.origin.y, visible.size.width,
                                        visible.size.height, 320, 498);
  EXPECT_GE(labels.size(), 6u);
  for (const auto& label : labels) {
    int text = 0, radar = 0;
    for (int x = static_cast<int>(label.box.X()); x < label.box.MaxX(); ++x) {
      for (int y = static_cast<int>(label.box.Y()); y < label.box.MaxY(); ++y) {
        CGColor c = bitmap->PixelAt(x, y);
        text += c.green < 0.45;  // darker than both the picture and the land
        radar += IsRadar(c);
      }
    }
    EXPECT_GT(text, 10) << label.name;  // the name's own strokes, dark over the green
    EXPECT_GT(radar, 0) << label.name;  // and the picture under it
  }

  mapView->setRegion(mapView->regionThatFits({{43.5, -87}, {6, 6}}), false);
  mapView->removeOverlay(mapView->overlays().at(0));
  loop.RunUntilIdle();
  bitmap = window->renderBitmap();
  for (CLLocationCoordinate2D inLake :
       {CLLocationCoordinate2D{43.07, -87.13}, CLLocationCoordinate2D{44.37, -86.93}}) {
    CGPoint p = mapView->convertCoordinateToPointToView(inLake, nullptr);
    CGColor c = bitmap->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_NEAR(c.red, 0.667, 0.03);  // the sea's colour, not the land's (0.949, 0.937, 0.914)
    EXPECT_NEAR(c.green, 0.827, 0.03);
    EXPECT_NEAR(c.blue, 0.875, 0.03);
  }
  map::SetBaseMapPath("");
  loop.ResetForTesting();
}
#endif

}  // namespace
