// The weather map against the weather double: start-up, the fitted region and the nearest pin,
// the radar picture and its failures, region changes renewing the overlays, the zoomed picture,
// the weather callout and the forecast panel's download.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "PlatformTest.h"
#include "WeatherDouble.h"
#include "WeatherFeeds.h"
#include "data/LocationStore.h"
#include "foundation/Folders.h"
#include "foundation/HttpClient.h"
#include "foundation/MainLoop.h"
#include "foundation/NSData.h"
#include "foundation/testsupport/HostileServer.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "graphics/testsupport/PngFixtures.h"
#include "location/CLLocationManager.h"
#include "map/MKMapView.h"
#include "pins/Callout.h"
#include "pins/LocationAnnotation.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "system/Task.h"
#include "ui/NSBundle.h"
#include "ui/NSString.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIWindow.h"
#include "weather/ForecastController.h"
#include "weather/OverlayAnnotation.h"
#include "weather/WeatherAnnotationView.h"
#include "weather/WeatherCallout.h"
#include "weather/WeatherDataService.h"
#include "weather/WeatherMapController.h"
#include "weather/WeatherMapViewDelegate.h"

namespace fs = std::filesystem;

namespace {

LocationRecord Place(const std::string& name, const std::string& city, const std::string& zip,
                     double latitude, double longitude) {
  LocationRecord r;
  r.Name = name;
  r.Field02 = "";
  r.Field03 = "";
  r.Address = "1 " + name + " Rd";
  r.City = city;
  r.State = "IA";
  r.ZipCode = zip;
  r.Coordinate = {latitude, longitude};
  return r;
}

class WeatherMapTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    scratch_ = fs::temp_directory_path() /
               ("fieldapp-wx-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch_);
    ::setenv("XDG_DATA_HOME", scratch_.c_str(), 1);
    fdn::Folders::EnsureStandard();
    const std::string base = "http://127.0.0.1:" + std::to_string(double_.Port());
    PointWeatherFeedsAt(double_);
    NSBundle::setMainBundlePath(FIELDAPP_TEST_BUNDLE);
    ::testing::internal::CaptureStdout();  // the store says it is made
    shell = std::make_shared<SplitViewController>();
    ::testing::internal::GetCapturedStdout();
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    MakeScreen();
  }
  // A new weather map in the window, not yet initialised.
  void MakeScreen() {
    if (map) map->removeFromSuperview();
    screen = std::make_shared<WeatherMapController>();
    map = std::make_shared<MKMapView>(CGRectMake(0, 70, 320, 498));
    screen->MapView = map;
    shell->SetScreenController(SplitViewController::ScreenIndex::WeatherMap, screen);
    window->addSubview(map);
  }
  void TearDown() override {
    // Downloads under way end on the main loop: cancel them and let them end.
    if (screen) screen->CancelRequests();
    Run();
    screen.reset();
    map.reset();
    window.reset();
    shell.reset();
    PlatformTest::TearDown();
    for (const char* v :
         {Settings::kRadarAddressFormatVariable, Settings::kConditionsAddressFormatVariable,
          Settings::kForecastAddressFormatVariable, Settings::kObservationAddressFormatVariable,
          Settings::kServiceTimeoutVariable})
      ::unsetenv(v);
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  void SetFormat(const char* variable, const std::string& path) {
    ::setenv(variable, double_.Url(path).c_str(), 1);
  }
  void Save(const LocationRecord& record) { shell->Store->Save(record); }
  // Four Iowa places; Ames (first) is the nearest to the reference point in Des Moines.
  void SaveIowa() {
    Save(Place("Ames Elevator", "Ames", "50010", 42.0308, -93.6319));
    Save(Place("Boone Office", "Boone", "50036", 42.0597, -93.8802));
    Save(Place("Jefferson Elevator", "Jefferson", "50129", 42.0155, -94.3774));
    Save(Place("Eldora Elevator", "Eldora", "50627", 42.3608, -93.0997));
  }
  void Start() {
    screen->Initialize(shell.get());
    Run();
  }
  static void Run() { fdn::MainLoop::Main().RunUntilIdle(); }
  // Lets the radar picture grow old enough to be asked for again.
  static void ExpireRadar() {
    fdn::MainLoop::Main().RunFor(WeatherMapController::RadarRefreshSeconds);
  }

  std::vector<std::string> RadarRequests(const std::string& part = {}) {
    std::vector<std::string> found;
    for (const auto& r : double_.Requests())
      if (r.starts_with("/radar.png") && r.find(part) != std::string::npos) found.push_back(r);
    return found;
  }
  std::vector<std::string> RequestsOf(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& r : double_.Requests())
      if (r.starts_with(prefix)) found.push_back(r);
    return found;
  }

  std::shared_ptr<WeatherMapViewDelegate> Delegate() const {
    return std::dynamic_pointer_cast<WeatherMapViewDelegate>(map->delegate());
  }
  std::shared_ptr<WeatherAnnotationView> PinView(std::size_t i) const {
    return std::dynamic_pointer_cast<WeatherAnnotationView>(
        map->viewForAnnotation(screen->Annotations.at(i)));
  }
  std::string SelectedName() const {
    auto selected = map->selectedAnnotations();
    if (selected.empty()) return "";
    auto pin = std::dynamic_pointer_cast<LocationAnnotation>(selected[0]);
    return pin && pin->Location ? pin->Location->Name.value_or("") : "?";
  }
  // Runs the work posted to the main loop, without waiting for the work under way on the pool:
  // true once a task posted now has run.
  static bool MainLoopRunsOtherWork() {
    bool ran = false;
    fdn::MainLoop::Main().Post([&ran] { ran = true; });
    fdn::MainLoop::Main().RunPostedWorkUntil([&ran] { return ran; });
    return ran;
  }
  // Waits (on the main loop) for the forecast task to hand its results over.
  bool WaitForPanel() {
    return fdn::MainLoop::Main().RunUntil([&] { return !screen->ForecastHidden; }, 30);
  }

