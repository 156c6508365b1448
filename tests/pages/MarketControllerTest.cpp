/*
 * Checks the markets screen against the pages double: the width it asks for, the page as laid out,
 * refreshing by a pull, and what is shown when a download fails. The requested width is the
 * screen's less 15, taken when the controller is made, so tests set the screen before calling
 * MakeMarket(). Each showing then fetches anew behind the overlay, and Settle() must run before
 * the page or the request list is read.
 */
#include <cmath>

#include "PagesTestSupport.h"
#include "graphics/HtmlDocument.h"
#include "pages/MarketController.h"
#include "pages/WebPage.h"
#include "system/Culture.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UIWebView.h"

namespace {

using Requests = std::vector<std::string>;

// Holds no controller of its own, unlike the bids fixture: a test makes one after setting the
// screen or culture it needs, because the width is fixed from then on.
class MarketControllerTest : public PagesTest {
 protected:
  void Pull(MarketController& market, double y) {
    market.WebView->scrollView()->setContentOffset(CGPoint{0, y});
  }
};

TEST_F(MarketControllerTest, EveryShowingFetchesThePageForTheStartUpWidth) {
  struct Case {
    double screenWidth;
    std::string width;
  };
  // Less 15, these screens give 305, 360 and 305.5; the last shows that a fraction is kept in the
  // request.
  for (const auto& c : {Case{320, "305"}, Case{375, "360"}, Case{320.5, "305.5"}}) {
    SCOPED_TRACE(c.width);
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, c.screenWidth, 568));
    auto market = MakeMarket();
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 768, 1024));  // later changes do not count
    // Cleared after the controller is made, so that only the two visits below are counted.
    Pages().ClearRequests();
    // The second visit must fetch and load again, not reuse the first page, so the load count
    // equals the visit number.
    for (int visit = 1; visit <= 2; ++visit) {
      market->viewWillAppear(true);
      EXPECT_TRUE(OverlayShown());
      Settle();
      EXPECT_FALSE(OverlayShown());
      EXPECT_EQ(market->WebView->loadCount(), visit);
    }
    // Built with a count and a value: two equal entries, one for each visit.
    EXPECT_EQ(Pages().Requests(), (Requests(2, "/markets width=" + c.width)));
    // The page shown is laid out at the width asked for (in whole pixels), between the body's
    // 8-pixel margins.
    ASSERT_NE(market->WebView->htmlDocument(), nullptr);
    // The request keeps the fraction but the layout drops it: 305.5 becomes 305, and the margins
    // make it 8 + 305 + 8 = 321.
    EXPECT_EQ(market->WebView->htmlDocument()->LayoutWidth(),
              8 + std::floor(std::stod(c.width)) + 8);
    EXPECT_NE(market->WebView->shownText().find("Grain futures"), std::string::npos);
    EXPECT_EQ(market->PageHtml().find("<meta name=\"viewport\""),
              std::string::npos);  // nothing inserted
    EXPECT_EQ(market->WebView->scrollView()->contentInset(), UIEdgeInsetsMake(0, 0, 60, 0));
    EXPECT_EQ(market->WebView->scrollView()->contentOffset().y, 0);  // at its top, to stay
  }
}

TEST_F(MarketControllerTest, TheRequestedWidthIsInvariantUnderEveryLocale) {
  // Gives a width of 305.5, which a culture with a decimal comma would write as "305,5" if the
  // number were formatted by it.
  UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320.5, 568));
  for (const char* locale : {"de_DE", "fr_FR"}) {
    sys::Culture::SetCurrent(locale);
    auto market = MakeMarket();
    Pages().ClearRequests();
    market->viewWillAppear(true);
    Settle();
    EXPECT_EQ(Pages().Requests(), Requests{"/markets width=305.5"}) << locale;
  }
}

