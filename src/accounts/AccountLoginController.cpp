/*
 * Logs a customer in and keeps the session that the other account screens read. The button and the
 * return key of either field all end in SubmitLogin, which checks the input and starts the
 * request. OnLoginCompleted sorts the answer by its number of accounts and passes a single one to
 * StartSession on the main thread. StartSession must store AccountId before CompleteLogin switches
 * screens, because the account summary sends that identifier as soon as it appears.
 */
#include "accounts/AccountLoginController.h"

#include "service/ServiceClientFactory.h"
#include "shell/SplitViewController.h"
#include "ui/UIButton.h"
#include "ui/UIStoryboard.h"
#include "ui/UITextField.h"

void AccountLoginController::Register() {
  using C = AccountLoginController;
  ui::RegisterViewController<C>(
      ClassName, {ui::Outlet("LoginButton", &C::LoginButton), ui::Outlet("MainView", &C::MainView),
                  ui::Outlet("UserNameText", &C::UserNameText),
                  ui::Outlet("UserPasswordText", &C::UserPasswordText)});
}

void AccountLoginController::Initialize(SplitViewController* shell) {
  if (LoginButton)
    LoginButton->addTarget(Action(&AccountLoginController::OnLoginClicked),
                           UIControlEventTouchUpInside);
  // The controller owns the fields and the fields keep these handlers, so a shared pointer in them
  // would form a cycle that never frees. shared_from_this also requires that a shared_ptr already
  // owns the controller when Initialize runs.
  std::weak_ptr<AccountLoginController> weak =
      std::static_pointer_cast<AccountLoginController>(shared_from_this());
  if (UserNameText)
    UserNameText->addShouldReturn([weak](UITextField& field) {
      auto self = weak.lock();
      return self ? self->OnUserNameReturn(field) : true;
    });
  if (UserPasswordText)
    UserPasswordText->addShouldReturn([weak](UITextField& field) {
      auto self = weak.lock();
      return self ? self->OnPasswordReturn(field) : true;
    });
  Shell = shell;
  CreateClient();
  if (Client)
    Client->add_LoginCompleted(
        CompletionHandler(&AccountLoginController::OnLoginCompleted, AfterAlert::GoBack));
}

void AccountLoginController::viewWillAppear(bool animated) {
  AccountScreen::viewWillAppear(animated);
  if (UserNameText) UserNameText->setText("");
  if (UserPasswordText) UserPasswordText->setText("");
}

void AccountLoginController::OnLoginClicked() {
  SubmitLogin();
}

bool AccountLoginController::OnUserNameReturn(UITextField& field) {
  // Giving up the focus first dismisses the keyboard even when SubmitLogin ends in an alert.
  field.resignFirstResponder();
  SubmitLogin();
  return true;
}

bool AccountLoginController::OnPasswordReturn(UITextField& field) {
  field.resignFirstResponder();
  SubmitLogin();
  return true;
}

void AccountLoginController::SubmitLogin() {
  const std::string userName = UserNameText ? UserNameText->text() : std::string();
  const std::string password = UserPasswordText ? UserPasswordText->text() : std::string();
  // A missing field counts as an empty one, so either case ends here without a request.
  if (userName.empty() || password.empty()) {
    ShowAlert(LoginFailedText);
    return;
  }
  // The request lambda dereferences Client, so a missing client has to stop here. The cause goes
  // to the log and the customer sees a general text.
  if (!Client) {
    if (!ClientError().empty()) LogFailure(ClientError());
    ShowAlert(NoClientText);
    return;
  }
  // Sent exactly as typed.
  StartRequest([&] { Client->LoginAsync(userName, password); }, AfterAlert::GoBack);
}

void AccountLoginController::OnLoginCompleted(const LoginCompletedEventArgs& args) {
  auto result = ResultUnlessFailed(args, AfterAlert::GoBack);
  if (!result) return;
  const std::shared_ptr<LoginResult>& login = *result;
  // A null answer and an answer without an account list both become a null pointer, so the checks
  // below need only that pointer, the size and the first record. A single account whose record is
  // null counts as a failed login.
  const auto* accounts = login && login->Accounts ? &*login->Accounts : nullptr;
  // Several accounts: this screen cannot choose among them, so it says so and keeps no session.
  if (accounts && accounts->size() > 1) return OnMainThread([] { ShowAlert(SeveralAccountsText); });
  // No answer, no account list or an empty one: the customer sees the same text as for a
  // wrong password.
  if (!accounts || accounts->empty() || !accounts->front())
    return OnMainThread([] { ShowAlert(LoginFailedText); });
  std::shared_ptr<LoginAccount> account = accounts->front();
  OnMainThread([this, account] { StartSession(account); });
}

void AccountLoginController::StartSession(const std::shared_ptr<LoginAccount>& account) {
  // Another customer taking over a live session: nothing of the previous one may stay on view.
  if (!AccountId.IsEmpty() && AccountId != account->AccountId && Shell)
    ForgetCustomerEverywhere(*Shell);
  // Stored after the previous customer is forgotten, since ForgetCustomer sets Customer to null
  // and would drop the new record. A repeated login to the same account skips the forgetting and
  // just replaces the record.
  Customer = account;
  AccountId = account->AccountId;
  CompleteLogin();
}

void AccountLoginController::CompleteLogin() {
  if (!Shell) return;
  Shell->SwitchTo(SplitViewController::ScreenIndex::AccountHome);
  Shell->BuildMenu();
}

void AccountLoginController::ForgetCustomer() {
  Customer = nullptr;
}

void AccountLoginController::ReleaseOutlets() {
  ReleaseAll(LoginButton, MainView, UserNameText, UserPasswordText);
}