  WeatherDouble double_;
  fs::path scratch_;
  std::shared_ptr<SplitViewController> shell;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<WeatherMapController> screen;
  std::shared_ptr<MKMapView> map;
};

TEST_F(WeatherMapTest, StartUpFitsAroundTheNearestPinAndHidesThePanel) {
  SaveIowa();
  sys::Culture::SetCurrent("de_DE");
  Start();

  // The radar request's numbers are invariant even under a comma locale.
  const auto fixed = RadarRequests("width=566.666666666667");
  ASSERT_EQ(fixed.size(), 1u);
  EXPECT_NE(fixed[0].find("south=21.6525380628"), std::string::npos) << fixed[0];
  EXPECT_EQ(fixed[0].find(','), std::string::npos) << fixed[0];
  ASSERT_TRUE(screen->RadarImage);
  EXPECT_EQ(screen->RadarImage->CGImage()->Width(), 567);

  ASSERT_EQ(screen->Annotations.size(), 4u);
  EXPECT_EQ(SelectedName(), "Ames Elevator");
  ASSERT_TRUE(screen->SelectedAnnotation);
  EXPECT_EQ(screen->NearestLocation->coordinate(), (CLLocationCoordinate2D{42.0308, -93.6319}));
  // Spans fitted around Des Moines and Ames come out below the minimum, which stands in,
  // widened to the map's shape; the map ends centred on the reference point with those spans,
  // Ames in view.
  const auto reference = Settings::FallbackCoordinate();
  const MKCoordinateRegion region = map->region();
  EXPECT_EQ(region.center, reference);
  EXPECT_EQ(region.span.longitudeDelta, screen->MinimumSpan);
  EXPECT_GT(region.span.latitudeDelta, screen->MinimumSpan);
  EXPECT_TRUE(MKMapRectContainsPoint(
      map->visibleMapRect(), MKMapPointForCoordinate(screen->NearestLocation->coordinate())));

  // After the region changes: the radar box overlay and the circle, the centre annotation.
  const auto overlays = map->overlays();
  ASSERT_EQ(overlays.size(), 2u);
  EXPECT_EQ(overlays[0], screen->RadarOverlay);
  EXPECT_EQ(screen->RadarOverlay->TopLeft,
            (CLLocationCoordinate2D{RadarBox::North, RadarBox::West}));
  EXPECT_EQ(overlays[1], screen->UserCircle);
  ASSERT_TRUE(screen->CenterAnnotation);
  EXPECT_EQ(screen->CenterAnnotation->coordinate(), reference);

  // The panel covers the map, one width to the left.
  auto panel = screen->ForecastPanel->view();
  EXPECT_EQ(panel->superview(), map);
  EXPECT_TRUE(screen->ForecastHidden);
  EXPECT_EQ(screen->ForecastShownCenter, (CGPoint{160, 249}));
  EXPECT_EQ(panel->center(), (CGPoint{-160, 249}));
}

TEST_F(WeatherMapTest, TiesGoToTheEarlierLocationAndTheFirstMatchingPin) {
  const auto r = Settings::FallbackCoordinate();
  // East and west of the reference point at the same distance, then a twin of the first.
  Save(Place("West", "West", "50001", r.latitude, r.longitude - 0.2));
  Save(Place("East", "East", "50002", r.latitude, r.longitude + 0.2));
  Save(Place("West Twin", "Twin", "50003", r.latitude, r.longitude - 0.2));
  Start();
  EXPECT_EQ(screen->NearestLocation->coordinate().longitude, r.longitude - 0.2);
  EXPECT_EQ(SelectedName(), "West");
  EXPECT_EQ(screen->SelectedAnnotation, screen->Annotations[0]);
}

TEST_F(WeatherMapTest, EmptyStoreAndZeroSpansGiveRegionsTheMapTakes) {
  Start();
  EXPECT_TRUE(screen->Annotations.empty());
  EXPECT_TRUE(map->selectedAnnotations().empty());
  // Between the reference point and (0, 0): a longitude span of 93.6 x 4.15 > 360.
  EXPECT_EQ(screen->NearestLocation->coordinate(), (CLLocationCoordinate2D{0, 0}));
  screen->FitRegion();
  EXPECT_GT(screen->Region.span.longitudeDelta, 360);
  EXPECT_TRUE(MKCoordinateRegionIsValid(map->region()));
  EXPECT_LE(map->region().span.longitudeDelta, 360);

  // A stored location on the reference point: both spans the minimum.
  const auto r = Settings::FallbackCoordinate();
  Save(Place("Des Moines", "Des Moines", "50309", r.latitude, r.longitude));
  screen->LoadRadarImage(true);
  const auto minimum = static_cast<double>(screen->MinimumSpan);
  EXPECT_EQ(screen->Region.span, (MKCoordinateSpan{minimum, minimum}));
  screen->ShowOverlays();
  Run();
  EXPECT_TRUE(MKCoordinateRegionIsValid(map->region()));
  EXPECT_EQ(map->region().center, r);
  EXPECT_EQ(SelectedName(), "Des Moines");
}

