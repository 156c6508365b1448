#pragma once

#include <gtest/gtest.h>

#include "PlatformTest.h"

#include <memory>
#include <string>

#include "PagesDouble.h"
#include "graphics/CGGeometry.h"

class BidsController;
class MarketController;
class SplitViewController;
class UIWebView;

// Where the web view's page laid out a word (the first run with exactly this text), in the
// page's coordinates; fails the test and answers an empty rectangle when it laid out none.
CGRect LaidOutWord(const UIWebView& web, const std::string& word);
// The right edge of the page's rightmost word.
double RightmostWordEdge(const UIWebView& web);

// The bids and markets screens on a bare shell (its view loaded, no storyboard), against the
// pages double on an ephemeral port. The main loop runs a virtual clock; Settle runs it until
// every download and fade has ended.
class PagesTest : public PlatformTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static void Settle();
  // Screens with their outlets made here, initialized with the shell, as the shell makes them.
  std::shared_ptr<BidsController> MakeBids();
  std::shared_ptr<MarketController> MakeMarket();
  // Whether a loading overlay is in the shell's view and not fading out.
  bool OverlayShown() const;
  // Points the page addresses at a port where nothing listens; PagesUp points them back at the
  // double and has it answer normally.
  static void PagesDown();
  static void PagesUp();

  static PagesDouble& Pages() { return *pages_; }

  std::shared_ptr<SplitViewController> shell;

 private:
  static std::unique_ptr<PagesDouble> pages_;
  static std::string folder_;
};
