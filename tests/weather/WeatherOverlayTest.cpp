// The radar overlay, its view and the centre annotation's zoomed picture, drawn on a map.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "PlatformTest.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "map/MKMapView.h"
#include "ui/UIImage.h"
#include "ui/UIWindow.h"
#include "weather/OverlayAnnotation.h"
#include "weather/WeatherMapOverlay.h"

namespace {

// Builds a 16 by 16 picture, 256 pixels of four bytes each. Each pixel is fully opaque, so any
// ground showing through in a render comes from the opacity the views draw with, not from the
// picture.
std::shared_ptr<UIImage> SolidBlue() {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < 16 * 16; ++i) rgba.insert(rgba.end(), {0, 0, 255, 255});
  return UIImage::imageWithCGImage(CGImage::FromRGBA(16, 16, rgba));
}

std::shared_ptr<WeatherMapOverlay> RadarBoxOverlay() {
  auto overlay = std::make_shared<WeatherMapOverlay>();
  overlay->TopLeft = {RadarBox::North, RadarBox::West};
  overlay->BottomRight = {RadarBox::South, RadarBox::East};
  return overlay;
}

// Hands out the views the test prepared.
class Delegate : public MKMapViewDelegate {
 public:
  // Both methods ignore their arguments and return whatever the field holds, which is null until a
  // test sets it. A test therefore sets the field before adding its overlay or annotation, and
  // adds just one.
  std::shared_ptr<MKOverlayView> viewForOverlay(MKMapView&,
                                                const std::shared_ptr<MKOverlay>&) override {
    return overlayView;
  }
  std::shared_ptr<MKAnnotationView> viewForAnnotation(
      MKMapView&, const std::shared_ptr<MKAnnotation>&) override {
    return annotationView;
  }
  std::shared_ptr<MKOverlayView> overlayView;
  std::shared_ptr<MKAnnotationView> annotationView;
};

class WeatherOverlayTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    // The map starts 70 points down the window, so a point's y in a window render is its y in the
    // map plus 70.
    map = std::make_shared<MKMapView>(CGRectMake(0, 70, 320, 498));
    window->addSubview(map);
    map->setDelegate(delegate);
  }

  // Whether the map's pixel at the coordinate differs from the baseline render.
  bool Covered(const gfx::Bitmap& baseline, gfx::Bitmap& now, CLLocationCoordinate2D at) {
    // The null view asks for window coordinates, which match the bitmaps because those are renders
    // of the whole window. The coordinate has to lie in the visible region, or the pixel read
    // would not belong to the map.
    const CGPoint p = map->convertCoordinateToPointToView(at, nullptr);
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    const CGColor a = const_cast<gfx::Bitmap&>(baseline).PixelAt(x, y), b = now.PixelAt(x, y);
    // Sums the change over the three channels. Blue at 70 % over a ground of 0.8, 0.8, 0.8 gives
    // 0.24, 0.24, 0.94, a sum of 1.26, well above the threshold.
    return std::fabs(a.red - b.red) + std::fabs(a.green - b.green) + std::fabs(a.blue - b.blue) >
           0.3;
  }

  // Declared before the window and the map, so it is destroyed after them.
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<MKMapView> map;
};

TEST(WeatherMapOverlayTest, BoundsRunFromTheNorthWestCornerAndTheCoordinateIsTheCentre) {
  auto overlay = RadarBoxOverlay();
  const MKMapPoint p = MKMapPointForCoordinate({RadarBox::North, RadarBox::West});
  const MKMapPoint q = MKMapPointForCoordinate({RadarBox::South, RadarBox::East});
  EXPECT_EQ(overlay->boundingMapRect(), MKMapRectMake(p.x, p.y, q.x - p.x, q.y - p.y));
  // The equality above would also hold for negative sizes if the corners were swapped. Map points
  // grow eastward and southward, so both sizes are positive only from the north-west corner.
  EXPECT_GT(overlay->boundingMapRect().size.width, 0);
  EXPECT_GT(overlay->boundingMapRect().size.height, 0);
  // The centre is the plain mean of the latitudes, which differs from the middle of the projected
  // rectangle because the projection stretches towards the pole.
  EXPECT_DOUBLE_EQ(overlay->coordinate().latitude, (RadarBox::North + RadarBox::South) / 2);
  EXPECT_DOUBLE_EQ(overlay->coordinate().longitude, (RadarBox::West + RadarBox::East) / 2);
  EXPECT_EQ(WeatherMapOverlay().coordinate(), (CLLocationCoordinate2D{0, 0}));
}