TEST_F(WeatherMapTest, FailedRadarDownloadKeepsThePictureAndNonPictureBytesEmptyIt) {
  SaveIowa();
  Start();
  const auto first = screen->RadarImage;
  ASSERT_TRUE(first);

  for (auto failure : {WeatherDouble::Failure::Http500, WeatherDouble::Failure::DropConnection}) {
    double_.SetFailure(failure, "radar");
    ExpireRadar();
    screen->LoadRadarImage(true);
    screen->ShowOverlays();
    Run();
    EXPECT_EQ(screen->RadarData, nullptr);
    EXPECT_EQ(screen->RadarImage, first);
    EXPECT_EQ(Delegate()->OverlayView->Image, first) << "the overlay views still draw it";
  }

  // Served by a server of its own, a picture that counts as a failed download.
  auto refused = [&](const std::string& body) {
    fdn::HostileServer hostile(fdn::HostileServer::Mode::Body, body, "image/png");
    ::setenv(Settings::kRadarAddressFormatVariable,
             hostile.Url("/radar.png?{0}{1}{2}{3}{4}{5}").c_str(), 1);
    screen->LoadRadarImage(true);
    Run();
    EXPECT_EQ(hostile.Requests(), 1);
    EXPECT_EQ(screen->RadarImage, first);
  };
  // One declaring far more pixels than the radar has.
  const auto huge = gfx::testing::MakePng(16384, 16384);
  refused(std::string(huge.begin(), huge.end()));
  // One past the radar's byte limit, however well it would decode: it fails as it arrives.
  const auto small = gfx::testing::MakePng(64, 64);
  refused(std::string(small.begin(), small.end()) +
          std::string(WeatherDataService::RadarByteLimit, '\0'));

  // Bytes that are no picture (a conditions document where the radar picture should be).
  double_.SetFailure(WeatherDouble::Failure::None);
  SetFormat(Settings::kRadarAddressFormatVariable, "/conditions/50010.xml?{0}{1}{2}{3}{4}{5}");
  screen->LoadRadarImage(true);
  Run();
  ASSERT_TRUE(screen->RadarData);
  EXPECT_EQ(screen->RadarImage, nullptr);
  EXPECT_EQ(Delegate()->OverlayView->Image, nullptr);
  window->renderBitmap();  // nothing to draw, nothing fails
}

// A radar picture of 64 x 64 pixels by its header whose data inflates to half a gigabyte: the
// decoder stops at the declared rows and refuses it, the screen goes on with no picture, and the
// app's memory hardly moves.
TEST_F(WeatherMapTest, RadarPictureThatInflatesPastItsSizeIsRefusedWithoutTakingMemory) {
  SaveIowa();
  Start();
  ASSERT_TRUE(screen->RadarImage);
  const auto bomb = gfx::testing::MakeInflatingPng(64, 64, std::uint64_t{512} << 20);
  fdn::HostileServer hostile(fdn::HostileServer::Mode::Body, std::string(bomb.begin(), bomb.end()),
                             "image/png");
  ::setenv(Settings::kRadarAddressFormatVariable,
           hostile.Url("/radar.png?{0}{1}{2}{3}{4}{5}").c_str(), 1);
  const PeakMemory memory;
  screen->LoadRadarImage(true);
  Run();
  EXPECT_EQ(hostile.Requests(), 1);
  ASSERT_TRUE(screen->RadarData);
  EXPECT_EQ(screen->RadarImage, nullptr);
  window->renderBitmap();
  const long grown = memory.GrowthMegabytes();
  if (!kUnderAddressSanitizer && grown >= 0) {
    EXPECT_LT(grown, 100);
  }
}

TEST_F(WeatherMapTest, RadarPictureYoungerThanItsRefreshIntervalIsReused) {
  SaveIowa();
  Start();
  ASSERT_EQ(RadarRequests("width=566").size(), 1u);
  for (int visit = 0; visit < 3; ++visit) {
    screen->LoadRadarImage(true);
    screen->ShowOverlays();
    screen->ToggleForecast();
    screen->ToggleForecast();
    Run();
  }
  EXPECT_EQ(RadarRequests("width=566").size(), 1u);
  auto& loop = fdn::MainLoop::Main();
  ASSERT_TRUE(screen->RadarLoadedAt);
  loop.RunFor(*screen->RadarLoadedAt + WeatherMapController::RadarRefreshSeconds - 1 - loop.Now());
  screen->LoadRadarImage(false);
  Run();
  EXPECT_EQ(RadarRequests("width=566").size(), 1u);
  loop.RunFor(1);
  screen->LoadRadarImage(false);
  Run();
  EXPECT_EQ(RadarRequests("width=566").size(), 2u) << "older than the interval: asked again";
}

TEST_F(WeatherMapTest, RegionChangeCapsSpansAndRenewsOverlaysCircleAndCentre) {
  SaveIowa();
  Start();
  const auto overlay = screen->RadarOverlay;
  const auto circle = screen->UserCircle;
  const auto centre = screen->CenterAnnotation;
  map->setRegion({{40, -95}, {40, 20}}, false);
  fdn::MainLoop::Main().RunFor(0);  // just the one region change
  EXPECT_EQ(map->region(), (MKCoordinateRegion{{40, -95}, {30, 20}})) << "capped, centre kept";
  EXPECT_NE(screen->RadarOverlay, overlay) << "renewed in the same call";
  EXPECT_NE(screen->UserCircle, circle);
  EXPECT_NE(screen->CenterAnnotation, centre);
  Run();
  EXPECT_EQ(map->region(), (MKCoordinateRegion{{40, -95}, {30, 20}}));
  EXPECT_EQ(map->overlays().size(), 2u) << "old overlays removed";
  const auto annotations = map->annotations();
  EXPECT_EQ(
      std::count_if(annotations.begin(), annotations.end(),
                    [](auto& a) { return !!std::dynamic_pointer_cast<OverlayAnnotation>(a); }),
      1);
  EXPECT_EQ(screen->CenterAnnotation->coordinate(), (CLLocationCoordinate2D{40, -95}));
  // Spans of exactly 30 stay.
  map->setRegion({{40, -95}, {30, 30}}, false);
  Run();
  EXPECT_EQ(map->region(), (MKCoordinateRegion{{40, -95}, {30, 30}}));
  // Overlay views handed out above 10 degrees draw the fixed picture, at 10 never.
  EXPECT_EQ(Delegate()->OverlayView->LatitudeSpan, 30);
}

