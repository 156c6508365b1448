#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PlatformTest.h"
#include "ui/UIKitTypes.h"

class SplitViewController;
class UIWindow;

// Starts the real app in this process, headless, on a virtual clock, with the built bundle (or
// another) and a scratch data folder; the shell is then at hand. One app per test.
class AppTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Launches the app on a screen of this size and idiom and runs until idle.
  void Launch(double width = 320, double height = 568,
              UIUserInterfaceIdiom idiom = UIUserInterfaceIdiom::Phone);
  void RunUntilIdle();
  void RunFor(double seconds);
  // Before Launch: an iOS 8 device allowed to locate that has no position, as every desktop
  // (the fallback point stands in); TearDown puts the system version back.
  void UseDeviceWithoutPosition();

  SplitViewController& Shell() const;
  std::shared_ptr<UIWindow> Window() const;
  // The class names on the navigation stack, bottom first.
  std::vector<std::string> Stack() const;

  std::filesystem::path Scratch;  // removed after the test
  std::string BundlePath = FIELDAPP_TEST_BUNDLE;

 private:
  bool versionChanged_ = false;
};

// The class name the navigation stack shows for the screen.
std::string ScreenClassName(size_t index);
