// The desktop window as a person uses it, on an X server of the test's own (Xvfb): events are
// pushed into SDL's queue as the window system would deliver them, and each step waits for the
// host's idle signal (RunUntilIdle returning), never for a fixed time.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "DesktopTestSupport.h"
#include "TestFiles.h"
#include "UiTestSupport.h"
#include "Xvfb.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "map/MKMapView.h"
#include "ui/DesktopHost.h"
#include "ui/ScriptDriver.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIDatePicker.h"
#include "ui/UIPickerView.h"
#include "ui/UIWindow.h"

namespace {

// The suite's own X server.
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { xvfb_ = std::make_unique<Xvfb>(); }
  void TearDown() override { xvfb_.reset(); }

 private:
  std::unique_ptr<Xvfb> xvfb_;
};

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

class DesktopHostTest : public DesktopFixture<UiTest> {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    UIApplication::sharedApplication().setRunsMainLoop(false);
    ASSERT_EQ(TestAppMain(), 0);
    window_ = UIApplication::sharedApplication().keyWindow();
    host_ = std::make_unique<ui::DesktopHost>(window_, 1);
    host_->RunUntilIdle();
  }

  std::shared_ptr<TestHomeController> Home() {
    return std::dynamic_pointer_cast<TestHomeController>(window_->rootViewController());
  }
  std::shared_ptr<UIWindow> window_;
};

TEST_F(DesktopHostTest, OpensAtTheWindowSizeShowingItsDrawing) {
  EXPECT_EQ(host_->PixelSize().width, 320);
  EXPECT_EQ(host_->PixelSize().height, 568);
  // What the window shows is the key window's own drawing: the Go button's title pixels too.
  EXPECT_EQ(ShownUnlikeDrawing(*window_, 20, 120, 130, 40), 0);
}

TEST_F(DesktopHostTest, ClicksTouchTypingFillsTheFieldEscapeDismissesTheAlert) {
  // Go with no name: the alert asks for one; Escape presses its cancel button.
  Click(85, 140);
  ASSERT_EQ(UIApplication::sharedApplication().visibleAlerts().size(), 1u);
  Key(SDLK_ESCAPE);
  EXPECT_TRUE(UIApplication::sharedApplication().visibleAlerts().empty());

  auto greetingBefore = Shown(20, 40, 280, 30);
  Click(160, 95);  // the name field becomes the first responder
  Type("Adx");
  Key(SDLK_BACKSPACE);
  Type("a ✓");
  EXPECT_EQ(Home()->NameField->text(), "Ada ✓");
  Key(SDLK_RETURN);  // the field's return key greets
  EXPECT_EQ(Home()->Greeting->text(), "Hello, Ada ✓");
  EXPECT_GT(ChangedPixels(greetingBefore, 20, 40, 280, 30), 20);
}

TEST_F(DesktopHostTest, KeysEditAtTheCaretAndTheClipboardTakesOnlyPlainText) {
  Click(160, 95);
  auto& field = *Home()->NameField;
  Type("Adx");
  Key(SDLK_LEFT);
  Key(SDLK_DELETE);  // the x
  Key(SDLK_HOME);
  Type("¡");
  Key(SDLK_RIGHT);
  Key(SDLK_BACKSPACE);  // the A
  Key(SDLK_END);
  Type("a");
  EXPECT_EQ(field.text(), "¡da");

  Key(SDLK_c, KMOD_LCTRL);
  char* copied = SDL_GetClipboardText();
  EXPECT_STREQ(copied, "¡da");
  SDL_free(copied);
  Key(SDLK_x, KMOD_LCTRL);
  EXPECT_EQ(field.text(), "");
  Key(SDLK_v, KMOD_LCTRL);
  Key(SDLK_v, KMOD_LCTRL);
  EXPECT_EQ(field.text(), "¡da¡da");

  // A secure field's text never reaches the clipboard.
  field.setSecureTextEntry(true);
  ASSERT_EQ(SDL_SetClipboardText("before"), 0);
  Key(SDLK_c, KMOD_LCTRL);
  Key(SDLK_x, KMOD_LCTRL);
  copied = SDL_GetClipboardText();
  EXPECT_STREQ(copied, "before");
  SDL_free(copied);
  EXPECT_EQ(field.text(), "¡da¡da");
}