TEST_F(WeatherMapTest, ZoomedPictureOnlyBelowTenDegreesInBothSpans) {
  SaveIowa();
  Start();
  const auto zoomed = [&] { return RadarRequests("width=160").size(); };
  EXPECT_GT(zoomed(), 0u) << "the fitted region is close in";
  const auto view = std::dynamic_pointer_cast<OverlayAnnotationView>(
      map->viewForAnnotation(screen->CenterAnnotation));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->frame().size, (CGSize{340, 498}));

  for (MKCoordinateSpan span :
       {MKCoordinateSpan{10, 5}, MKCoordinateSpan{5, 10}, MKCoordinateSpan{12, 12}}) {
    double_.ClearRequests();
    map->setRegion({{41.6, -93.6}, span}, false);
    Run();
    EXPECT_EQ(zoomed(), 0u) << span.latitudeDelta << " x " << span.longitudeDelta;
  }
  double_.ClearRequests();
  map->setRegion({{41.6, -93.6}, {2, 4}}, false);
  Run();
  const auto requests = RadarRequests("width=160");
  ASSERT_EQ(requests.size(), 1u);
  // The box of the visible region, at half the map's size.
  EXPECT_NE(requests[0].find("south=40.6&"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("east=-91.6&"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("height=249"), std::string::npos) << requests[0];
}

TEST_F(WeatherMapTest, TouchesReachPinsUnderTheZoomedRadarPicture) {
  SaveIowa();
  Start();
  const auto radar = std::dynamic_pointer_cast<OverlayAnnotationView>(
      map->viewForAnnotation(screen->CenterAnnotation));
  ASSERT_TRUE(radar && radar->Image) << "the fitted region is close in: a zoomed picture";
  const CGRect over = radar->convertRectToView(radar->bounds(), nullptr);
  // Each pin the picture lies over, touched through the window, is selected.
  for (std::size_t i : {1u, 3u, 0u}) {
    SCOPED_TRACE(i);
    map->setRegion({screen->Annotations[i]->coordinate(), map->region().span}, false);
    Run();
    auto pin = PinView(i);
    const CGPoint at = pin->convertPointToView({10, 10}, nullptr);
    ASSERT_TRUE(over.Contains(at));
    window->sendTouch(at);
    Run();
    EXPECT_EQ(SelectedName(), screen->Annotations[i]->Location->Name.value_or("?"));
    EXPECT_EQ(screen->SelectedAnnotation, screen->Annotations[i]);
  }
  // A touch on the bare map under the picture selects nothing, and does not select the picture.
  const CGPoint bare = map->convertPointToView({5, 490}, nullptr);
  window->sendTouch(bare);
  Run();
  for (const auto& selected : map->selectedAnnotations())
    EXPECT_FALSE(std::dynamic_pointer_cast<OverlayAnnotation>(selected));
}

TEST_F(WeatherMapTest, SelectingPinsMovesTheCalloutAndCentresTheMap) {
  SaveIowa();
  Start();
  auto ames = PinView(0);
  auto boone = PinView(1);
  ASSERT_TRUE(ames && boone);
  auto callout = Delegate()->ConditionsCallout;
  EXPECT_EQ(ames->Callout, callout);
  EXPECT_EQ(callout->superview(), ames);

  map->selectAnnotation(screen->Annotations[1], false);
  Run();
  EXPECT_EQ(ames->Callout, nullptr);
  EXPECT_FALSE(ames->InsideCallout);
  EXPECT_EQ(boone->Callout, callout);
  EXPECT_EQ(callout->superview(), boone);
  EXPECT_FALSE(callout->isHidden());
  EXPECT_EQ(callout->Location->Name, "Boone Office");
  EXPECT_EQ(screen->SelectedAnnotation, screen->Annotations[1]);
  EXPECT_EQ(map->region().center, (CLLocationCoordinate2D{42.0597, -93.8802}));
  EXPECT_EQ(screen->Region.center, (CLLocationCoordinate2D{42.0597, -93.8802}));

  // The callout's text block is at least as wide as its forecast line.
  const double caption = NSString(std::string(WeatherCallout::ForecastCaption))
                             .sizeWithFont(UIFont::systemFontOfSize(11))
                             .width;
  EXPECT_GE(callout->BubbleRect.size.width, caption);
  EXPECT_EQ(callout->FrameRect, Callout::StandardFrame);
  EXPECT_EQ(callout->ForecastArea.size.width, caption);

  // Deselection hides the callout and leaves it inside the pin; the last selection stays.
  map->deselectAnnotation(screen->Annotations[1], false);
  EXPECT_TRUE(callout->isHidden());
  EXPECT_EQ(boone->Callout, nullptr);
  EXPECT_EQ(callout->superview(), boone);
  EXPECT_EQ(screen->SelectedAnnotation, screen->Annotations[1]);
}

TEST_F(WeatherMapTest, ATouchEndingOnTheCalloutsForecastLineTogglesTheForecast) {
  SaveIowa();
  Start();
  auto pin = PinView(0);
  auto callout = Delegate()->ConditionsCallout;
  const CGRect bubble = callout->BubbleRect;
  const CGRect forecast = callout->ForecastArea;
  auto inPin = [](CGRect r) {  // a point of the rectangle, from callout to pin coordinates
    return CGPoint{r.origin.x + 2 - 190, r.origin.y + 2 - 190};
  };

  EXPECT_TRUE(pin->pointInside(inPin(bubble), nullptr)) << "the bubble's top left: name line";
  EXPECT_TRUE(pin->InsideCallout);
  EXPECT_FALSE(screen->ForecastRequest) << "no forecast outside its line";
  EXPECT_TRUE(pin->pointInside({10, 10}, nullptr)) << "the pin itself";
  EXPECT_FALSE(pin->InsideCallout);
  EXPECT_FALSE(pin->pointInside({-100, 150}, nullptr)) << "neither bubble nor pin";
  EXPECT_FALSE(PinView(1)->pointInside({10, 10}, nullptr)) << "a pin without the callout";
  EXPECT_FALSE(screen->ForecastRequest);

  // The forecast line: hit testing finds it and does nothing else; the touch ending there starts
  // the download (the map keeps the pin); the panel stays hidden until it has both documents.
  double_.ClearRequests();
  EXPECT_TRUE(pin->pointInside(inPin(forecast), nullptr));
  EXPECT_FALSE(screen->ForecastRequest);
  EXPECT_FALSE(pin->touchEnded(inPin(bubble)));
  EXPECT_FALSE(screen->ForecastRequest) << "no forecast outside its line";
  EXPECT_FALSE(pin->touchEnded(inPin(forecast)));
  ASSERT_TRUE(screen->ForecastRequest);
  EXPECT_TRUE(screen->ForecastHidden);
  EXPECT_EQ(screen->ForecastPanel->view()->center(), screen->ForecastHiddenCenter);
  ASSERT_TRUE(WaitForPanel());
  EXPECT_EQ(RequestsOf("/forecast/IA/Ames.json").size(), 1u);
  EXPECT_EQ(RequestsOf("/observation/IA/Ames.json").size(), 1u);
  EXPECT_EQ(screen->ForecastPanel->view()->center(), screen->ForecastShownCenter);
  EXPECT_EQ(screen->ForecastPanel->LocationLabel->text(), "1 Ames Elevator Rd, Ames, IA");
  EXPECT_NE(screen->ForecastPanel->DayViews[0]->HighLabel->text(), "--");
  EXPECT_NE(screen->ForecastPanel->Detail1Label->text(), "");

  // The close button slides it out without a download.
  double_.ClearRequests();
  screen->ForecastPanel->CloseButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
  Run();
  EXPECT_TRUE(screen->ForecastHidden);
  EXPECT_EQ(screen->ForecastPanel->view()->center(), screen->ForecastHiddenCenter);
  EXPECT_TRUE(RequestsOf("/forecast").empty());
  EXPECT_TRUE(RadarRequests("width=566").empty()) << "the fresh radar picture is reused";
}

TEST_F(WeatherMapTest, ForecastThatCannotBeHadSlidesInTheNoDataState) {
  Save(Place("Grundy Center Elevator", WeatherDouble::EmptyForecastCity, "50638", 41.6, -93.6));
  Save(Place("Eldora Elevator", WeatherDouble::FiveDayCity, "50627", 41.6, -93.7));
  Save(Place("Ames Elevator", "Ames", "50010", 41.6, -93.8));
  Start();

  struct Case {
    std::size_t pin;
    WeatherDouble::Failure failure;
    bool observationAsked;
  };
  // An empty forecast (no observation asked), five days only, a failing forecast feed.
  for (const Case& c :
       {Case{0, WeatherDouble::Failure::None, false}, Case{1, WeatherDouble::Failure::None, false},
        Case{2, WeatherDouble::Failure::Http500, false}}) {
    SCOPED_TRACE(c.pin);
    double_.SetFailure(c.failure, "forecast");
    map->selectAnnotation(screen->Annotations[c.pin], false);
    Run();
    double_.ClearRequests();
    screen->ToggleForecast();
    ASSERT_TRUE(WaitForPanel());
    EXPECT_EQ(!RequestsOf("/observation").empty(), c.observationAsked);
    EXPECT_EQ(screen->ForecastPanel->LocationLabel->text(), "No forecast available");
    EXPECT_EQ(screen->ForecastPanel->DayViews[0]->DayLabel->text(), "Mon");
    Run();
    screen->ToggleForecast();  // slides it out again
    EXPECT_TRUE(screen->ForecastHidden);
  }
}

// The dump's lines of the view holding the line with `marker` (a label's text): those of its
// subviews, at the marker's depth and below.
std::vector<std::string> DumpedSiblings(const std::string& dump, const std::string& marker) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto depth = [](const std::string& line) { return line.find_first_not_of(' '); };
  const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(marker) != std::string::npos;
  });
  if (at == lines.end()) return {};
  auto first = at;
  while (first != lines.begin() && depth(*(first - 1)) >= depth(*at)) --first;
  auto last = at;
  while (last != lines.end() && depth(*last) >= depth(*at)) ++last;
  return {first, last};
}

