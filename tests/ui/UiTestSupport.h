#pragma once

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
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& loop = fdn::MainLoop::Main();
    loop.ResetForTesting();
    loop.UseVirtualClock(true);
    UIApplication::sharedApplication().resetForTesting();
    UIScreen::mainScreen().resetBounds();
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::Phone);
    UIView::clearRecordedAnimations();
    NSBundle::setMainBundlePath(TestBundlePath());
    RegisterTestScene();
  }

  void TearDown() override {
    UIApplication::sharedApplication().resetForTesting();
    fdn::MainLoop::Main().ResetForTesting();
    sys::Clock::SetFixedNow(std::nullopt);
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
