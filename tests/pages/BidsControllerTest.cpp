/*
 * Works the bids screen through its buttons, picker and scroll offset, then checks the requests
 * the pages double logged and the text the web view shows. The fixture makes a new controller for
 * each test. An appearance, a closed picker or a long pull starts a download behind the overlay,
 * and Settle() lets it finish. Expectations placed before Settle() look at the state while the
 * page is still on its way, so moving them changes what is tested. Tests that call
 * DownloadBidsPage() directly read the result at once, with no Settle().
 */
#include <thread>

#include "PagesTestSupport.h"
#include "foundation/MainLoop.h"
#include "graphics/HtmlDocument.h"
#include "pages/BidsController.h"
#include "pages/WebPage.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIPickerView.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UIWebView.h"

namespace {

using Requests = std::vector<std::string>;

// The double logs a request as plain text with the location unescaped, so "North Fork" is expected
// as "/bids location=North Fork".
std::string BidsRequest(const std::string& location) {
  return "/bids location=" + location;
}

// Searches the whole panel with an explicit stack, so the picker is found however deep it is
// nested. The last subview pushed is looked at first, and null comes back when the panel holds no
// picker.
std::shared_ptr<UIPickerView> PickerOf(BidsController& bids) {
  std::vector<std::shared_ptr<UIView>> pending{bids.PickerPanel->view()};
  while (!pending.empty()) {
    auto view = pending.back();
    pending.pop_back();
    if (auto picker = std::dynamic_pointer_cast<UIPickerView>(view)) return picker;
    pending.insert(pending.end(), view->subviews().begin(), view->subviews().end());
  }
  return nullptr;
}

// Looks only at the children of the panel's first subview, and tells the button by its caption.
// The panel must have at least one subview, because front() on an empty list is undefined.
std::shared_ptr<UIButton> DoneButtonOf(BidsController& bids) {
  for (const auto& view : bids.PickerPanel->view()->subviews().front()->subviews()) {
    auto button = std::dynamic_pointer_cast<UIButton>(view);
    if (button && button->currentTitle() == std::string(BidsController::DoneCaption)) return button;
  }
  return nullptr;
}

// Sends the action to the button itself, with no hit test, so a tap works even while the overlay
// is up. A null button fails the test but ends only this helper; the calling test runs on.
void Tap(const std::shared_ptr<UIButton>& button) {
  ASSERT_NE(button, nullptr);
  button->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

class BidsControllerTest : public PagesTest {
 protected:
  void SetUp() override {
    // The base class prepares its surroundings first, and the controller is then made inside them.
    PagesTest::SetUp();
    bids = MakeBids();
  }
  CGPoint PanelCenter() const { return bids->PickerPanel->view()->center(); }
  // Sets the offset directly, with no finger down. A negative y is the page pulled down past its
  // top.
  void Pull(double y) { bids->WebView->scrollView()->setContentOffset(CGPoint{0, y}); }

  std::shared_ptr<BidsController> bids;
};

TEST_F(BidsControllerTest, PickerPanelWaitsJustBelowTheScreenUntilShown) {
  const double height = bids->view()->frame().Height();
  auto panel = bids->PickerPanel->view();
  EXPECT_EQ(panel->superview(), bids->view());
  // The last subview is drawn over its siblings, so the panel covers the page when it slides up.
  EXPECT_EQ(bids->view()->subviews().back(), panel);
  EXPECT_FALSE(bids->PickerShown);
  // Hidden, its top is at the screen's bottom; shown, its bottom is (both up to the
  // single-precision factors of the layout).
  EXPECT_NEAR(panel->frame().Y(), height, 1e-3);
  // The stored point is a centre, so half the panel's height is added to reach its bottom edge: a
  // 200-high panel centred at 360 would end at 460.
  EXPECT_NEAR(bids->PickerShownCenter.y + panel->frame().Height() / 2, height, 1e-3);
  EXPECT_DOUBLE_EQ(panel->frame().Width(), UIScreen::mainScreen().bounds().Width());

  auto picker = PickerOf(*bids);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->numberOfRowsInComponent(0), 30);
  EXPECT_EQ(bids->SelectedLocation(), bids->LocationNames->at(6));
  ASSERT_NE(DoneButtonOf(*bids), nullptr);
}

// Each opening is expected to put the wheel on the selected location, not where it was last left:
// row 6 before any pick, then row 9 after the pick, although the hidden wheel was moved to row 0.
TEST_F(BidsControllerTest, ThePickerOpensOnTheLocationShown) {
  auto picker = PickerOf(*bids);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->selectedRowInComponent(0), 6);  // Sioux Crossing, the first page's
  bids->viewWillAppear(true);
  Settle();
  Tap(bids->LocationButton);
  EXPECT_EQ(picker->selectedRowInComponent(0), 6);

