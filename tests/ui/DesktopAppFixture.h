#pragma once

// The real app in the desktop window (under the suite's Xvfb) at 1x, its bids page served by a
// pages double of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "AppFixture.h"
#include "DesktopTestSupport.h"
#include "PagesDouble.h"
#include "foundation/MainLoop.h"
#include "settings/Settings.h"
#include "system/Task.h"

class DesktopAppFixture : public DesktopFixture<AppTest> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ::setenv(Settings::kBidsPageAddressFormatVariable, pages_.BidsAddressFormat().c_str(), 1);
    Launch();
    host_ = std::make_unique<ui::DesktopHost>(Window(), 1);
    host_->RunUntilIdle();
  }
  void TearDown() override {
    ::unsetenv(Settings::kBidsPageAddressFormatVariable);
    DesktopFixture<AppTest>::TearDown();
  }
  // Waits for the page fetches under way (on the pool, to a double on loopback).
  void Settle() {
    ASSERT_TRUE(fdn::MainLoop::Main().RunUntil(
        [] { return sys::ThreadPool::Instance().Pending() == 0; }, 30));
    host_->RunUntilIdle();
  }

  PagesDouble pages_;
};
