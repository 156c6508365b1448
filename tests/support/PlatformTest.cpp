/*
 * Clears the platform's shared objects one after another and keeps no state of its own, so it can
 * be called before and after a test alike.
 */
#include "PlatformTest.h"

#include <optional>

#include "foundation/MainLoop.h"
#include "graphics/TextRenderer.h"
#include "location/CLLocationManager.h"
#include "system/Culture.h"
#include "system/DateTime.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UIScreen.h"
#include "ui/UIView.h"

void ResetPlatform() {
  UIApplication::sharedApplication().resetForTesting();
  auto& loop = fdn::MainLoop::Main();
  loop.ResetForTesting();
  loop.UseVirtualClock(true);
  UIScreen::mainScreen().resetBounds();
  UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::Phone);
  UIView::resetAnimationsForTesting();
  loc::DevicePosition::Shared().ResetForTesting();
  sys::Culture::SetCurrent("en_US");
  // An empty optional means that no time is fixed.
  sys::Clock::SetFixedNow(std::nullopt);
  gfx::ClearLineHeightsForTesting();
}