  // A pick, closed with Done, is the page shown and where the picker opens next.
  ASSERT_TRUE(picker->pickRow(9));
  Tap(DoneButtonOf(*bids));
  Settle();
  ASSERT_NE(bids->WebView->shownText().find("Cash bids: Stony Point"), std::string::npos);
  picker->selectRow(0, 0, false);  // spun elsewhere while hidden, nothing picked
  Tap(bids->LocationButton);
  EXPECT_EQ(picker->selectedRowInComponent(0), 9);
}

TEST_F(BidsControllerTest, AppearingFetchesTheSelectedLocationBehindTheOverlay) {
  Tap(bids->LocationButton);  // the picker is open when the screen is shown again
  ASSERT_TRUE(bids->PickerShown);

  bids->viewWillAppear(true);
  // Checked before Settle(): the overlay must be up and the open panel back at its hidden place as
  // soon as viewWillAppear() returns, not when the page arrives.
  EXPECT_TRUE(OverlayShown());
  EXPECT_FALSE(bids->PickerShown);
  EXPECT_EQ(PanelCenter(), bids->PickerHiddenCenter);
  Settle();

  EXPECT_FALSE(OverlayShown());
  // Comparing the whole list also proves that closing the open picker this way adds no second
  // request.
  EXPECT_EQ(Pages().Requests(), Requests{BidsRequest("Sioux Crossing")});
  EXPECT_EQ(bids->WebView->loadCount(), 1);
  EXPECT_NE(bids->WebView->shownText().find("Cash bids: Sioux Crossing"), std::string::npos);
  // The page opens at its top, where it stays: no blank band above it for a touch to remove.
  EXPECT_EQ(bids->WebView->scrollView()->contentOffset().y, 0);
  // The insets run top, left, bottom, right, so only the bottom has 50 points of room; the zero
  // top inset goes with the resting offset of 0.
  EXPECT_EQ(bids->WebView->scrollView()->contentInset(), UIEdgeInsetsMake(0, 0, 50, 0));
  EXPECT_TRUE(bids->RefreshArmed);
}

TEST_F(BidsControllerTest, ShownPageIsAReadableTableAtTheWidthItAsksFor) {
  bids->viewWillAppear(true);
  Settle();
  const auto& web = *bids->WebView;
  ASSERT_NE(web.htmlDocument(), nullptr);
  // The inserted width is honoured (the five columns then need more and are shrunk to fit), and
  // every word is inside the view.
  EXPECT_GE(web.htmlDocument()->LayoutWidth(), 290);
  EXPECT_LE(RightmostWordEdge(web), web.bounds().size.width);
  // Each row's cells lie side by side, right of its first cell; the rows one under another.
  const CGRect corn = LaidOutWord(web, "Corn"), wheat = LaidOutWord(web, "Wheat");
  const CGRect cornSpot = LaidOutWord(web, "4.52"), heading = LaidOutWord(web, "Commodity");
  EXPECT_GT(cornSpot.X(), corn.MaxX());
  // Equal tops show that the price is in the same row as its commodity, not wrapped below it.
  EXPECT_DOUBLE_EQ(cornSpot.Y(), corn.Y());
  EXPECT_GE(corn.Y(), heading.MaxY());
  EXPECT_GT(wheat.Y(), corn.MaxY());
  EXPECT_EQ(bids->WebView->scrollView()->contentSize().height, web.contentHeight());
}

TEST_F(BidsControllerTest, LocationButtonOnlyOpensThePickerWhenItIsHidden) {
  Tap(bids->LocationButton);
  EXPECT_TRUE(bids->PickerShown);
  EXPECT_EQ(PanelCenter(), bids->PickerShownCenter);
  // Stops the test here if nothing was recorded, since back() on an empty list is undefined.
  ASSERT_FALSE(UIView::recordedAnimations().empty());
  EXPECT_EQ(UIView::recordedAnimations().back().duration, 0.25);
  EXPECT_EQ(UIView::recordedAnimations().back().identifier, SplitViewController::PanelAnimationId);
  EXPECT_FALSE(OverlayShown());
  Settle();
  // Checked after Settle(), so a request started late by merely opening the picker would be seen
  // too.
  EXPECT_TRUE(Pages().Requests().empty());
}