TEST_F(DesktopHostTest, KeysReachNoFocusedFieldTheWindowDoesNotShow) {
  Click(160, 95);
  auto& field = *Home()->NameField;
  Type("Ada");
  ASSERT_TRUE(field.isFirstResponder());
  // Still the first responder, but hidden: neither typing nor the editing keys reach it.
  field.setHidden(true);
  Key(SDLK_BACKSPACE);
  EXPECT_EQ(field.text(), "Ada");
  Type("x");
  EXPECT_EQ(field.text(), "Ada");
  field.setHidden(false);
  Type("m");
  EXPECT_EQ(field.text(), "Adam");
}

TEST_F(DesktopHostTest, DragScrollsTheTableAndAShortPressIsATap) {
  auto list = Home()->List;
  // Rows enough to fill the table and more: 20 of 44 points in 388.
  Home()->Fruits.resize(20, "Fig");
  list->reloadData();
  Button(SDL_MOUSEBUTTONDOWN, 100, 400);
  Move(100, 380);
  Move(100, 340);
  Button(SDL_MOUSEBUTTONUP, 100, 340);
  host_->RunUntilIdle();
  EXPECT_DOUBLE_EQ(list->contentOffset().y, 60);
  // A press that barely moves is a tap on the row under it, not a scroll.
  Button(SDL_MOUSEBUTTONDOWN, 100, 180 - 60 + 50);
  Move(101, 180 - 60 + 51);
  Button(SDL_MOUSEBUTTONUP, 101, 180 - 60 + 51);
  host_->RunUntilIdle();
  EXPECT_DOUBLE_EQ(list->contentOffset().y, 60);
}

TEST_F(DesktopHostTest, AResizedWindowSnapsToWholeStepsAndClicksStillHit) {
  auto resize = [this](int width, int height) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_RESIZED;
    e.window.data1 = width;
    e.window.data2 = height;
    Push(e);
    host_->RunUntilIdle();
  };
  // Dragged out to about 1.6 times the phone: the window snaps to twice its size.
  resize(512, 909);
  EXPECT_EQ(host_->Scale(), 2);
  EXPECT_EQ(host_->PixelSize().width, 640);
  EXPECT_EQ(host_->PixelSize().height, 1136);
  // The app keeps its points; the window shows its drawing at 2 x 2 pixels a point.
  auto drawn = window_->renderBitmap();
  int differing = 0;
  for (int y = 120; y < 160; ++y) {
    for (int x = 20; x < 150; ++x) {
      auto a = drawn->PixelAt(x, y);
      differing += !Alike(a, host_->ShownPixelAt(2 * x, 2 * y)) +
                   !Alike(a, host_->ShownPixelAt(2 * x + 1, 2 * y + 1));
    }
  }
  EXPECT_EQ(differing, 0);
  // A click lands on the view under it in points: Go at (85, 140) is at (170, 280) now.
  Click(170, 280);
  EXPECT_EQ(UIApplication::sharedApplication().visibleAlerts().size(), 1u);
  Key(SDLK_ESCAPE);

  // No room on this display (1280 x 1024) for three times: a pull to 3.2x stays at twice; below
  // the phone's size the window keeps it.
  resize(1024, 1818);
  EXPECT_EQ(host_->Scale(), 2);
  resize(200, 300);
  EXPECT_EQ(host_->Scale(), 1);
  EXPECT_EQ(host_->PixelSize().width, 320);
  EXPECT_EQ(host_->PixelSize().height, 568);
  // Only the height pulled out to 1.7x: the side that changed decides.
  resize(320, 966);
  EXPECT_EQ(host_->Scale(), 2);
}