TEST_F(WeatherOverlayTest, RadarViewDrawsThePictureOverTheShiftedBoxOnlyAboveTenDegrees) {
  map->setRegion({{36, -97}, {30, 60}}, false);
  // Rendered at the final region but before the overlay is added, so later differences come from
  // the overlay alone.
  const auto baseline = window->renderBitmap();

  auto view = std::make_shared<WeatherMapOverlayView>();
  view->Image = SolidBlue();
  view->LatitudeSpan = 30;
  delegate->overlayView = view;
  map->addOverlay(RadarBoxOverlay());
  auto drawn = window->renderBitmap();
  EXPECT_TRUE(Covered(*baseline, *drawn, {38, -98}));
  EXPECT_TRUE(Covered(*baseline, *drawn, {21.8, -100})) << "just inside the box's south edge";
  EXPECT_FALSE(Covered(*baseline, *drawn, {50.2, -100}))
      << "the picture stands some 0.55 degrees south of the box's north edge";
  EXPECT_FALSE(Covered(*baseline, *drawn, {38, -128.5})) << "west of the box";
  EXPECT_FALSE(Covered(*baseline, *drawn, {20.5, -100})) << "the box clips what passes south";
  // 70 % of the blue over the ground.
  const CGPoint centre = map->convertCoordinateToPointToView({38, -98}, nullptr);
  const CGColor ground = baseline->PixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y));
  const CGColor blended = drawn->PixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y));
  EXPECT_NEAR(blended.red, ground.red * 0.3, 0.02);
  EXPECT_NEAR(blended.blue, 0.7 + ground.blue * 0.3, 0.02);

  // Handed out at 10 degrees or less, at a span that does not compare, or with no picture: the
  // view draws nothing.
  for (double span : {10.0, 9.0, std::numeric_limits<double>::quiet_NaN(), 30.0}) {
    view->LatitudeSpan = span;
    if (span == 30.0) view->Image = nullptr;
    map->setNeedsDisplay();
    auto again = window->renderBitmap();
    EXPECT_FALSE(Covered(*baseline, *again, {38, -98})) << span;
  }
}

TEST_F(WeatherOverlayTest, ZoomedPictureIsDrawnOnceAtHalfOpacity) {
  map->setRegion({{41.6, -93.6}, {1, 1}}, false);
  const auto baseline = window->renderBitmap();
  auto centre = std::make_shared<OverlayAnnotation>(CLLocationCoordinate2D{41.6, -93.6});
  auto view = std::make_shared<OverlayAnnotationView>(centre, "centre");
  EXPECT_EQ(view->frame().size, (CGSize{20, 20}));
  EXPECT_EQ(view->centerOffset(), (CGPoint{10, 10}));
  view->Image = SolidBlue();
  view->setFrame({-180, -249, 340, 498});
  delegate->annotationView = view;
  map->addAnnotation(centre);
  // Centred on the map's centre + (10, 10).
  EXPECT_NEAR(view->frame().origin.x, 0, 1e-6);
  // The map's centre is (160, 249) in its own points. Adding the offset gives (170, 259), and
  // taking off half of 340 by 498 leaves the origin at (0, 10).
  EXPECT_NEAR(view->frame().origin.y, 10, 1e-6);
  EXPECT_EQ(view->frame().size, (CGSize{340, 498}));

  auto drawn = window->renderBitmap();
  EXPECT_EQ(view->Image, nullptr) << "dropped once drawn";
  // The picture covers the map from its top edge down (the frame's y is undone by the flip)
  // and from 3.4 points left of it across 340 points.
  for (CGPoint p : {CGPoint{5, 75}, CGPoint{160, 319}, CGPoint{315, 560}}) {
    const CGColor a = baseline->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    const CGColor b = drawn->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    // One pass leaves half the ground, while a second would leave a quarter, so the tolerance also
    // catches a picture drawn twice.
    EXPECT_NEAR(b.blue, 0.5 + a.blue * 0.5, 0.02) << p.x << ", " << p.y;
    EXPECT_NEAR(b.red, a.red * 0.5, 0.02) << p.x << ", " << p.y;
  }
  // What it drew stays until it draws again; then it has nothing left to draw.
  EXPECT_EQ(window->renderBitmap()->PixelAt(160, 319), drawn->PixelAt(160, 319));
  view->setNeedsDisplay();
  auto again = window->renderBitmap();
  EXPECT_EQ(again->PixelAt(160, 319), baseline->PixelAt(160, 319)) << "nothing the second time";
}

}  // namespace