// Both ways of closing the picker go through the same steps on one controller. In the second round
// North Fork is already selected, and closing must fetch it all the same.
TEST_F(BidsControllerTest, ChosenLocationIsFetchedWhenThePickerIsClosed) {
  struct Closer {
    const char* name;
    std::function<std::shared_ptr<UIButton>(BidsController&)> button;
  };
  const Closer closers[] = {
      {"done button", [](BidsController& b) { return DoneButtonOf(b); }},
      {"location button", [](BidsController& b) { return b.LocationButton; }}};
  for (const auto& closer : closers) {
    SCOPED_TRACE(closer.name);
    // Drops the first round's request, so that each round can expect a list of exactly one.
    Pages().ClearRequests();
    Tap(bids->LocationButton);
    ASSERT_TRUE(PickerOf(*bids)->pickRow(3));
    EXPECT_EQ(bids->SelectedLocation(), "North Fork");
    Settle();
    EXPECT_TRUE(Pages().Requests().empty());  // nothing until the picker closes

    Tap(closer.button(*bids));
    EXPECT_FALSE(bids->PickerShown);
    EXPECT_EQ(PanelCenter(), bids->PickerHiddenCenter);
    EXPECT_TRUE(OverlayShown());
    Settle();
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(Pages().Requests(), Requests{BidsRequest("North Fork")});
    EXPECT_NE(bids->WebView->shownText().find("Cash bids: North Fork"), std::string::npos);
  }
}

// The inserted width is the screen's less 30: 320 gives 290 and 375 gives 345. It goes right after
// the opening head tag, ahead of the line break and title, or at the very start of a page with no
// head.
TEST_F(BidsControllerTest, WidthTextFollowsTheHeadOrStartsAPageWithoutOne) {
  struct Case {
    double screenWidth;
    std::string location;
    std::string expectedStart;  // of the text from the head element on, or of the whole page
  };
  const std::string prefix = BidsController::WidthPrefix;
  const std::string suffix = BidsController::WidthSuffix;
  const Case cases[] = {
      {320, "North Fork", "<head>" + prefix + "290" + suffix + "\n<title>"},
      {375, "North Fork", "<head>" + prefix + "345" + suffix + "\n<title>"},
      {320, PagesDouble::PlainLocation, prefix + "290" + suffix + "<p>Cash bids: West Branch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location + " at " + std::to_string(c.screenWidth));
    // The controller already exists when the screen changes, so these cases also require the width
    // to be read at each download and not kept from construction.
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, c.screenWidth, 667));
    bids->SetSelectedLocation(c.location);
    // The page is read on the next line with no Settle(), so the test relies on the download being
    // complete when this call returns.
    bids->DownloadBidsPage();
    const std::string page = bids->PageHtml();
    const size_t head = page.find("<head>");
    // With a head, the comparison starts at its tag and skips the text before it; without one, the
    // whole page is compared.
    const std::string from = head == std::string::npos ? page : page.substr(head);
    EXPECT_EQ(from.substr(0, c.expectedStart.size()), c.expectedStart);
    // The text before the head element (with its non-ASCII dash) is left whole.
    if (head != std::string::npos) {
      EXPECT_NE(page.find("Cash bids — posted"), std::string::npos);
    }
  }
}

TEST_F(BidsControllerTest, TheWidthTextIsInvariantUnderEveryLocale) {
  // 320.5 less 30 is 290.5, a width with a fraction. German and French write a decimal comma, so
  // formatting by the current culture would give "290,5" and the search would fail.
  UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320.5, 667));
  for (const char* locale : {"de_DE", "fr_FR"}) {
    sys::Culture::SetCurrent(locale);
    bids->SetSelectedLocation("North Fork");
    bids->DownloadBidsPage();
    EXPECT_NE(bids->PageHtml().find(std::string(BidsController::WidthPrefix) + "290.5" +
                                    BidsController::WidthSuffix),
              std::string::npos)
        << locale;
  }
}