TEST_F(MarketControllerTest, ShownPageIsATableInsideTheWidthItAsksFor) {
  auto market = MakeMarket();
  market->viewWillAppear(true);
  Settle();
  const auto& web = *market->WebView;
  ASSERT_NE(web.htmlDocument(), nullptr);
  // The page asks for 305 pixels in its body's style, between the body's 8-pixel margins: a
  // pixel more than the view, so it is shrunk that little to fit.
  const auto& page = *web.htmlDocument();
  EXPECT_EQ(page.LayoutWidth(), 8 + 305 + 8);
  // The text's right limit is where the right margin begins, 313 page pixels in, scaled to the
  // view. With a 320-point view the scale is 320 / 321, which puts it at about 312.
  EXPECT_LE(RightmostWordEdge(web), (8 + 305) * page.Scale());
  // The scaled layout has to fill the view exactly, leaving neither a gap nor anything to scroll
  // sideways.
  EXPECT_DOUBLE_EQ(page.LayoutWidth() * page.Scale(), web.bounds().size.width);
  const CGRect corn = LaidOutWord(web, "Corn"), last = LaidOutWord(web, "4.52");
  const CGRect change = LaidOutWord(web, "+0.03"), soybeans = LaidOutWord(web, "Soybeans");
  EXPECT_GT(last.X(), corn.MaxX());
  EXPECT_GT(change.X(), last.MaxX());
  EXPECT_DOUBLE_EQ(last.Y(), corn.Y());
  EXPECT_GT(soybeans.Y(), corn.MaxY());
}

TEST_F(MarketControllerTest, PullPastTheThresholdRefreshesOnce) {
  auto market = MakeMarket();
  // Exactly -50 must not refresh. The pull to -50.5 does and disarms it, so going on to -70 adds
  // no second request.
  Pull(*market, -50.0);
  Settle();
  EXPECT_TRUE(Pages().Requests().empty());

  Pull(*market, -50.5);
  EXPECT_FALSE(market->RefreshArmed);
  Pull(*market, -70);
  Settle();
  EXPECT_EQ(Pages().Requests().size(), 1u);
  EXPECT_TRUE(market->RefreshArmed);
  EXPECT_EQ(market->WebView->scrollView()->contentOffset().y, 0);
}

TEST_F(MarketControllerTest, AFailedDownloadKeepsThePreviousPageAndSaysItMayNotBeCurrent) {
  auto market = MakeMarket();
  // Failing the very first download leaves no earlier page to keep, so only the "not loaded" text
  // can be shown.
  Pages().SetFailure(PagesDouble::Failure::Http500);
  market->viewWillAppear(false);
  Settle();
  EXPECT_FALSE(OverlayShown());
  EXPECT_EQ(market->WebView->shownText(),
            UIWebView::TextOfHtml(WebPage::TextPage(WebPage::NotLoadedText)));

  // The test depends on this also ending the failure set through SetFailure(), as the next showing
  // must bring a real page.
  PagesUp();
  market->viewWillAppear(false);
  Settle();
  const std::string shown = market->WebView->shownText();
  ASSERT_FALSE(shown.empty());
  ASSERT_EQ(shown.find(WebPage::NotLoadedText), std::string::npos);

  // Two failures in a row on one controller: the good page has to outlast the first to appear
  // again under the notice after the second.
  for (auto failure : {PagesDouble::Failure::DropConnection, PagesDouble::Failure::Http500}) {
    Pages().SetFailure(failure);
    market->viewWillAppear(false);
    Settle();
    EXPECT_FALSE(OverlayShown());
    // A result of 0 means the text starts with the notice, and the next check finds the whole
    // earlier page after it.
    EXPECT_EQ(market->WebView->shownText().rfind(WebPage::NotFreshText, 0), 0u);
    EXPECT_NE(market->WebView->shownText().find(shown), std::string::npos);
  }
  EXPECT_TRUE(UIApplication::sharedApplication().shownAlerts().empty());
}

}  // namespace
