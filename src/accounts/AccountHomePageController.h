#pragma once

#include <memory>

#include "accounts/AccountScreen.h"
#include "system/Decimal.h"

class UIButton;
class UILabel;
struct AccountSummaryItem;

// The account summary: the customer's name, the aging buckets, the credits and the balance the
// screen computes from them, and the logout button. Each appearance fetches the summary once;
// a failure or a missing summary goes back one screen (which leaves it in place when it is the
// only one). The labels keep their texts until the next successful fetch, and are emptied at
// logout. Main thread, except the completion handler (worker thread, which hands every view
// step to the main thread).
class AccountHomePageController : public AccountScreen {
 public:
  static constexpr const char* ClassName = "AccountHomePageController";

  static void Register();

  // Future + Current + OneToThirty + ThirtyToSixty + SixtyToNinety + NinetyAndOver −
  // UnappliedCredits, exactly and with the signs as they come; prepaid credits are not part of it.
  // Throws sys::OverflowException when the sum leaves the decimal range.
  static sys::Decimal Balance(const AccountSummaryItem& item);

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear: the summary request

  void OnLogout();
  void OnGetAccountSummaryCompleted(const GetAccountSummaryCompletedEventArgs& args);
  // The labels, with the balance computed beforehand (on the worker, where an overflow ends the
  // request before any label changes). Main thread.
  void ShowSummary(const AccountSummaryItem& item, const sys::Decimal& balance);
  void ReleaseOutlets();
  void ForgetCustomer() override;

  // Outlets, in name order.
  std::shared_ptr<UILabel> AccountBalTxt;
  std::shared_ptr<UILabel> CurrentTxt;
  std::shared_ptr<UILabel> CustomerNameTxt;
  std::shared_ptr<UILabel> FutureTxt;
  std::shared_ptr<UIButton> LogoutButton;
  std::shared_ptr<UILabel> NinetyAndOverTxt;
  std::shared_ptr<UILabel> OneToThirtyTxt;
  std::shared_ptr<UILabel> PrepaidCreditsTxt;
  std::shared_ptr<UILabel> SixtyToNinetyTxt;
  std::shared_ptr<UILabel> ThirtyToSixtyTxt;
  std::shared_ptr<UILabel> UnappliedCreditsTxt;
};
