/*
 * Runs the application inside the test process and gives tests access to its window, its shell and
 * its navigation stack. SetUp points the data folder at a scratch directory, and Launch then sets
 * bundle, screen and idiom before entering the application's main function. From there a test
 * moves time on through RunUntilIdle and RunFor. Device and application objects are shared by the
 * whole process, so settings made here outlast the fixture object.
 */
#include "AppFixture.h"

#include <cstdlib>
#include <random>
#include <utility>

#include "app/Application.h"
#include "app/Screens.h"
#include "foundation/Folders.h"
#include "foundation/MainLoop.h"
#include "location/CLLocationManager.h"
#include "shell/SplitViewController.h"
#include "ui/NSBundle.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

void AppTest::SetUp() {
  Scratch = std::filesystem::temp_directory_path() /
            ("fieldapp-shell-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(Scratch);
  ::setenv("XDG_DATA_HOME", (Scratch / "data").c_str(), 1);
  // The scratch folder and XDG_DATA_HOME are in place before the base class sets up.
  PlatformTest::SetUp();
}

void AppTest::TearDown() {
  // The exchange clears the flag as it reads it, so only a test that changed the version resets
  // it, and to 7.0 whatever it was before.
  if (std::exchange(versionChanged_, false)) UIDevice::currentDevice().setSystemVersion("7.0");
  PlatformTest::TearDown();
  std::error_code ignored;
  // With an error code, a failed removal is dropped instead of throwing out of TearDown.
  std::filesystem::remove_all(Scratch, ignored);
}

// A failed ASSERT here returns from Launch only; the calling test goes on unless it checks for
// fatal failures.
void AppTest::Launch(double width, double height, UIUserInterfaceIdiom idiom) {
  NSBundle::setMainBundlePath(BundlePath);
  UIScreen::mainScreen().setBounds(CGRectMake(0, 0, width, height));
  UIDevice::currentDevice().setUserInterfaceIdiom(idiom);
  UIApplication::sharedApplication().setRunsMainLoop(false);
  char name[] = "fieldapp";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(Application::Main(1, argv), 0);
  RunUntilIdle();
  ASSERT_NE(Window(), nullptr);
}

void AppTest::UseDeviceWithoutPosition() {
  UIDevice::currentDevice().setSystemVersion("8.0");
  versionChanged_ = true;
  auto& device = loc::DevicePosition::Shared();
  device.ResetForTesting();
  device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
  device.setFix(std::nullopt);
}

void AppTest::RunUntilIdle() {
  fdn::MainLoop::Main().RunUntilIdle();
}
void AppTest::RunFor(double seconds) {
  fdn::MainLoop::Main().RunFor(seconds);
}

std::shared_ptr<UIWindow> AppTest::Window() const {
  return UIApplication::sharedApplication().keyWindow();
}

// Throws instead of asserting, because a function that returns a reference cannot use ASSERT
// macros. The reference does not keep the controller alive.
SplitViewController& AppTest::Shell() const {
  auto window = Window();
  if (!window) throw std::runtime_error("the app shows no window");
  auto shell = std::dynamic_pointer_cast<SplitViewController>(window->rootViewController());
  if (!shell) throw std::runtime_error("the key window's root is not the shell");
  return *shell;
}

std::vector<std::string> AppTest::Stack() const {
  std::vector<std::string> names;
  for (const auto& c : Shell().Navigation->viewControllers()) names.push_back(c->className());
  return names;
}

std::string ScreenClassName(size_t index) {
  return ScreenTable().at(index).ClassName;
}