TEST_F(DesktopHostTest, AnAnimationIsShownAFrameAPerRefreshOnTheRealClockUntilItEnds) {
  auto& loop = fdn::MainLoop::Main();
  loop.UseVirtualClock(false);
  auto square = std::make_shared<UIView>(CGRectMake(0, 300, 40, 40));
  square->setBackgroundColor(UIColor::redColor());
  Home()->view()->addSubview(square);
  host_->RunUntilIdle();
  const int before = host_->FramesShown();
  const double seconds = 0.6;
  bool ended = false;
  UIView::animateWithDuration(
      seconds,
      [&] {
        square->setCenter({220, 320});
      },
      [&](bool) {
        ended = true;
        loop.Quit();
      });
  loop.ScheduleAfter(10, [&] { loop.Quit(); });  // a bound, should the end never come
  host_->Run();
  ASSERT_TRUE(ended);
  // Frames along the way (at most 60 a second on this display, fewer where drawing one takes
  // longer: sanitizer builds), not one at each end, nor as fast as the loop can go.
  const int frames = host_->FramesShown() - before;
  EXPECT_GE(frames, 3);
  EXPECT_LE(frames, seconds * 60 * 1.5 + 3);
  host_->RunUntilIdle();
  EXPECT_EQ(ShownUnlikeDrawing(*window_, 0, 280, 320, 80), 0) << "it ends where the model is";
}

TEST_F(DesktopHostTest, ShownForACommandsTimeTheWindowPlaysTheAnimationsOfThatTimeAgain) {
  // A watched script's command moved the app's (virtual) clock by 0.4 s, over a slide.
  auto& loop = fdn::MainLoop::Main();
  auto square = std::make_shared<UIView>(CGRectMake(0, 300, 40, 40));
  square->setBackgroundColor(UIColor::redColor());
  Home()->view()->addSubview(square);
  const double seconds = 0.4;
  UIView::animateWithDuration(seconds, [&] { square->setCenter({220, 320}); });
  loop.RunFor(seconds);
  int before = host_->FramesShown();
  ASSERT_TRUE(host_->Show(seconds));
  const int frames = host_->FramesShown() - before;
  EXPECT_GE(frames, 3);
  EXPECT_LE(frames, seconds * 60 * 1.5 + 3);
  EXPECT_EQ(ShownUnlikeDrawing(*window_, 0, 280, 320, 80), 0) << "it ends where the model is";
  // A command during which nothing animated: one picture.
  loop.RunFor(0.1);
  before = host_->FramesShown();
  ASSERT_TRUE(host_->Show(0.1));
  EXPECT_EQ(host_->FramesShown() - before, 1);
}

// Counts the map's region changes.
class RegionCounter : public MKMapViewDelegate {
 public:
  int changes = 0;
  void regionDidChangeAnimated(MKMapView&, bool) override { ++changes; }
};

class DesktopMapTest : public DesktopHostTest {
 protected:
  void SetUp() override {
    DesktopHostTest::SetUp();
    host_.reset();
    window_ = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    map_ = std::make_shared<MKMapView>(CGRectMake(0, 70, 320, 498));
    window_->addSubview(map_);
    map_->setDelegate(counter_);
    map_->setRegion({{41.5, -93.6}, {2, 3}}, false);
    window_->makeKeyAndVisible();
    host_ = std::make_unique<ui::DesktopHost>(window_, 1);
    host_->RunUntilIdle();
    counter_->changes = 0;
  }
  void TearDown() override {
    map_.reset();
    DesktopHostTest::TearDown();
  }
  // Where the ground that was at a window point is shown now.
  CGPoint NowShownAt(CLLocationCoordinate2D ground) {
    return map_->convertCoordinateToPointToView(ground, nullptr);
  }

  std::shared_ptr<MKMapView> map_;
  std::shared_ptr<RegionCounter> counter_ = std::make_shared<RegionCounter>();
};

