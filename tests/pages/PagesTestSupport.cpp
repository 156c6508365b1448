/*
 * Connects the screens under test to the pages double through environment variables that hold the
 * page address formats. One double and one private data folder serve the whole suite, while a new
 * shell is made for each test. Because the environment and the double outlive a test, set-up puts
 * both back to normal, and tear-down lets the main loop run dry before the shell goes.
 */
#include "PagesTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/Folders.h"
#include "foundation/MainLoop.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "graphics/HtmlDocument.h"
#include "pages/BidsController.h"
#include "pages/MarketController.h"
#include "settings/Settings.h"
#include "shell/LoadingOverlay.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UIWebView.h"

std::unique_ptr<PagesDouble> PagesTest::pages_;
std::string PagesTest::folder_;

void PagesTest::SetUpTestSuite() {
  char folder[] = "/tmp/fieldapp-pages-XXXXXX";
  // mkdtemp writes the name it chose over the X's, so the template has to be a writable array and
  // not a string literal.
  ASSERT_NE(mkdtemp(folder), nullptr);
  folder_ = folder;
  // The shell's location store lives in the app's folders: keep them private to this run.
  setenv("XDG_DATA_HOME", folder, 1);
  fdn::Folders::EnsureStandard();
  pages_ = std::make_unique<PagesDouble>();
  fdn::MainLoop::Main();
}

void PagesTest::TearDownTestSuite() {
  pages_.reset();
  std::filesystem::remove_all(folder_);
}

void PagesTest::SetUp() {
  PlatformTest::SetUp();
  // A test that called PagesDown leaves the addresses at a dead port, so they are restored before
  // the request log is emptied for the new test.
  PagesUp();
  Pages().ClearRequests();

  shell = std::make_shared<SplitViewController>();
  shell->loadView();
}

void PagesTest::TearDown() {
  // Work still queued on the main loop finishes while the shell it may touch is alive.
  Settle();
  shell.reset();
  PlatformTest::TearDown();
}

void PagesTest::Settle() {
  fdn::MainLoop::Main().RunUntilIdle();
}

std::shared_ptr<BidsController> PagesTest::MakeBids() {
  auto bids = std::make_shared<BidsController>();
  bids->loadView();
  bids->LocationButton = std::make_shared<UIButton>();
  bids->MainView = std::make_shared<UIView>();
  bids->PhoneNumButton = std::make_shared<UIButton>();
  bids->PhoneText = std::make_shared<UILabel>();
  bids->WebView = std::make_shared<UIWebView>(bids->view()->bounds());
  bids->view()->addSubview(bids->WebView);
  // Initialize comes last, when the outlets are in place and the web view is in the tree.
  bids->Initialize(shell.get());
  return bids;
}

std::shared_ptr<MarketController> PagesTest::MakeMarket() {
  auto market = std::make_shared<MarketController>();
  market->loadView();
  market->MainView = std::make_shared<UIView>();
  market->WebView = std::make_shared<UIWebView>(market->view()->bounds());
  market->view()->addSubview(market->WebView);
  market->Initialize(shell.get());
  return market;
}

bool PagesTest::OverlayShown() const {
  for (const auto& view : shell->view()->subviews()) {
    // An overlay may stay a subview while it fades, so one whose alpha is already 0 counts as
    // gone.
    if (std::dynamic_pointer_cast<LoadingOverlay>(view) && view->alpha() > 0) return true;
  }
  return false;
}

void PagesTest::PagesDown() {
  const std::string base = "http://127.0.0.1:" + std::to_string(fdn::UnusedLoopbackPort());
  // The placeholders are positional: {3} is the location and {2} below is the page width, as in
  // the full formats with site and layout before them.
  setenv(Settings::kBidsPageAddressFormatVariable, (base + "/bids?location={3}").c_str(), 1);
  setenv(Settings::kMarketsPageAddressFormatVariable, (base + "/markets?width={2}").c_str(), 1);
}

void PagesTest::PagesUp() {
  setenv(Settings::kBidsPageAddressFormatVariable, Pages().BidsAddressFormat().c_str(), 1);
  setenv(Settings::kMarketsPageAddressFormatVariable, Pages().MarketsAddressFormat().c_str(), 1);
  Pages().SetFailure(PagesDouble::Failure::None);
  Pages().SetDelay(0);
}

CGRect LaidOutWord(const UIWebView& web, const std::string& word) {
  if (!web.htmlDocument()) {
    ADD_FAILURE() << "the web view shows no HTML page";
    return CGRectZero;
  }
  for (const auto& run : web.htmlDocument()->TextRuns())
    if (run.text == word) return run.frame;
  ADD_FAILURE() << "the page laid out no \"" << word << "\"";
  return CGRectZero;
}

double RightmostWordEdge(const UIWebView& web) {
  // Stays 0 for a view without an HTML page or without words and does not fail the test, so a
  // check of an upper bound alone would pass on an empty page.
  double right = 0;
  if (web.htmlDocument())
    for (const auto& run : web.htmlDocument()->TextRuns())
      right = std::max(right, run.frame.MaxX());
  return right;
}
