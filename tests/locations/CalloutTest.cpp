/*
 * Checks the callout bubble above a map pin: its geometry, its hit testing, the addresses its
 * lines open and its drawing. The fixture builds a record, a pin on that record and a view on that
 * pin. Layout turns text sizes into a bubble rectangle and touch areas, and the view maps touches
 * from its own coordinates into those areas. A finished touch passes an address to the shared
 * application, whose list of opened addresses the tests read back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LocationsTestSupport.h"
#include "foundation/NSURL.h"
#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "locations/LocationCallout.h"
#include "pins/LocationAnnotation.h"
#include "pins/LocationAnnotationView.h"
#include "pins/detail/LocationUrls.h"
#include "settings/Settings.h"
#include "system/Culture.h"
#include "ui/NSBundle.h"
#include "ui/UIApplication.h"
#include "ui/UIColor.h"
#include "ui/UIWindow.h"

namespace {

using locations_test::LocationsTest;
using locations_test::Record;

using Points = std::vector<CGPoint>;

// Keeps the points and drops the element kinds, so a test that cares how a path ends has to look
// at the element itself.
Points PathPoints(const CGPath& path) {
  Points points;
  for (const auto& e : path.Elements()) points.push_back(e.point);
  return points;
}

// A device that cannot call.
class NoTelephone : public UIURLOpener {
 public:
  // Other schemes can still be opened, so only the telephone line is affected.
  bool canOpenURL(const NSURL& url) override { return url.scheme() != "tel"; }
};

// The callout laid out for texts of widths 120 (name), 180 (address), 90 (phone) and 150 (city
// line), each 18 high.
std::shared_ptr<LocationCallout> SampleCallout() {
  // Calls LayOut with fixed sizes, so the expected rectangles do not depend on fonts. No record is
  // set on this callout.
  auto callout = std::make_shared<LocationCallout>();
  callout->FrameRect = Callout::StandardFrame;
  callout->LayOut({120, 18}, {180, 18}, {90, 18}, {150, 18});
  return callout;
}

class CalloutTest : public LocationsTest {
 protected:
  // The order matters: the pin is built from the record and the view from the pin. Tests compare
  // against the same record the pin was given.
  void SetUp() override {
    LocationsTest::SetUp();
    record = std::make_shared<LocationRecord>(Record("Ames Elevator", 42.03, -93.62));
    pin = std::make_shared<LocationAnnotation>(record);
    view =
        std::make_shared<LocationAnnotationView>(pin, LocationAnnotationView::PinReuseIdentifier);
  }

  std::vector<std::string> Opened() const {
    return UIApplication::sharedApplication().openedURLs();
  }

  std::shared_ptr<LocationRecord> record;
  std::shared_ptr<LocationAnnotation> pin;
  std::shared_ptr<LocationAnnotationView> view;
};

// The content spans x 110 to 290 and y 100.5 to 180. Growing it by 2.5 on each side gives 107.5 to
// 292.5 and 98 to 182.5. The arrow's base lies on the lower edge, 10 to either side of the tip, at
// x 190 and 210.
TEST_F(CalloutTest, BubblePathGrowsTheContentAndPointsTheArrowAtTheTip) {
  Callout callout;
  auto path = callout.MakeBubblePath(CGRectMake(0, 0, 400, 400), CGRectMake(110, 100.5, 180, 79.5),
                                     CGPoint{200, 190});
  EXPECT_EQ(PathPoints(*path), (Points{{200, 190},
                                       {190, 182.5},
                                       {107.5, 182.5},
                                       {107.5, 98},
                                       {292.5, 98},
                                       {292.5, 182.5},
                                       {210, 182.5},
                                       {200, 190}}));
  EXPECT_EQ(path->Elements().back().kind, CGPath::ElementKind::LineTo) << "not closed";
}

// The widest text gives the width, 180, centred on the tip at x = 200, hence x = 110. Four lines
// of 18 and three gaps of 2.5 make 79.5, and ending at 180 puts the top at 100.5. The name ends at
// 118.5, so the directions area starts at 121 and covers two lines and their gap, 38.5. The
// telephone line follows at 159.5 + 2.5 = 162 and is only as wide as its own text.
TEST_F(CalloutTest, LayoutOfTheLocationCallout) {
  auto callout = SampleCallout();
  EXPECT_EQ(callout->ContentWidth, 180);
  EXPECT_EQ(callout->ContentHeight, 79.5);
  EXPECT_EQ(callout->BubbleRect, CGRectMake(110, 100.5, 180, 79.5));
  EXPECT_EQ(callout->DirectionsArea, CGRectMake(110, 121, 180, 38.5));
  EXPECT_EQ(callout->PhoneArea, CGRectMake(110, 162, 90, 18));
}

TEST_F(CalloutTest, UpdateLayoutMeasuresTheRecordsTexts) {
  LocationCallout callout;
  callout.Location = record;
  callout.UpdateLayout();
  EXPECT_EQ(callout.FrameRect, Callout::StandardFrame);
  EXPECT_EQ(callout.NameText, "Ames Elevator");
  EXPECT_EQ(callout.CityLineText, "Ames, IA, 50010");
  EXPECT_GT(callout.NameSize.height, 0);
  // Real text sizes depend on the font, so the sum is checked instead of fixed numbers; 7.5 is the
  // three gaps of 2.5 between four lines.
  EXPECT_EQ(callout.ContentHeight, callout.NameSize.height + callout.AddressSize.height +
                                       callout.PhoneSize.height + callout.CityLineSize.height +
                                       7.5);
  EXPECT_EQ(callout.BubbleRect.MaxY(), 180) << "10 above the arrow's tip at y = 190";

  LocationCallout empty;
  empty.Location = nullptr;
  empty.UpdateLayout();
  EXPECT_EQ(empty.FrameRect, CGRectZero) << "nothing without a location";
}

TEST_F(CalloutTest, HitTestingFindsTheBubbleAndOnlyATouchEndingOnItOpensItsAddresses) {
  // The same point is taken further down, once the view has a callout.
  EXPECT_FALSE(view->pointInside({10, 10}, nullptr)) << "no callout: no touch at all";
  EXPECT_FALSE(view->touchEnded({5, -20}));

  view->Callout = SampleCallout();
  // (5, -20) in the pin is (195, 170) in the callout: the telephone line; (0, -50) is
  // (190, 140): the address and city lines. Hit testing them takes the touch, opens nothing.
  EXPECT_TRUE(view->pointInside({5, -20}, nullptr));
  EXPECT_TRUE(view->InsideCallout);
  // y = 140 falls in the gap between the address, which ends at 139, and the city line, which
  // starts at 141.5. The two form one area, so the gap counts as well.
  EXPECT_TRUE(view->pointInside({0, -50}, nullptr));
  EXPECT_TRUE(Opened().empty());

  // The touch ending there opens the line's address, and leaves the touch to the map.
  EXPECT_FALSE(view->touchEnded({5, -20}));
  // The number comes from the pin's record, since the sample callout was given none.
  EXPECT_EQ(Opened(), std::vector<std::string>{"tel:515-555-0100"});
  EXPECT_FALSE(view->touchEnded({0, -50}));
  ASSERT_EQ(Opened().size(), 2u);
  // The directions are expected to start from the fallback coordinate.
  const auto start = Settings::FallbackCoordinate();
  EXPECT_EQ(Opened()[1], location_urls::DirectionsAddress(*record, start));

  // The name line, the pin itself: taken, nothing opened; outside both: not taken.
  EXPECT_TRUE(view->pointInside({-50, -80}, nullptr));
  // Adding 190 to each coordinate turns this into (200, 200) in the callout, below the bubble's
  // content, so the touch is taken for the pin and InsideCallout goes back to false.
  EXPECT_TRUE(view->pointInside({10, 10}, nullptr));
  EXPECT_FALSE(view->InsideCallout);
  EXPECT_FALSE(view->pointInside({100, 100}, nullptr));
  view->touchEnded({-50, -80});
  view->touchEnded({10, 10});
  EXPECT_EQ(Opened().size(), 2u);
}

TEST_F(CalloutTest, TelephoneTheDeviceCannotCallWritesOneLine) {
  UIApplication::sharedApplication().setURLOpener(std::make_shared<NoTelephone>());
  view->Callout = SampleCallout();
  ::testing::internal::CaptureStdout();
  view->touchEnded({5, -20});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string(location_urls::TelephoneUnavailableLine) + "tel:515-555-0100\n");
  EXPECT_TRUE(Opened().empty());
}

// Within a part a space becomes + and a literal + becomes %2B, so the two stay distinct. A bare &
// would end the query value and a bare # would start the fragment. Bytes beyond ASCII are escaped
// one by one, as C3 A9 for the accented letter. The parts are then joined with +.
TEST_F(CalloutTest, DirectionsAddressEncodesEachPartAsAQueryValue) {
  struct Case {
    std::string address, city, expectedDestination;
  };
  for (const auto& c : std::vector<Case>{
           {"100 Elevator Rd", "Story City", "100+Elevator+Rd+Story+City"},
           {"5 A&B Rd #2", "Ames", "5+A%26B+Rd+%232+Ames"},
           {"1+2 Rd", "Ames=X", "1%2B2+Rd+Ames%3DX"},
           {"Caf\xC3\xA9 Rd", "Ames", "Caf%C3%A9+Rd+Ames"},
       }) {
    auto r = Record("X", 0, 0);
    r.Address = c.address;
    r.City = c.city;
    const auto text = location_urls::DirectionsAddress(r, {42.5, -93.25});
    EXPECT_EQ(text, std::string(location_urls::DirectionsPrefix) + c.expectedDestination +
                        "+IA+50010" + std::string(location_urls::DirectionsStartParameter) +
                        "42.5+-93.25");
    auto url = NSURL::URLWithString(text);
    ASSERT_TRUE(url) << text;
    // Were the text altered on the way into the URL, an escape such as %26 could be encoded twice.
    EXPECT_EQ(url->absoluteString(), text) << "nothing left for the URL to encode";
  }
}

// German and French write a decimal comma, which would turn 42.5 into 42,5 if the number were
// formatted by the current culture.
TEST_F(CalloutTest, DirectionsStartIsInvariantUnderEveryLocale) {
  const auto locale = sys::Culture::CurrentName();
  for (const char* other : {"de_DE", "fr_FR"}) {
    sys::Culture::SetCurrent(other);
    const auto text = location_urls::DirectionsAddress(*record, {42.5, -93.25});
    EXPECT_TRUE(text.ends_with("42.5+-93.25")) << other << ": " << text;
  }
  // The culture is shared by the tests that follow. The check in the loop does not stop the test
  // on failure, so this line is still reached.
  sys::Culture::SetCurrent(locale);
}

TEST_F(CalloutTest, PinDrawsItsImageOrARedSquare) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
  view->setFrame(CGRectMake(40, 40, 20, 20));
  window->addSubview(view);
  const CGColor red{1, 0, 0, 1};

  auto drawn = window->renderBitmap();
  EXPECT_NE(drawn->PixelAt(41, 41), red) << "the bundle's pin image";

  NSBundle::setMainBundlePath(root_.string());  // a bundle without images
  view->setNeedsDisplay();                      // the first picture is kept until then
  auto square = window->renderBitmap();
  // The view covers pixels 40 to 59 on both axes: its four corners and centre must be red, and x =
  // 61 lies just outside.
  for (auto [x, y] : {std::pair{40, 40}, {59, 40}, {40, 59}, {59, 59}, {50, 50}})
    EXPECT_EQ(square->PixelAt(x, y), red) << x << "," << y;
  EXPECT_NE(square->PixelAt(61, 50), red);
}

TEST_F(CalloutTest, CalloutDrawsAWhiteBubbleAboveThePin) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 400, 400));
  // Green, so that the white bubble can be told from the window behind it.
  window->setBackgroundColor(UIColor::greenColor());
  view->setFrame(CGRectMake(190, 300, 20, 20));
  window->addSubview(view);
  auto callout = std::make_shared<LocationCallout>();
  callout->Location = record;
  callout->setFrame(Callout::StandardFrame);
  // Being a subview gets the callout drawn; the Callout property is set separately and is what hit
  // testing uses.
  view->addSubview(callout);
  view->Callout = callout;
  callout->UpdateLayout();
  auto bitmap = window->renderBitmap();
  // The bubble's content lies in the callout at BubbleRect; the window has the callout's
  // origin at (0, 110). A spot right of the telephone number is bubble only: white.
  const CGRect bubble = callout->BubbleRect;
  const int x = static_cast<int>(bubble.X() + callout->PhoneSize.width + 5);
  // Three pixels above the content's bottom edge, at 110 + 180 - 3 = 287, is within the telephone
  // line, the lowest one, so no other text crosses this spot.
  const int y = static_cast<int>(110 + bubble.MaxY() - 3);
  EXPECT_EQ(bitmap->PixelAt(x, y), (CGColor{1, 1, 1, 1}));
  // The bubble reaches only 2.5 above its content, so 20 above shows the window's background.
  EXPECT_EQ(bitmap->PixelAt(x, static_cast<int>(110 + bubble.Y() - 20)), (CGColor{0, 1, 0, 1}))
      << "above the bubble";
}

}  // namespace
