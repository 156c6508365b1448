#pragma once

#include <gtest/gtest.h>

// Puts the platform's process-wide state back to how a run starts: an empty main loop on the
// virtual clock, no windows or alerts, the default screen bounds on a phone, no recorded
// animations, no device position and no location managers kept, the en_US culture, the
// real clock's date and measured text heights.
void ResetPlatform();

// Base of the fixtures that drive the platform: the platform is reset before and after each
// test. A fixture that holds views or screens lets them go before calling TearDown here.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
  void TearDown() override { ResetPlatform(); }
};
