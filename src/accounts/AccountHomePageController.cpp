/*
 * Fetches the account summary each time the screen appears and fills the labels from its first
 * record. Initialize has to run first, since it creates the service client and attaches the
 * completion handler. viewWillAppear raises the overlay and starts the request;
 * OnGetAccountSummaryCompleted checks the answer, computes the balance and passes both to
 * ShowSummary, which lowers the overlay. The account identifier lives in the login screen, so both
 * the request and the logout go through it.
 */
#include "accounts/AccountHomePageController.h"

#include "accounts/AccountLoginController.h"
#include "accounts/AccountText.h"
#include "service/ServiceClientFactory.h"
#include "shell/SplitViewController.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIStoryboard.h"

void AccountHomePageController::Register() {
  using C = AccountHomePageController;
  ui::RegisterViewController<C>(
      ClassName,
      {ui::Outlet("AccountBalTxt", &C::AccountBalTxt), ui::Outlet("CurrentTxt", &C::CurrentTxt),
       ui::Outlet("CustomerNameTxt", &C::CustomerNameTxt), ui::Outlet("FutureTxt", &C::FutureTxt),
       ui::Outlet("LogoutButton", &C::LogoutButton),
       ui::Outlet("NinetyAndOverTxt", &C::NinetyAndOverTxt),
       ui::Outlet("OneToThirtyTxt", &C::OneToThirtyTxt),
       ui::Outlet("PrepaidCreditsTxt", &C::PrepaidCreditsTxt),
       ui::Outlet("SixtyToNinetyTxt", &C::SixtyToNinetyTxt),
       ui::Outlet("ThirtyToSixtyTxt", &C::ThirtyToSixtyTxt),
       ui::Outlet("UnappliedCreditsTxt", &C::UnappliedCreditsTxt)});
}

sys::Decimal AccountHomePageController::Balance(const AccountSummaryItem& item) {
  // Future 10, Current 100, OneToThirty 50 and UnappliedCredits 30, with the rest zero, give 130.
  // The credits come off last, so the buckets alone must already fit the decimal range.
  return item.Future + item.Current + item.OneToThirty + item.ThirtyToSixty + item.SixtyToNinety +
         item.NinetyAndOver - item.UnappliedCredits;
}

void AccountHomePageController::Initialize(SplitViewController* shell) {
  Shell = shell;
  if (LogoutButton)
    LogoutButton->addTarget(Action(&AccountHomePageController::OnLogout),
                            UIControlEventTouchUpInside);
  CreateClient();
  // Attached once here rather than in viewWillAppear, so repeated appearances do not pile up
  // handlers that would each process the same answer.
  if (Client)
    Client->add_GetAccountSummaryCompleted(CompletionHandler(
        &AccountHomePageController::OnGetAccountSummaryCompleted, AfterAlert::GoBack));
}

void AccountHomePageController::viewWillAppear(bool animated) {
  AccountScreen::viewWillAppear(animated);
  // Without the login screen there is no account to ask for. Leaving before ShowOverlay keeps the
  // overlay from going up with no request behind it.
  if (!LoginScreen()) return;
  const sys::DateTime from(1970, 1, 1);
  ShowOverlay();
  // The lambda holds the local start date by reference, so StartRequest has to run it before this
  // method returns.
  StartRequest(
      [&] {
        Client->GetAccountSummaryAsync(sys::Guid::Empty(), LoginScreen()->AccountId, from,
                                       sys::DateTime::Now());
      },
      AfterAlert::GoBack);
}

void AccountHomePageController::OnGetAccountSummaryCompleted(
    const GetAccountSummaryCompletedEventArgs& args) {
  auto items = TakeResult(args, AfterAlert::GoBack);
  if (!items) return;
  // An empty summary (or an absent first record) has nothing to show either.
  if (items->empty() || !items->front()) return AlertStep(NoDataText, AfterAlert::GoBack);
  std::shared_ptr<AccountSummaryItem> item = items->front();
  const sys::Decimal balance = Balance(*item);
  // The captured shared pointer keeps the record alive until the main thread has filled the
  // labels, however long that takes.
  OnMainThread([this, item, balance] { ShowSummary(*item, balance); });
}

void AccountHomePageController::ShowSummary(const AccountSummaryItem& item,
                                            const sys::Decimal& balance) {
  using T = AccountText;
  SetLabel(CustomerNameTxt, CustomerName());
  SetLabel(FutureTxt, T::Money(item.Future));
  SetLabel(CurrentTxt, T::Money(item.Current));
  SetLabel(OneToThirtyTxt, T::Money(item.OneToThirty));
  SetLabel(ThirtyToSixtyTxt, T::Money(item.ThirtyToSixty));
  SetLabel(SixtyToNinetyTxt, T::Money(item.SixtyToNinety));
  SetLabel(NinetyAndOverTxt, T::Money(item.NinetyAndOver));
  SetLabel(UnappliedCreditsTxt, T::Money(item.UnappliedCredits));
  SetLabel(AccountBalTxt, T::Money(balance));
  SetLabel(PrepaidCreditsTxt, T::Money(item.PrepaidCredits));
  // Last, so the old figures are not uncovered while the labels are still changing.
  HideOverlay();
}

void AccountHomePageController::OnLogout() {
  auto login = LoginScreen();
  if (!login) return;
  // Cleared before the menu is rebuilt, so that IsLoggedIn already answers false. ForgetCustomer
  // on the login screen drops only the customer record and would leave this identifier set.
  login->AccountId = sys::Guid::Empty();
  ForgetCustomerEverywhere(*Shell);
  Shell->BuildMenu();
  Shell->SetScreen(login);
}

void AccountHomePageController::ForgetCustomer() {
  ClearLabels(AccountBalTxt, CurrentTxt, CustomerNameTxt, FutureTxt, NinetyAndOverTxt,
              OneToThirtyTxt, PrepaidCreditsTxt, SixtyToNinetyTxt, ThirtyToSixtyTxt,
              UnappliedCreditsTxt);
}

void AccountHomePageController::ReleaseOutlets() {
  ReleaseAll(AccountBalTxt, CurrentTxt, CustomerNameTxt, FutureTxt, LogoutButton, NinetyAndOverTxt,
             OneToThirtyTxt, PrepaidCreditsTxt, SixtyToNinetyTxt, ThirtyToSixtyTxt,
             UnappliedCreditsTxt);
}