TEST_F(DesktopMapTest, ADragPansTheMapWithOneRegionChangeWhereItEnds) {
  // 3.5 degrees across: the graticule's step (1 degree) stays the same when a pan's round trip
  // through latitudes changes the width a little.
  map_->setRegion({{41.5, -93.6}, {2, 3.5}}, false);
  host_->RunUntilIdle();
  counter_->changes = 0;
  auto grabbed = map_->convertPointToCoordinateFromView({160, 300}, nullptr);
  // A patch of the map, and the same patch 60 points left and 50 up: where the drag takes it.
  const int x = 80, y = 220, w = 220, h = 200, dx = -60, dy = -50;
  auto before = Shown(x, y, w, h);
  Button(SDL_MOUSEBUTTONDOWN, 160, 300);
  Move(140, 280);
  Move(100, 250);
  host_->RunUntilIdle();
  // Mid-drag the map follows the pointer on screen, and nobody has been told yet.
  EXPECT_EQ(counter_->changes, 0);
  EXPECT_LT(UnlikeShown(before, x + dx, y + dy, w, h), w * h / 500);
  EXPECT_GT(UnlikeShown(before, x, y, w, h), w * h / 50) << "the patch moved away";
  Button(SDL_MOUSEBUTTONUP, 100, 250);
  host_->RunUntilIdle();
  EXPECT_EQ(counter_->changes, 1);
  // The ground under the pointer followed it.
  CGPoint shown = NowShownAt(grabbed);
  EXPECT_NEAR(shown.x, 100, 0.5);
  EXPECT_NEAR(shown.y, 250, 0.5);
  // A press that barely moves is a tap: the map stays.
  auto regionAfter = map_->region();
  Button(SDL_MOUSEBUTTONDOWN, 160, 300);
  Move(161, 301);
  Button(SDL_MOUSEBUTTONUP, 161, 301);
  host_->RunUntilIdle();
  EXPECT_EQ(map_->region(), regionAfter);
  EXPECT_EQ(counter_->changes, 1);
}

TEST_F(DesktopMapTest, CtrlWheelZoomsAboutThePointerAPlainWheelDoesNot) {
  auto regionBefore = map_->region();
  Wheel(80, 200, 1, false);
  EXPECT_EQ(map_->region(), regionBefore);
  EXPECT_EQ(counter_->changes, 0);

  auto ground = map_->convertPointToCoordinateFromView({80, 200}, nullptr);
  double widthBefore = map_->visibleMapRect().size.width;
  Wheel(80, 200, 2, true);  // in
  EXPECT_EQ(counter_->changes, 1);
  EXPECT_NEAR(map_->visibleMapRect().size.width / widthBefore, 0.64, 2e-3);
  CGPoint shown = NowShownAt(ground);
  EXPECT_NEAR(shown.x, 80, 0.5);
  EXPECT_NEAR(shown.y, 200, 0.5);
  Wheel(80, 200, -2, true);  // and out again
  EXPECT_NEAR(map_->visibleMapRect().size.width / widthBefore, 1, 2e-3);
}

TEST_F(DesktopMapTest, DragsAndZoomsKeepTheMapOnTheGlobe) {
  // Far past the north pole, across the date line, and out beyond the whole world.
  map_->setRegion({{80, 170}, {20, 60}}, false);
  host_->RunUntilIdle();
  Button(SDL_MOUSEBUTTONDOWN, 300, 100);
  Move(20, 560);
  Button(SDL_MOUSEBUTTONUP, 20, 560);
  host_->RunUntilIdle();
  EXPECT_TRUE(MKCoordinateRegionIsValid(map_->region()));
  EXPECT_LT(map_->region().center.latitude, MKMaxMercatorLatitude);
  EXPECT_EQ(counter_->changes, 2);
  Wheel(160, 300, -40, true);
  EXPECT_TRUE(MKCoordinateRegionIsValid(map_->region()));
  EXPECT_LE(map_->visibleMapRect().size.width, MKMapWorldSide * 1.000001);
  EXPECT_EQ(counter_->changes, 3);
}

