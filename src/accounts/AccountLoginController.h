#pragma once

#include <memory>

#include "accounts/AccountScreen.h"
#include "shell/SplitViewController.h"
#include "system/Guid.h"

class UIButton;
class UITextField;
class UIView;

// The login screen, and the holder of the session for the whole run: the account of the
// customer who logged in (Customer) and its identifier (AccountId; empty means logged out).
// The customer submits user name and password with the button or the return key of either
// field; exactly one account in the answer logs in, shows the account summary and rebuilds the
// menu. The login shows no overlay. The password goes to the service and nowhere else: it is
// never logged, and the form is emptied each time the screen appears.
//
// The session fields are written and read on the main thread only: the login completion hands
// the account over to the main thread, which publishes it; logout clears it there.
class AccountLoginController : public AccountScreen, public LoginStatus {
 public:
  static constexpr const char* ClassName = "AccountLoginController";
  static constexpr const char* LoginFailedText =
      "Login failed. Please check your user name and password and try again.";
  static constexpr const char* NoClientText =
      "The account service is not available. Please try again later.";
  // A login the service refused or could not answer; the cause goes to the log.
  static constexpr const char* LoginUnavailableText =
      "You could not be logged in. Please check your user name and password, or try again "
      "later.";
  // A login that answers with several accounts: this app has no way to choose among them.
  static constexpr const char* SeveralAccountsText =
      "This app cannot open a login with several accounts. Please use a login for one account.";

  // Makes the class and its outlets known to the storyboards.
  static void Register();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear: empties the form

  void OnLoginClicked();
  bool OnUserNameReturn(UITextField& field);
  bool OnPasswordReturn(UITextField& field);
  void SubmitLogin();
  void OnLoginCompleted(const LoginCompletedEventArgs& args);
  void CompleteLogin();
  void ReleaseOutlets();
  // Drops the kept customer record (the session identifier is logout's to clear).
  void ForgetCustomer() override;
  // Whether the session holds an account identifier.
  bool IsLoggedIn() const override { return !AccountId.IsEmpty(); }

  // Outlets.
  std::shared_ptr<UIButton> LoginButton;
  std::shared_ptr<UIView> MainView;
  std::shared_ptr<UITextField> UserNameText;
  std::shared_ptr<UITextField> UserPasswordText;

  // The session.
  std::shared_ptr<LoginAccount> Customer;
  sys::Guid AccountId = sys::Guid::Empty();

 protected:
  const char* FailureText() const override { return LoginUnavailableText; }

 private:
  // Publishes the one account as the session, then CompleteLogin. Main thread.
  void StartSession(const std::shared_ptr<LoginAccount>& account);
};