// The fallback must change the selection itself as well as the request, so that the screen and the
// page name the same location.
TEST_F(BidsControllerTest, EmptySelectionFallsBackToTheFirstLocation) {
  bids->SetSelectedLocation("");
  bids->DownloadBidsPage();
  EXPECT_EQ(bids->SelectedLocation(), "Prairie Junction");
  EXPECT_EQ(Pages().Requests(), Requests{BidsRequest("Prairie Junction")});
}

TEST_F(BidsControllerTest, PullPastTheThresholdRefreshesOnceUntilThePageIsShown) {
  // Exactly -50 is not past the threshold: no request follows and the refresh stays armed. The
  // next pull, to -50.5, is the first to count.
  Pull(-50.0);
  Settle();
  EXPECT_TRUE(Pages().Requests().empty());
  EXPECT_TRUE(bids->RefreshArmed);

  Pull(-50.5);
  EXPECT_FALSE(bids->RefreshArmed);
  EXPECT_TRUE(OverlayShown());
  Pull(-80);  // still pulling: disarmed
  Settle();
  EXPECT_EQ(Pages().Requests().size(), 1u);
  // Showing the page arms the refresh again and puts the offset back to 0, which is why the later
  // pull to -51 makes a second request.
  EXPECT_TRUE(bids->RefreshArmed);
  EXPECT_EQ(bids->WebView->scrollView()->contentOffset().y, 0);

  Pull(-51);
  Settle();
  EXPECT_EQ(Pages().Requests().size(), 2u);
}

// The page must not jump to its top under a finger still down. It rests at -49, one point short of
// the -50 limit, so the newly armed refresh is not set off again by the same pull.
TEST_F(BidsControllerTest, APullStillHeldWhenTheRefreshEndsIsLeftJustAboveTheThreshold) {
  auto& scroll = *bids->WebView->scrollView();
  scroll.beginDrag({100, 100});
  scroll.moveDrag({100, 300});  // well past the threshold, with the band's give
  // The finger moves 200 points but the band gives less than that, so the test first makes sure
  // the threshold was really passed.
  ASSERT_LT(scroll.contentOffset().y, WebPage::PullThreshold);
  EXPECT_FALSE(bids->RefreshArmed);
  Settle();
  EXPECT_EQ(Pages().Requests().size(), 1u);
  EXPECT_EQ(scroll.contentOffset().y, -49);
  scroll.endDrag({100, 300});  // let go: back to the top
  EXPECT_EQ(scroll.contentOffset().y, 0);
}

TEST_F(BidsControllerTest, AFailedDownloadHidesTheOverlayAndSaysSoInThePageArea) {
  struct Failure {
    const char* name;
    std::function<void()> apply;
  };
  const Failure failures[] = {
      {"HTTP 500", [] { Pages().SetFailure(PagesDouble::Failure::Http500); }},
      {"dropped connection", [] { Pages().SetFailure(PagesDouble::Failure::DropConnection); }},
      {"service down", [] { PagesDown(); }},
  };
  // Passed through the same kind of HTML-to-text conversion as a shown page, so that text is
  // compared with text and not with markup.
  const std::string notLoaded = UIWebView::TextOfHtml(WebPage::TextPage(WebPage::NotLoadedText));
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    // A new controller for each failure has no earlier page to fall back on, so the plain "not
    // loaded" text is the only right result.
    auto fresh = MakeBids();
    failure.apply();
    fresh->viewWillAppear(false);
    Settle();
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(fresh->WebView->shownText(), notLoaded);
    EXPECT_TRUE(fresh->PageHtml().empty());
    EXPECT_TRUE(fresh->RefreshArmed);
    PagesUp();
  }

  bids->viewWillAppear(false);
  Settle();
  const std::string shown = bids->WebView->shownText();
  const std::string page = bids->PageHtml();
  // A refresh of the same location that fails keeps the page and says it may not be current.
  Pages().SetFailure(PagesDouble::Failure::Http500);
  bids->viewWillAppear(false);
  Settle();
  // rfind() with position 0 can match only at the start, so a result of 0 means the text begins
  // with the notice.
  EXPECT_EQ(bids->WebView->shownText().rfind(WebPage::NotFreshText, 0), 0u)
      << bids->WebView->shownText();
  EXPECT_NE(bids->WebView->shownText().find(shown), std::string::npos);
  // Another location that fails does not show the previous location's prices as its own.
  Tap(bids->LocationButton);
  // Row 0 is a different location from the one shown, which was row 6. The failure set above still
  // holds, so the fetch on closing fails too.
  PickerOf(*bids)->pickRow(0);
  Tap(bids->LocationButton);
  Settle();
  EXPECT_FALSE(OverlayShown());
  // The last page that came is still held in PageHtml() even though the view no longer shows it.
  EXPECT_EQ(bids->PageHtml(), page);
  EXPECT_EQ(bids->WebView->shownText(), notLoaded);
  // Once it comes, the page is shown plainly again.
  Pages().SetFailure(PagesDouble::Failure::None);
  bids->viewWillAppear(false);
  Settle();
  EXPECT_EQ(bids->WebView->shownText().find(WebPage::NotLoadedText), std::string::npos);
  EXPECT_EQ(bids->WebView->shownText().find(WebPage::NotFreshText), std::string::npos);
  // After all these failures no alert may have been shown; they are reported in the page area
  // alone.
  EXPECT_TRUE(UIApplication::sharedApplication().shownAlerts().empty());
}