TEST_F(WeatherMapTest, FailedForecastNeverShowsThePreviousPlacesWeather) {
  SaveIowa();
  Start();
  ASSERT_EQ(SelectedName(), "Ames Elevator");
  screen->ToggleForecast();
  ASSERT_TRUE(WaitForPanel());
  Run();
  auto& panel = *screen->ForecastPanel;
  const std::string amesTemperature = panel.TemperatureLabel->text();
  ASSERT_NE(panel.Detail2Label->text().find("Ames, IA municipal airport"), std::string::npos);
  ASSERT_NE(amesTemperature.find("\u00B0F"), std::string::npos);
  ASSERT_TRUE(panel.ConditionImage->image());
  panel.CloseButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
  Run();

  // Boone's forecast feed answers 500: no forecast, and no observation is asked for.
  double_.SetFailure(WeatherDouble::Failure::Http500, "forecast");
  map->selectAnnotation(screen->Annotations[1], false);
  Run();
  screen->ToggleForecast();
  ASSERT_TRUE(WaitForPanel());
  Run();
  const auto shown = DumpedSiblings(window->dumpTree(), "\"No forecast available\"");
  ASSERT_GT(shown.size(), 10u) << "the panel's views";
  std::string texts;
  for (const auto& line : shown) texts += line + "\n";
  EXPECT_EQ(texts.find("Ames"), std::string::npos) << texts;
  EXPECT_EQ(texts.find("\u00B0F"), std::string::npos) << "no temperature at all:\n" << texts;
  EXPECT_EQ(texts.find("municipal airport"), std::string::npos) << texts;
  EXPECT_NE(texts.find("\"Station\""), std::string::npos) << "the captions stay";
  EXPECT_EQ(panel.ConditionImage->image(), nullptr) << "Ames's condition icon is gone";
}

