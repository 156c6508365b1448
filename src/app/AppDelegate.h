#pragma once

#include "ui/UIApplication.h"

// The application delegate. The window comes from the platform's storyboard start-up; the
// life-cycle calls change nothing, since the app keeps no state across runs but the location
// database, which it rebuilds at every start.
class AppDelegate : public UIApplicationDelegate {
 public:
  static constexpr const char* ClassName = "AppDelegate";

  AppDelegate() = default;

  void applicationWillResignActive(UIApplication& /*application*/) override {}
  void applicationDidEnterBackground(UIApplication& /*application*/) override {}
  void applicationWillEnterForeground(UIApplication& /*application*/) override {}
  void applicationWillTerminate(UIApplication& /*application*/) override {}
};
