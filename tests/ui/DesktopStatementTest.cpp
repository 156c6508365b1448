// A statement in the desktop window at twice the phone's size, moved and zoomed with the mouse
// as a person would (under the suite's Xvfb, against the account double the suite starts).
#include <gtest/gtest.h>

#include <cmath>

#include "AppFixture.h"
#include "DesktopTestSupport.h"
#include "accounts/AccountLoginController.h"
#include "accounts/AccountStatementViewController.h"
#include "accounts/AccountStatementsListController.h"
#include "foundation/MainLoop.h"
#include "shell/SplitViewController.h"
#include "system/Task.h"
#include "ui/PdfPages.h"
#include "ui/UIButton.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"
#include "ui/UIWebView.h"

namespace {

class DesktopStatementTest : public DesktopFixture<AppTest> {
 protected:
  static constexpr int kScale = 2;

  void SetUp() override {
    AppTest::SetUp();
    Launch();
    host_ = std::make_unique<ui::DesktopHost>(Window(), kScale);
    host_->RunUntilIdle();
  }

  // Waits for the requests under way: the account service's and the PDF renderer's.
  void Settle() {
    ASSERT_TRUE(fdn::MainLoop::Main().RunUntil(
        [] { return sys::ThreadPool::Instance().Pending() == 0; }, 30));
    host_->RunUntilIdle();
  }
  // Until what the window shows of the statement is rendered.
  void SettleDocument() {
    for (int i = 0; i < 10; ++i) {
      Settle();
      auto* pdf = Viewer().WebView->pdfDocument();
      if (pdf && pdf->IsRead() && !pdf->IsRendering()) return;
    }
    FAIL() << "the statement was not rendered";
  }

  AccountStatementViewController& Viewer() {
    return *Shell().Screen<AccountStatementViewController>(
        SplitViewController::ScreenIndex::StatementView);
  }

  // Logged in as the double's sample user, the newest statement opened from the list.
  void OpenNewestStatement() {
    auto& login = *Shell().Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login);
    if (login.AccountId == sys::Guid::Empty()) {
      Shell().SetScreen(
          Shell().Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login));
      Settle();
      login.UserNameText->typeText("demo");
      login.UserPasswordText->typeText("harvest");
      login.LoginButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
      Settle();
      Settle();
    }
    Shell().SetScreen(Shell().Screen<AccountStatementsListController>(
        SplitViewController::ScreenIndex::StatementsList));
    Settle();
    auto& list = *Shell().Screen<AccountStatementsListController>(
        SplitViewController::ScreenIndex::StatementsList);
    ASSERT_FALSE(list.Statements.empty());
    list.StatementListTableView->userSelectRow(NSIndexPath::indexPathForRow(0, 0));
    SettleDocument();
  }

  // The middle of the statement's view, in window pixels.
  SDL_Point DocumentMiddle() {
    auto& web = *Viewer().WebView;
    const CGPoint p = web.convertPointToView(
        {web.bounds().size.width / 2, web.bounds().size.height / 2}, nullptr);
    return {static_cast<int>(p.x * kScale), static_cast<int>(p.y * kScale)};
  }

  void ExpectAtTopAndFitted(const char* when) {
    auto& web = *Viewer().WebView;
    EXPECT_EQ(web.scrollView()->contentOffset(), (CGPoint{0, 0})) << when;
    EXPECT_EQ(web.zoomScale(), 1) << when;
    EXPECT_EQ(web.scrollView()->contentSize().width, web.bounds().size.width) << when;
    ASSERT_TRUE(web.pdfDocument()) << when;
    EXPECT_EQ(web.pdfDocument()->PageFrame(0).Width(), web.bounds().size.width) << when;
  }
};