TEST_F(WeatherMapTest, ForecastAskedForLaterWinsOverASlowerEarlierOne) {
  SaveIowa();
  // Ames's forecast is held until released; the other places' come from the double.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  fdn::LoopbackServer feed([&](httplib::Server& server) {
    server.Get(R"(/forecast/.*)", [&](const httplib::Request& request, httplib::Response& reply) {
      if (request.path.find("Ames") != std::string::npos) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
      }
      httplib::Client weather("127.0.0.1", double_.Port());
      if (auto answer = weather.Get(request.path))
        reply.set_content(answer->body, "application/json");
      else
        reply.status = 502;
    });
  });
  auto release = [&] {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  };
  ::setenv(Settings::kForecastAddressFormatVariable, feed.Url("/forecast/{0}/{1}.json").c_str(), 1);
  Start();
  ASSERT_EQ(SelectedName(), "Ames Elevator");
  screen->ToggleForecast();
  const auto first = screen->ForecastRequest;
  ASSERT_TRUE(first);
  ASSERT_TRUE(MainLoopRunsOtherWork());

  // Boone is touched and its forecast asked for while Ames's is still to come (the loop is not
  // run until idle meanwhile: that would wait for Ames's answer).
  map->selectAnnotation(screen->Annotations[1], false);
  ASSERT_TRUE(MainLoopRunsOtherWork());
  screen->ToggleForecast();
  ASSERT_TRUE(WaitForPanel());
  auto& panel = *screen->ForecastPanel;
  EXPECT_EQ(panel.LocationLabel->text(), "1 Boone Office Rd, Boone, IA");
  const std::string boone = panel.Detail2Label->text();
  EXPECT_NE(boone.find("Boone"), std::string::npos);

  // Ames's answer comes afterwards: the panel stays Boone's.
  release();
  ASSERT_TRUE(first->Task()->WaitFor(std::chrono::seconds(10)));
  Run();
  EXPECT_EQ(panel.LocationLabel->text(), "1 Boone Office Rd, Boone, IA");
  EXPECT_EQ(panel.Detail2Label->text(), boone);
  EXPECT_FALSE(screen->ForecastHidden);
}

// The double's own documents, padded with spaces (still JSON) past the limit of one of them.
TEST_F(WeatherMapTest, AForecastOrObservationPastItsByteLimitIsNotRead) {
  enum Padded { None, Forecast, Observation };
  std::atomic<Padded> padded{None};
  fdn::LoopbackServer feeds([&](httplib::Server& s) {
    s.Get(R"(/(forecast|observation)/.*)",
          [&](const httplib::Request& req, httplib::Response& res) {
            std::string body = fdn::HttpClient::GetString(double_.Url(req.path));
            const bool forecast = req.matches[1] == "forecast";
            if (padded == (forecast ? Forecast : Observation))
              body += std::string(forecast ? WeatherDataService::ForecastByteLimit
                                           : WeatherDataService::ObservationByteLimit,
                                  ' ');
            res.set_content(body, "application/json");
          });
  });
  ::setenv(Settings::kForecastAddressFormatVariable, feeds.Url("/forecast/{0}/{1}.json").c_str(),
           1);
  ::setenv(Settings::kObservationAddressFormatVariable,
           feeds.Url("/observation/{0}/{1}.json").c_str(), 1);
  SaveIowa();
  Start();
  for (Padded pad : {None, Forecast, Observation}) {
    SCOPED_TRACE(pad);
    padded = pad;
    screen->ToggleForecast();
    ASSERT_TRUE(WaitForPanel());
    const ForecastController& panel = *screen->ForecastPanel;
    EXPECT_EQ(panel.ForecastDays.size(),
              pad == Forecast ? 0u : WeatherDataService::ForecastDayCount);
    EXPECT_EQ(panel.Observation.Detail1.has_value(), pad == None);
    screen->ToggleForecast();
    Run();
  }
}

TEST_F(WeatherMapTest, CalloutSaysWhenConditionsCannotBeHad) {
  // Jefferson's document is cut short, Boone's bearing is -40 degrees.
  SaveIowa();
  Start();
  auto callout = Delegate()->ConditionsCallout;
  const auto font = UIFont::systemFontOfSize(11);
  const double name1 = NSString("Ames Elevator").sizeWithFont(font).height;

  for (const char* zip : {WeatherDouble::MalformedZip, WeatherDouble::BearingZip, "50010"}) {
    SCOPED_TRACE(zip);
    callout->Location->ZipCode = zip;
    callout->LoadConditions();
    Run();
    gfx::Bitmap bitmap(400, 400);
    UIGraphicsPushContext(&bitmap.Context());
    callout->drawRect({0, 0, 400, 400});
    UIGraphicsPopContext();
    const CGRect b = callout->BubbleRect;
    if (std::string(zip) != WeatherDouble::MalformedZip) {
      const WeatherConditions good = WeatherDataService().GetConditions(zip);
      const auto lines = callout->LinesFor(&good);
      EXPECT_EQ(lines[1], good.ConditionCode.value_or("?"));
      for (const auto& line : lines)
        EXPECT_LE(NSString(line).sizeWithFont(font).width, b.size.width);
      if (std::string(zip) == WeatherDouble::BearingZip) {
        EXPECT_TRUE(lines[4].starts_with("Wind: NW at ")) << "the rest of the conditions stays";
      }
      continue;
    }
    // Unavailable: the lines' width, and no condition icon (no clear sky) beside them.
    const auto lines = callout->LinesFor(nullptr);
    double widest = 0;
    for (const auto& line : lines)
      widest = std::max(widest, NSString(line).sizeWithFont(font).width);
    EXPECT_DOUBLE_EQ(b.size.width, widest);
    const double unavailable =
        NSString(std::string(WeatherCallout::UnavailableText)).sizeWithFont(font).width;
    for (double dx : {2.5 + 5, 2.5 + 22.5, 2.5 + 40}) {
      const int px = static_cast<int>(b.origin.x + unavailable + dx);
      const int py = static_cast<int>(b.origin.y + name1 + 2.5 + 22.5);
      if (px >= 400) continue;
      const CGColor c = bitmap.PixelAt(px, py);
      EXPECT_FALSE(c.red > 0.8 && c.blue < 0.5) << "a sun at " << px << ", " << py;
    }
  }
}