// Rows "0" to "5", 30 points high, in two components; counts what the user picked.
class CountingPickerModel : public UIPickerViewModel {
 public:
  std::vector<std::pair<long, long>> picks;  // row, component
  long numberOfComponentsInPickerView(UIPickerView&) override { return 2; }
  long numberOfRowsInComponent(UIPickerView&, long) override { return 6; }
  std::string titleForRow(UIPickerView&, long row, long) override { return std::to_string(row); }
  double rowHeightForComponent(UIPickerView&, long) override { return 30; }
  void didSelectRow(UIPickerView&, long row, long component) override {
    picks.emplace_back(row, component);
  }
};

class DesktopPickerTest : public DesktopHostTest {
 protected:
  void SetUp() override {
    DesktopHostTest::SetUp();
    host_.reset();
    window_ = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    picker_ = std::make_shared<UIPickerView>(CGRectMake(0, 40, 320, 216));
    picker_->setModel(model_);
    picker_->setBackgroundColor(UIColor::whiteColor());
    picker_->selectRow(1, 1, false);
    window_->addSubview(picker_);
    datePicker_ = std::make_shared<UIDatePicker>(CGRectMake(0, 300, 320, 216));
    datePicker_->setDatePickerMode(UIDatePickerMode::Date);
    datePicker_->setDate(NSDate::dateWithTimeIntervalSinceReferenceDate(kStart), false);
    datePicker_->addTarget([this] { ++dateChanges_; }, UIControlEventValueChanged);
    window_->addSubview(datePicker_);
    window_->makeKeyAndVisible();
    host_ = std::make_unique<ui::DesktopHost>(window_, 1);
    host_->RunUntilIdle();
  }
  void TearDown() override {
    picker_.reset();
    datePicker_.reset();
    DesktopHostTest::TearDown();
  }
  // A drag straight up or down from (x, y) by `dy`, in steps, held before release.
  void DragHeld(int x, int y, int dy) {
    Button(SDL_MOUSEBUTTONDOWN, x, y);
    for (int step = 1; step <= 4; ++step) Move(x, y + dy * step / 4);
    host_->RunUntilIdle();
  }
  void Release(int x, int y) {
    Button(SDL_MOUSEBUTTONUP, x, y);
    host_->RunUntilIdle();
  }

  static constexpr double kStart = 800000000;  // 2026-05-09 06:13:20 UTC
  std::shared_ptr<CountingPickerModel> model_ = std::make_shared<CountingPickerModel>();
  std::shared_ptr<UIPickerView> picker_;
  std::shared_ptr<UIDatePicker> datePicker_;
  int dateChanges_ = 0;
};

TEST_F(DesktopPickerTest, ADragSpinsTheComponentUnderItByRowsAndTellsOnceAtTheEnd) {
  // Up three rows' height over the right component: rows below come to the middle, live, and
  // the window shows them while the button is still down; the model hears nothing yet.
  auto before = Shown(160, 40, 160, 216);
  DragHeld(240, 200, -90);
  EXPECT_EQ(picker_->selectedRowInComponent(1), 4);
  EXPECT_EQ(picker_->selectedRowInComponent(0), 0);
  EXPECT_TRUE(model_->picks.empty());
  EXPECT_GT(ChangedPixels(before, 160, 40, 160, 216), 100);
  EXPECT_EQ(ShownUnlikeDrawing(*window_, 0, 40, 320, 216), 0);
  Release(240, 110);
  EXPECT_EQ(model_->picks, (std::vector<std::pair<long, long>>{{4, 1}}));

  // Far down over the left component: clamped at the first row, which it is already on, so
  // nothing changed and nothing is told; then far up: clamped at the last row.
  DragHeld(60, 60, 180);
  Release(60, 240);
  EXPECT_EQ(picker_->selectedRowInComponent(0), 0);
  EXPECT_EQ(model_->picks.size(), 1u);
  DragHeld(60, 250, -200);
  Release(60, 50);
  EXPECT_EQ(picker_->selectedRowInComponent(0), 5);
  EXPECT_EQ(model_->picks.back(), (std::pair<long, long>{5, 0}));
  EXPECT_EQ(model_->picks.size(), 2u);

  // A short wobble is a tap (on the row under it), not a spin of the rows.
  Button(SDL_MOUSEBUTTONDOWN, 240, 148);
  Move(240, 150);
  Release(240, 150);
  EXPECT_EQ(picker_->selectedRowInComponent(1), 4);
}