TEST_F(BidsControllerTest, TelephoneButtonCallsOnlyWhereTheDeviceCan) {
  Tap(bids->PhoneNumButton);
  EXPECT_EQ(UIApplication::sharedApplication().openedURLs(),
            std::vector<std::string>{BidsController::BidsPhoneUrl});

  // Refuses every URL when asked, but counts openings and reports success, so a call made without
  // heeding canOpenURL() would show up in the count.
  struct NoPhone : UIURLOpener {
    bool canOpenURL(const NSURL&) override { return false; }
    bool openURL(const NSURL&) override {
      ++opened;
      return true;
    }
    int opened = 0;
  };
  // Clears the URL recorded by the first tap; otherwise the final check for an empty list would
  // fail.
  UIApplication::sharedApplication().resetForTesting();
  auto opener = std::make_shared<NoPhone>();
  UIApplication::sharedApplication().setURLOpener(opener);
  Tap(bids->PhoneNumButton);
  EXPECT_EQ(opener->opened, 0);
  EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());
}

// Picker-driven downloads follow one another, never overlapping; a refresh goes beside them.
// Each download fetches the location selected when it starts, so taps made faster than the
// overlay allows end on the last choice.
TEST_F(BidsControllerTest, PickerDownloadsAreChainedOneAfterAnother) {
  // The delay holds the first download open while the loop taps on without Settle(), so the later
  // ones have to queue behind it.
  Pages().SetDelay(0.05);
  for (long row : {1, 2, 3}) {
    Tap(bids->LocationButton);
    PickerOf(*bids)->pickRow(row);
    Tap(bids->LocationButton);
  }
  Settle();
  const auto requests = Pages().Requests();
  // Three closings make three requests. Only the last is compared by name, since the earlier ones
  // may already carry a later choice, depending on when each starts.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests.back(), BidsRequest("North Fork"));
  EXPECT_EQ(Pages().MaxConcurrentRequests(), 1);
  EXPECT_NE(bids->PageHtml().find("Cash bids: North Fork"), std::string::npos);

  Pages().ClearRequests();
  // The longer delay gives the refresh time to overlap the picker's download. The maximum was 1
  // above, so a 2 can come only from this pair.
  Pages().SetDelay(0.3);
  Tap(bids->LocationButton);
  PickerOf(*bids)->pickRow(4);
  Tap(bids->LocationButton);
  bids->RefreshPage();
  Settle();
  EXPECT_EQ(Pages().Requests().size(), 2u);
  EXPECT_EQ(Pages().MaxConcurrentRequests(), 2);
}

TEST_F(BidsControllerTest, MainLoopStaysResponsiveWhileTheBidsDownload) {
  Pages().SetDelay(0.5);
  auto& loop = fdn::MainLoop::Main();
  bids->viewWillAppear(false);
  bool ran = false;
  loop.Post([&] { ran = true; });
  // The posted task has to run while the half-second download is pending. The 5-second limit only
  // keeps a stuck loop from hanging the test.
  ASSERT_TRUE(loop.RunUntil([&] { return ran; }, 5));
  EXPECT_EQ(bids->WebView->loadCount(), 0);  // the page is still on its way
  EXPECT_TRUE(OverlayShown());
  Settle();
  EXPECT_EQ(bids->WebView->loadCount(), 1);
}

}  // namespace