TEST_F(WeatherMapTest, CalloutWithAHugeValueStaysInsideItsFrameAndItsLinkIsWhereItIsDrawn) {
  const std::string huge(200000, 'W');
  fdn::LoopbackServer feed([&](httplib::Server& server) {
    server.Get(R"(/conditions/(\d+)\.xml)", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"(<wx:conditions xmlns:wx="urn:fieldapp:weather:conditions:1">
          <wx:current code="Rain" temperature="50"/><wx:atmosphere humidity="90"/>
          <wx:wind bearing="10" speed=")" +
                          huge + R"("/></wx:conditions>)",
                      "text/xml");
    });
  });
  ::setenv(Settings::kConditionsAddressFormatVariable, feed.Url("/conditions/{0}.xml").c_str(), 1);
  SaveIowa();
  Start();
  auto pin = PinView(0);
  auto callout = Delegate()->ConditionsCallout;
  const CGRect laidOut = callout->ForecastArea;
  gfx::Bitmap bitmap(400, 400);
  UIGraphicsPushContext(&bitmap.Context());
  callout->drawRect({0, 0, 400, 400});
  UIGraphicsPopContext();

  const CGRect b = callout->BubbleRect;
  EXPECT_LE(b.size.width, WeatherCallout::MaximumWidth);
  EXPECT_GE(b.origin.x, 0);
  EXPECT_LE(b.origin.x + b.size.width, 400);
  const auto wind = callout->LinesFor(
      &static_cast<const WeatherConditions&>(WeatherDataService().GetConditions("50010")))[4];
  EXPECT_TRUE(wind.starts_with("Wind: N at WWW")) << wind.substr(0, 40);
  EXPECT_TRUE(wind.ends_with("\u2026"));
  // The link moved with the wider bubble; a touch where it is drawn opens the forecast.
  EXPECT_EQ(callout->ForecastArea.origin.x, b.origin.x);
  EXPECT_NE(callout->ForecastArea.origin.x, laidOut.origin.x);
  const CGRect f = callout->ForecastArea;
  EXPECT_FALSE(screen->ForecastRequest);
  const CGPoint farEnd{f.origin.x + f.size.width - 2 - 190, f.origin.y + 2 - 190};
  EXPECT_TRUE(pin->pointInside(farEnd, nullptr));
  EXPECT_FALSE(screen->ForecastRequest) << "hit testing only finds";
  pin->touchEnded(farEnd);
  EXPECT_TRUE(screen->ForecastRequest) << "the forecast line's far end";
}

TEST_F(WeatherMapTest, SilentOrTricklingServersNeverHoldTheWindow) {
  SaveIowa();
  struct Case {
    const char* feed;
    const char* variable;
    const char* path;
  };
  const Case cases[] = {
      {"radar", Settings::kRadarAddressFormatVariable, "/radar.png?{0}{1}{2}{3}{4}{5}"},
      {"conditions", Settings::kConditionsAddressFormatVariable, "/conditions/{0}.xml"},
      {"forecast", Settings::kForecastAddressFormatVariable, "/forecast/{0}/{1}.json"},
  };
  const std::string conditionsFormat = Settings::ConditionsAddressFormat();
  const std::string forecastFormat = Settings::ForecastAddressFormat();
  for (auto mode : {fdn::HostileServer::Mode::Silent, fdn::HostileServer::Mode::Trickle}) {
    for (const Case& c : cases) {
      const std::string feed = c.feed;
      SCOPED_TRACE(feed + (mode == fdn::HostileServer::Mode::Silent ? " silent" : " trickling"));
      fdn::HostileServer hostile(mode, "", "text/xml", 0.02);
      ::setenv(Settings::kConditionsAddressFormatVariable, conditionsFormat.c_str(), 1);
      ::setenv(Settings::kForecastAddressFormatVariable, forecastFormat.c_str(), 1);
      ::setenv(c.variable, hostile.Url(c.path).c_str(), 1);
      MakeScreen();
      // Set up as at start-up: returns with the reply still to come.
      screen->Initialize(shell.get());
      if (feed == "forecast") {
        Run();
        screen->ToggleForecast();
      }
      ASSERT_TRUE(hostile.WaitForRequests(1));
      EXPECT_TRUE(MainLoopRunsOtherWork());
      auto callout = Delegate()->ConditionsCallout;
      // The reply is still held; meanwhile the map shows what it has.
      if (feed == "conditions") {
        EXPECT_EQ(callout->CurrentLines()[1], WeatherCallout::LoadingText);
      } else {
        const auto& request = feed == "radar" ? screen->RadarRequest : screen->ForecastRequest;
        ASSERT_TRUE(request);
        EXPECT_FALSE(request->Task()->IsCompleted());
      }
      EXPECT_TRUE(screen->ForecastHidden);

      // The server gives up (an error status, or a body cut short): the feed is unavailable.
      hostile.Release();
      Run();
      if (feed == "radar") {
        EXPECT_EQ(screen->RadarImage, nullptr);
        EXPECT_FALSE(screen->RadarRequest);
      } else if (feed == "conditions") {
        EXPECT_EQ(callout->CurrentLines()[1], WeatherCallout::UnavailableText);
      } else {
        EXPECT_FALSE(screen->ForecastHidden);
        EXPECT_EQ(screen->ForecastPanel->LocationLabel->text(), "No forecast available");
      }
      window->renderBitmap();
      screen->CancelRequests();
    }
  }
}

TEST_F(WeatherMapTest, ServerThatNeverAnswersEndsInTheSettingsTimeOut) {
  SaveIowa();
  fdn::HostileServer hostile(fdn::HostileServer::Mode::Silent);
  ::setenv(Settings::kConditionsAddressFormatVariable, hostile.Url("/c/{0}.xml").c_str(), 1);
  ::setenv(Settings::kServiceTimeoutVariable, "1", 1);
  Start();
  EXPECT_EQ(hostile.Requests(), 1);
  EXPECT_EQ(Delegate()->ConditionsCallout->CurrentLines()[1], WeatherCallout::UnavailableText);
}

