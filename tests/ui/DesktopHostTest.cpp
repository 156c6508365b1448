// The desktop window as a person uses it, on an X server of the test's own (Xvfb): events are
// pushed into SDL's queue as the window system would deliver them, and each step waits for the
// host's idle signal (RunUntilIdle returning), never for a fixed time.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "UiTestSupport.h"
#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "ui/DesktopHost.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace {

// Starts Xvfb on a display number it picks itself and points DISPLAY at it for the suite.
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      dup2(fds[1], 3);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number once it accepts clients; EOF means it did not start.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start (install it: scripts/install-deps)";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

class DesktopHostTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    UIApplication::sharedApplication().setRunsMainLoop(false);
    ASSERT_EQ(TestAppMain(), 0);
    window_ = UIApplication::sharedApplication().keyWindow();
    host_ = std::make_unique<ui::DesktopHost>(window_, 1);
    host_->RunUntilIdle();
  }
  void TearDown() override {
    host_.reset();
    UiTest::TearDown();
  }

  std::shared_ptr<TestHomeController> Home() {
    return std::dynamic_pointer_cast<TestHomeController>(window_->rootViewController());
  }
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void Button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  void Move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  void Click(int x, int y) {
    Button(SDL_MOUSEBUTTONDOWN, x, y);
    Button(SDL_MOUSEBUTTONUP, x, y);
    host_->RunUntilIdle();
  }
  void Type(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    Push(e);
    host_->RunUntilIdle();
  }
  void Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    Push(e);
    host_->RunUntilIdle();
  }
  // How many pixels of a window rectangle the window shows differently from `before`.
  int ChangedPixels(const std::vector<CGColor>& before, int x, int y, int w, int h) {
    int changed = 0;
    for (int i = 0; i < w * h; ++i)
      changed += !(host_->ShownPixelAt(x + i % w, y + i / w) == before[i]);
    return changed;
  }
  std::vector<CGColor> Shown(int x, int y, int w, int h) {
    std::vector<CGColor> pixels;
    for (int i = 0; i < w * h; ++i) pixels.push_back(host_->ShownPixelAt(x + i % w, y + i / w));
    return pixels;
  }

  std::shared_ptr<UIWindow> window_;
  std::unique_ptr<ui::DesktopHost> host_;
};

TEST_F(DesktopHostTest, OpensAtTheWindowSizeShowingItsDrawing) {
  EXPECT_EQ(host_->PixelSize().width, 320);
  EXPECT_EQ(host_->PixelSize().height, 568);
  // What the window shows is the key window's own drawing: the Go button's title pixels too.
  auto drawn = window_->renderBitmap();
  int differing = 0;
  for (int y = 120; y < 160; ++y) {
    for (int x = 20; x < 150; ++x) {
      auto a = drawn->PixelAt(x, y), b = host_->ShownPixelAt(x, y);
      differing +=
          std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.05;
    }
  }
  EXPECT_EQ(differing, 0);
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

TEST_F(DesktopHostTest, DragScrollsTheTableAndAShortPressIsATap) {
  auto list = Home()->List;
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