TEST_F(DesktopStatementTest, TheWheelAndADragMoveTheStatementAndCtrlWheelEnlargesIt) {
  OpenNewestStatement();
  auto& web = *Viewer().WebView;
  auto scroll = web.scrollView();
  ExpectAtTopAndFitted("opened");
  // Rendered at the window's two pixels a point, not drawn at one and scaled up.
  EXPECT_EQ(web.pdfDocument()->ShownPixelsPerPoint(0), kScale);

  const SDL_Point middle = DocumentMiddle();
  // The window shows those pixels one for one: as the window drawn at its scale, not at one
  // pixel a point scaled up.
  {
    auto sharp = Window()->renderBitmap(kScale);
    std::vector<CGColor> pixels;
    for (int i = 0; i < 200 * 200; ++i)
      pixels.push_back(sharp->PixelAt(middle.x - 100 + i % 200, middle.y - 300 + i / 200));
    EXPECT_EQ(UnlikeShown(pixels, middle.x - 100, middle.y - 300, 200, 200), 0);
  }
  const auto before = Shown(middle.x - 100, middle.y - 100, 200, 200);
  Wheel(middle.x, middle.y, -3, false);  // towards the person: down the document
  EXPECT_EQ(scroll->contentOffset().y, 3 * UIScrollView::WheelLine);
  SettleDocument();
  EXPECT_GT(ChangedPixels(before, middle.x - 100, middle.y - 100, 200, 200), 100)
      << "the window shows the document moved";

  // A drag up by 200 pixels (100 points) moves the document with the pointer.
  const double dragFrom = scroll->contentOffset().y;
  Button(SDL_MOUSEBUTTONDOWN, middle.x, middle.y + 100);
  for (int step = 1; step <= 4; ++step) Move(middle.x, middle.y + 100 - 50 * step);
  Button(SDL_MOUSEBUTTONUP, middle.x, middle.y - 100);
  host_->RunUntilIdle();
  EXPECT_EQ(scroll->contentOffset().y, dragFrom + 100);

  // Pulled past the top it gives like a band and springs back when let go.
  Wheel(middle.x, middle.y, 100, false);
  EXPECT_EQ(scroll->contentOffset().y, 0) << "the wheel stops at the top";
  Button(SDL_MOUSEBUTTONDOWN, middle.x, middle.y - 200);
  for (int step = 1; step <= 4; ++step) Move(middle.x, middle.y - 200 + 100 * step);
  host_->RunUntilIdle();
  EXPECT_LT(scroll->contentOffset().y, 0);
  EXPECT_GT(scroll->contentOffset().y, -200) << "damped: less than the 200 points pulled";
  Button(SDL_MOUSEBUTTONUP, middle.x, middle.y + 200);
  host_->RunUntilIdle();
  EXPECT_EQ(scroll->contentOffset().y, 0) << "the model is at the edge at once";
  host_->RunFor(UIScrollView::SpringBackSeconds + 0.1);

  // Ctrl+wheel away from the person enlarges it about the pointer, rendered sharp again.
  const double width = scroll->contentSize().width;
  Wheel(middle.x, middle.y, 2, true);
  EXPECT_NEAR(web.zoomScale(), 1.25 * 1.25, 1e-9);
  EXPECT_NEAR(scroll->contentSize().width, width * 1.25 * 1.25, 1e-6);
  SettleDocument();
  auto* pdf = web.pdfDocument();
  ASSERT_FALSE(pdf->LastDrawnPages().empty());
  EXPECT_EQ(pdf->ShownPixelsPerPoint(pdf->LastDrawnPages().front()), kScale);
  // Wider than the view, it now moves sideways too.
  const double x = scroll->contentOffset().x;
  Button(SDL_MOUSEBUTTONDOWN, middle.x, middle.y);
  for (int step = 1; step <= 2; ++step) Move(middle.x - 40 * step, middle.y);
  Button(SDL_MOUSEBUTTONUP, middle.x - 80, middle.y);
  host_->RunUntilIdle();
  EXPECT_EQ(scroll->contentOffset().x, x + 40);
  // Ctrl+wheel towards the person goes back, no further than fitting the width.
  Wheel(middle.x, middle.y, -10, true);
  EXPECT_EQ(web.zoomScale(), 1);
  EXPECT_EQ(scroll->contentSize().width, width);

  // Enlarged and scrolled, then back to the list: the statement opened again is at its top,
  // fitted to the width.
  Wheel(middle.x, middle.y, 3, true);
  Wheel(middle.x, middle.y, -5, false);
  Viewer().ReturnBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
  Settle();
  OpenNewestStatement();
  ExpectAtTopAndFitted("opened again");
}

}  // namespace