TEST_F(WeatherMapTest, LeavingTheScreenCancelsItsDownloads) {
  SaveIowa();
  fdn::HostileServer hostile(fdn::HostileServer::Mode::Silent);
  SetFormat(Settings::kConditionsAddressFormatVariable, "/conditions/{0}.xml");
  ::setenv(Settings::kRadarAddressFormatVariable,
           hostile.Url("/radar.png?{0}{1}{2}{3}{4}{5}").c_str(), 1);
  ::setenv(Settings::kForecastAddressFormatVariable, hostile.Url("/f/{0}/{1}.json").c_str(), 1);
  screen->Initialize(shell.get());
  ASSERT_TRUE(hostile.WaitForRequests(1));
  ASSERT_TRUE(screen->RadarRequest);
  screen->ToggleForecast();
  ASSERT_TRUE(hostile.WaitForRequests(2));
  const auto radar = screen->RadarRequest;
  const auto forecast = screen->ForecastRequest;
  ASSERT_TRUE(forecast);
  screen->viewWillDisappear(false);
  // The held transfers end at once, not when the server lets go.
  EXPECT_TRUE(radar->Task()->WaitFor(std::chrono::seconds(5)));
  EXPECT_TRUE(forecast->Task()->WaitFor(std::chrono::seconds(5)));
  hostile.Release();  // for what the map asks of it afterwards (the zoomed picture)
  Run();
  EXPECT_FALSE(screen->RadarRequest);
  EXPECT_FALSE(screen->ForecastRequest);
  EXPECT_TRUE(screen->ForecastHidden) << "a cancelled forecast does not slide in";
}

TEST_F(WeatherMapTest, ForecastOfAPinNoLongerSelectedIsDropped) {
  SaveIowa();
  Start();
  ASSERT_EQ(SelectedName(), "Ames Elevator");
  double_.ClearRequests();
  screen->ToggleForecast();
  // Boone is touched before Ames's forecast is handed over.
  map->selectAnnotation(screen->Annotations[1], false);
  Run();
  EXPECT_EQ(RequestsOf("/forecast/IA/Ames.json").size(), 1u);
  EXPECT_TRUE(screen->ForecastHidden) << "Ames's forecast is not shown under Boone";
  EXPECT_EQ(screen->ForecastPanel->LocationLabel->text(), "");

  screen->ToggleForecast();
  ASSERT_TRUE(WaitForPanel());
  EXPECT_EQ(RequestsOf("/forecast/IA/Boone.json").size(), 1u);
  EXPECT_EQ(screen->ForecastPanel->LocationLabel->text(), "1 Boone Office Rd, Boone, IA");
}

TEST_F(WeatherMapTest, PanelSlidesInOverTheMapsFrameOnceTheMapIsShorter) {
  SaveIowa();
  Start();
  // The screen loads at the storyboard's size; on the 320 x 480 phone it is shown shorter.
  map->setFrame(CGRectMake(0, 70, 320, 410));
  screen->ToggleForecast();
  ASSERT_TRUE(WaitForPanel());
  Run();
  auto& panel = *screen->ForecastPanel;
  EXPECT_EQ(panel.view()->frame(), map->bounds()) << "nothing of it runs off the screen";
  for (const auto& day : panel.DayViews)
    EXPECT_LE(day->frame().Y() + day->frame().Height(), map->bounds().Height());
  EXPECT_GT(panel.Detail2Label->frame().Height(), 0) << "laid out for the shorter frame";

  screen->ToggleForecast();
  Run();
  EXPECT_TRUE(screen->ForecastHidden);
  EXPECT_LE(panel.view()->frame().X() + panel.view()->frame().Width(), 0) << "out of sight";
}

TEST_F(WeatherMapTest, AuthorizationDecidesWhetherTheUserIsShown) {
  UIDevice::currentDevice().setSystemVersion("8.0");
  SaveIowa();
  Start();
  EXPECT_TRUE(map->showsUserLocation());
  loc::DevicePosition::Shared().setAuthorizationStatus(kCLAuthorizationStatusDenied);
  EXPECT_FALSE(map->showsUserLocation());
  loc::DevicePosition::Shared().setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
  EXPECT_TRUE(map->showsUserLocation());
}

TEST_F(WeatherMapTest, DeviceWithAPositionIsTheCentreWithTheSelectedPinInView) {
  UIDevice::currentDevice().setSystemVersion("8.0");
  auto& device = loc::DevicePosition::Shared();
  device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
  const CLLocationCoordinate2D at{42.3, -93.5};
  device.setFix(at);
  SaveIowa();
  Start();
  // The location nearest the reference point, selected before the device's position stood in;
  // the map centred on the device with that pin and its whole callout in view.
  EXPECT_EQ(SelectedName(), "Ames Elevator");
  const MKCoordinateRegion region = map->region();
  EXPECT_EQ(region.center, at);
  EXPECT_GE(region.span.latitudeDelta, 2 * (at.latitude - 42.0308));
  EXPECT_GE(region.span.longitudeDelta, 2 * (at.longitude + 93.6319));
  map->prepareForDisplay();
  auto pin = PinView(0);
  ASSERT_TRUE(pin && pin->Callout);
  const CGRect content = pin->convertRectToView(pin->selectedContentRect(), map.get());
  EXPECT_GT(content.Height(), 80) << "the callout is part of it";
  EXPECT_TRUE(content.X() >= 0 && content.Y() >= 0 && content.MaxX() <= map->bounds().Width() &&
              content.MaxY() <= map->bounds().Height());
  EXPECT_EQ(screen->UserCircle->coordinate(), at);
  EXPECT_EQ(screen->ReferenceLocation->coordinate(), at);
}

TEST_F(WeatherMapTest, PinWithoutItsImageIsARedSquare) {
  SaveIowa();
  Start();
  NSBundle::setMainBundlePath(scratch_.string());  // a bundle without the pin image
  auto pin = PinView(1);
  gfx::Bitmap bitmap(20, 20);
  UIGraphicsPushContext(&bitmap.Context());
  pin->drawRect({0, 0, 20, 20});
  UIGraphicsPopContext();
  for (CGPoint p : {CGPoint{10, 10}, CGPoint{19, 1}, CGPoint{1, 19}}) {
    const CGColor c = bitmap.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_GT(c.red, 0.95) << p.x << ", " << p.y;
    EXPECT_LT(c.green, 0.05) << p.x << ", " << p.y;
  }
}

}  // namespace