TEST_F(DesktopPickerTest, TheWheelTurnsTheWheelUnderThePointerARowANotch) {
  Wheel(240, 150, -2, false);  // towards the person: the right component, two rows on
  EXPECT_EQ(picker_->selectedRowInComponent(1), 3);
  EXPECT_EQ(picker_->selectedRowInComponent(0), 0);
  EXPECT_EQ(model_->picks, (std::vector<std::pair<long, long>>{{3, 1}}));
  Wheel(160, 400, 1, false);  // away over the date picker: a day back
  EXPECT_EQ(datePicker_->date().timeIntervalSinceReferenceDate(), kStart - 86400);
  EXPECT_EQ(dateChanges_, 1);
  EXPECT_EQ(ShownUnlikeDrawing(*window_, 0, 40, 320, 476), 0);
}

TEST_F(DesktopPickerTest, ADragSpinsTheDatePickerByDays) {
  auto before = Shown(0, 300, 320, 216);
  DragHeld(160, 450, -64);  // two rows up: two days later
  EXPECT_EQ(datePicker_->date().timeIntervalSinceReferenceDate(), kStart + 2 * 86400);
  EXPECT_EQ(dateChanges_, 0);
  EXPECT_GT(ChangedPixels(before, 0, 300, 320, 216), 20);
  Release(160, 386);
  EXPECT_EQ(dateChanges_, 1);
  // Down and back to where it started: no change to tell.
  DragHeld(160, 400, 96);
  EXPECT_EQ(datePicker_->date().timeIntervalSinceReferenceDate(), kStart - 86400);
  Move(160, 400);
  Release(160, 400);
  EXPECT_EQ(datePicker_->date().timeIntervalSinceReferenceDate(), kStart + 2 * 86400);
  EXPECT_EQ(dateChanges_, 1);
}

// A script watched in the window. Its extra commands look at the window as the script runs.
class DesktopScriptTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // `shown`: the desktop window shows what the app's window draws now.
    ui::RegisterScriptCommand("shown", true, [](const std::vector<std::string>&) {
      SDL_Window* shown = nullptr;
      for (Uint32 id = 1; id < 1000 && !shown; ++id) shown = SDL_GetWindowFromID(id);
      if (!shown) throw ui::ScriptError("no desktop window");
      SDL_Surface* surface = SDL_GetWindowSurface(shown);
      auto drawn = UIApplication::sharedApplication().keyWindow()->renderBitmap();
      int differing = 0;
      SDL_LockSurface(surface);
      for (int y = 0; y < drawn->Height(); y += 4) {
        for (int x = 0; x < drawn->Width(); x += 4) {
          Uint32 pixel = 0;
          std::memcpy(&pixel,
                      static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                          x * surface->format->BytesPerPixel,
                      surface->format->BytesPerPixel);
          Uint8 r, g, b;
          SDL_GetRGB(pixel, surface->format, &r, &g, &b);
          auto a = drawn->PixelAt(x, y);
          differing += std::abs(a.red - r / 255.0) + std::abs(a.green - g / 255.0) +
                           std::abs(a.blue - b / 255.0) >
                       0.05;
        }
      }
      SDL_UnlockSurface(surface);
      if (differing > 0) throw ui::ScriptError(std::to_string(differing) + " pixels differ");
    });
    // `close`: the person closes the window.
    ui::RegisterScriptCommand("close", true, [](const std::vector<std::string>&) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    });
  }
  int Watch(const std::string& script) {
    out_.str("");
    err_.str("");
    return ui::RunScriptTextInWindow(script, "watched", TestAppMain, out_, err_);
  }
  std::ostringstream out_, err_;
};

TEST_F(DesktopScriptTest, TheWindowShowsTheAppAfterEachCommand) {
  EXPECT_EQ(Watch("screen 320 568\nstart\nshown\ntype NameField Ada\nreturn NameField\n"
                  "expect Hello, Ada\nshown\n"),
            0)
      << err_.str();
}

