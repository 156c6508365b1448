/*
 * Sets up what UI tests share: the fixture bundle and test scene before a test body runs, a
 * screen-sized key window, and a colour check for rendered pixels.
 */
#pragma once

#include "PlatformTest.h"
#include "TestScene.h"

#include "ui/NSBundle.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UIScreen.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

#include "foundation/MainLoop.h"
#include "system/DateTime.h"

#include <gtest/gtest.h>

// Every UI test starts from a clean application on a virtual clock with the fixture bundle.
class UiTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    NSBundle::setMainBundlePath(TestBundlePath());
    RegisterTestScene();
  }

  static std::shared_ptr<UIWindow> ShowWindow(const std::shared_ptr<UIViewController>& root) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    return window;
  }
};

inline bool IsRed(const CGColor& c) {
  return c.red > 0.95 && c.green < 0.05 && c.blue < 0.05 && c.alpha > 0.95;
}
