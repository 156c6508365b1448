// The app in the desktop window (under the suite's Xvfb): the keys on an alert, how the bids
// page opens and stays, and where its location picker opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DesktopAppFixture.h"
#include "accounts/AccountLoginController.h"
#include "pages/BidsController.h"
#include "shell/SplitViewController.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIPickerView.h"
#include "ui/UIScrollView.h"
#include "ui/UITextField.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"

namespace {

using Screen = SplitViewController::ScreenIndex;

class DesktopSmallFaultsTest : public DesktopAppFixture {
 protected:
  void SetUp() override {
    DesktopAppFixture::SetUp();
    Settle();  // the bids page the app opens on
  }
  // A click at the middle of the view, in window points.
  void ClickOn(const UIView& view) {
    const CGRect area = view.convertRectToView(view.bounds(), nullptr);
    Click(static_cast<int>(area.X() + area.Width() / 2),
          static_cast<int>(area.Y() + area.Height() / 2));
  }
  BidsController& Bids() { return *Shell().Screen<BidsController>(Screen::Bids); }
  static size_t AlertsShown() { return UIApplication::sharedApplication().shownAlerts().size(); }
  static size_t AlertsUp() { return UIApplication::sharedApplication().visibleAlerts().size(); }
};

std::shared_ptr<UIPickerView> PickerIn(const std::shared_ptr<UIView>& root) {
  if (auto picker = std::dynamic_pointer_cast<UIPickerView>(root)) return picker;
  for (const auto& sub : root->subviews())
    if (auto picker = PickerIn(sub)) return picker;
  return nullptr;
}

TEST_F(DesktopSmallFaultsTest, ReturnPressesTheAlertsButtonAndIsTheFieldsReturnKeyOtherwise) {
  Shell().SwitchTo(Screen::Login);
  host_->RunUntilIdle();
  auto& login = *Shell().Screen<AccountLoginController>(Screen::Login);
  ClickOn(*login.UserNameText);
  ASSERT_TRUE(login.UserNameText->isFirstResponder());

  // No alert: Return is the field's return key, which submits the empty form: an alert says so.
  const size_t before = AlertsShown();
  Key(SDLK_RETURN);
  ASSERT_EQ(AlertsUp(), 1u);
  ASSERT_EQ(AlertsShown(), before + 1);
  auto alert = UIApplication::sharedApplication().visibleAlerts().back();
  ASSERT_EQ(alert->buttonTitles().size(), 1u);
  const CGRect box = alert->convertRectToView(alert->bounds(), nullptr);
  auto covered = Shown(static_cast<int>(box.X()), static_cast<int>(box.Y()),
                       static_cast<int>(box.Width()), static_cast<int>(box.Height()));

  // Return presses the alert's only button: it goes, and nothing is submitted again.
  Key(SDLK_RETURN);
  EXPECT_EQ(AlertsUp(), 0u);
  EXPECT_EQ(AlertsShown(), before + 1);
  EXPECT_GT(ChangedPixels(covered, static_cast<int>(box.X()), static_cast<int>(box.Y()),
                          static_cast<int>(box.Width()), static_cast<int>(box.Height())),
            100)
      << "the window no longer shows the alert";

  // The keypad's Enter does the same; with the alert gone, Return in a focused field is the
  // keyboard's return key again.
  ClickOn(*login.UserNameText);
  Key(SDLK_KP_ENTER);
  ASSERT_EQ(AlertsUp(), 1u);
  Key(SDLK_KP_ENTER);
  EXPECT_EQ(AlertsUp(), 0u);
  EXPECT_EQ(AlertsShown(), before + 2);
}

class ButtonsHeard : public UIAlertViewDelegate {
 public:
  std::vector<long> pressed;
  void clickedButtonAtIndex(UIAlertView&, long index) override { pressed.push_back(index); }
};

TEST_F(DesktopSmallFaultsTest, ReturnPressesTheDefaultButtonAndEscapeTheCancelOne) {
  auto heard = std::make_shared<ButtonsHeard>();
  for (SDL_Keycode key : {SDLK_RETURN, SDLK_ESCAPE}) {
    UIAlertView::initWithTitle("Call", "515-555-0101", heard, "Cancel", {"Call"})->show();
    host_->RunUntilIdle();
    Key(key);
    EXPECT_EQ(AlertsUp(), 0u);
  }
  // Return: the first button that is not the cancel button; Escape: the cancel button.
  EXPECT_EQ(heard->pressed, (std::vector<long>{1, 0}));

  // A lone button that is not a cancel button is the default too.
  UIAlertView::initWithTitle("", "Saved.", heard, std::nullopt, {"OK"})->show();
  Key(SDLK_RETURN);
  EXPECT_EQ(AlertsUp(), 0u);
  EXPECT_EQ(heard->pressed.back(), 0);
}

TEST_F(DesktopSmallFaultsTest, TheBidsPageOpensWhereItStaysAndASidewaysDragLeavesIt) {
  auto web = Bids().WebView;
  auto scroll = web->scrollView();
  ASSERT_NE(web->shownText().find("Cash bids: Sioux Crossing"), std::string::npos);
  // Open at its top: no blank band above the page.
  EXPECT_EQ(scroll->contentOffset(), scroll->minimumContentOffset());

  const CGRect area = web->convertRectToView(web->bounds(), nullptr);
  const int x = static_cast<int>(area.X()), y = static_cast<int>(area.Y()),
            w = static_cast<int>(area.Width()), h = static_cast<int>(area.Height());
  const auto page = Shown(x, y, w, h);
  const int row = y + h / 2;
  Button(SDL_MOUSEBUTTONDOWN, x + 20, row);
  for (int at = x + 60; at < x + w - 20; at += 40) {
    Move(at, row);
    host_->RunUntilIdle();
    EXPECT_EQ(scroll->contentOffset().y, scroll->minimumContentOffset().y) << "dragged to " << at;
  }
  Button(SDL_MOUSEBUTTONUP, x + w - 20, row);
  host_->RunFor(UIScrollView::SpringBackSeconds);
  EXPECT_EQ(scroll->contentOffset().y, scroll->minimumContentOffset().y);
  EXPECT_EQ(ChangedPixels(page, x, y, w, h), 0) << "the page did not move";

  // So too after a refresh that the screen's showing starts (from the top bar).
  Shell().SwitchTo(Screen::StoryboardScreen);
  host_->RunUntilIdle();
  Shell().SwitchTo(Screen::Bids);
  Settle();
  EXPECT_EQ(scroll->contentOffset(), scroll->minimumContentOffset());
}

TEST_F(DesktopSmallFaultsTest, TheBidsPickerOpensOnTheLocationShown) {
  auto picker = PickerIn(Bids().PickerPanel->view());
  ASSERT_NE(picker, nullptr);
  const auto& names = *Bids().LocationNames;
  auto rowOf = [&](const std::string& name) {
    return static_cast<long>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  ClickOn(*Bids().LocationButton);
  host_->RunFor(BidsController::PickerSlideSeconds);
  ASSERT_TRUE(Bids().PickerShown);
  EXPECT_EQ(picker->selectedRowInComponent(0), rowOf("Sioux Crossing"));

  // Spun two rows on by the wheel over it, then closed: that page is shown, and the picker opens
  // on it the next time.
  const CGRect area = picker->convertRectToView(picker->bounds(), nullptr);
  Wheel(static_cast<int>(area.X() + area.Width() / 2),
        static_cast<int>(area.Y() + area.Height() / 2), -2, false);
  const long chosen = picker->selectedRowInComponent(0);
  ASSERT_NE(chosen, rowOf("Sioux Crossing"));
  ClickOn(*Bids().LocationButton);
  Settle();
  ASSERT_NE(Bids().WebView->shownText().find("Cash bids: " + names[static_cast<size_t>(chosen)]),
            std::string::npos);
  ClickOn(*Bids().LocationButton);
  host_->RunFor(BidsController::PickerSlideSeconds);
  EXPECT_EQ(picker->selectedRowInComponent(0), chosen);
}

}  // namespace