TEST_F(DesktopScriptTest, ClosingTheWindowStopsTheScript) {
  EXPECT_EQ(Watch("start\nshown\nclose\nexpect never reached\n"), 1);
  EXPECT_EQ(err_.str(), "watched:3: close\n  the window was closed\n");
}

// The app binary in a window on the suite's display, left as a person leaves it.
class LeavingTheAppTest : public ::testing::Test {
 protected:
  // Starts the app (`exe`), waits for its window, runs `xdotool ARGS` on it, and returns the
  // app's exit status (124 when it had not ended within a minute); its output lands in
  // `output_`, the milliseconds from xdotool's return to the app's end in `leaving_`.
  int LeaveWith(const std::string& xdotoolArgs, const std::string& exe = FIELDAPP_EXE) {
    // The app's folders too are the test's own: in the user's, runs side by side would share
    // (and lock) one location store.
    ScratchFolder scratch("fieldapp-leave");
    const std::string log = (scratch / "output").string();
    const std::string took = (scratch / "took").string();
    const std::string command =
        "cd '" + scratch.Path().string() + "' && { XDG_DATA_HOME='" + (scratch / "data").string() +
        "' timeout 60 " + exe + " >'" + log +
        "' 2>&1 & app=$!; win=$(timeout 20 xdotool search --sync --onlyvisible --name '^fieldapp$' "
        "| head -n 1); [ -n \"$win\" ] && xdotool " +
        xdotoolArgs + "; asked=$(date +%s%N); wait $app; status=$?; echo $(( ($(date +%s%N) - " +
        "asked) / 1000000 )) >'" + took + "'; exit $status; }";
    const int status = std::system(("bash -c '" + Escape(command) + "'").c_str());
    output_ = ReadTestFile(log);
    const std::string leaving = ReadTestFile(took);
    leaving_ = leaving.empty() ? std::numeric_limits<long>::max() : std::stol(leaving);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
  }
  std::string output_;
  long leaving_ = 0;
};

TEST_F(LeavingTheAppTest, CtrlQEndsTheAppWithStatus0) {
  EXPECT_EQ(LeaveWith("windowfocus --sync $win key ctrl+q"), 0) << output_;
}

// A background job of half a minute that heeds nothing (a heavy reply decode, a picture): Ctrl+Q
// or the close button ends the app within a short bound all the same, not when the job ends.
TEST_F(LeavingTheAppTest, QuittingDoesNotWaitForBackgroundWork) {
  for (const char* leave : {"windowfocus --sync $win key ctrl+q", "windowclose $win"}) {
    SCOPED_TRACE(leave);
    EXPECT_EQ(LeaveWith(leave, FIELDAPP_SLOW_JOB_EXE), 0) << output_;
    EXPECT_LT(leaving_, 1000) << "ms from the quit to the app's end";
  }
}

TEST_F(LeavingTheAppTest, AWindowDestroyedFromOutsideEndsTheAppWithoutXlibsMessage) {
  EXPECT_EQ(LeaveWith("windowclose $win"), 0) << output_;
  EXPECT_EQ(output_.find("X Error"), std::string::npos) << output_;
}

TEST_F(LeavingTheAppTest, ALostDisplayEndsTheAppWithOneLine) {
  EXPECT_EQ(LeaveWith("windowkill $win"), 1) << output_;
  EXPECT_NE(output_.find("fieldapp: the connection to the display was lost\n"), std::string::npos)
      << output_;
  EXPECT_EQ(output_.find("XIO"), std::string::npos) << output_;
}

TEST(DesktopNoDisplayTest, FieldappSaysHowToRunHeadlessAndExitsWith2) {
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                        std::string(FIELDAPP_EXE) + " </dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 2) << output;
  EXPECT_NE(output.find("cannot open a window"), std::string::npos) << output;
  EXPECT_NE(output.find("fieldapp --headless"), std::string::npos) << output;
}

}  // namespace
