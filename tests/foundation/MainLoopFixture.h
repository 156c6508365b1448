#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "foundation/MainLoop.h"
#include "system/Task.h"

// Every test starts with an empty main loop on a virtual clock at 0, bound to the test thread,
// and ends once the pool's work has drained.
class MainLoopFixture : public testing::Test {
 protected:
  void SetUp() override {
    loop().BindToCurrentThread();
    loop().UseVirtualClock(true);
    loop().ResetForTesting();
  }
  void TearDown() override {
    sys::ThreadPool::Instance().WaitIdleFor(std::chrono::seconds(10));
    loop().ResetForTesting();
  }
  static fdn::MainLoop& loop() { return fdn::MainLoop::Main(); }
};
