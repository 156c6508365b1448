/*
 * Tests logging in, logging out and the account summary that follows a login, against a fake
 * account service. The user name typed chooses the kind of login reply, and a successful login
 * leads on to the home screen, which sends its own summary request. Each test therefore types,
 * taps, lets the main loop settle and then reads both screens, the alerts and the recorded
 * requests. The summary tests keep the login replies and replace only the summary reply.
 */
#include "AccountTestSupport.h"
#include "accounts/AccountHomePageController.h"
#include "accounts/AccountLoginController.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"

namespace {

constexpr const char* kAccountId = "6f1c2a9e-4b7d-4c1e-9a55-3d2e1f0a7b10";

std::string Account(const std::string& id, const std::string& name) {
  return "<LoginAccount><AccountId>" + id + "</AccountId><AccountName>" + name +
         "</AccountName></LoginAccount>";
}

// Only the figures the tests vary are arguments. The bucket of ninety days and over is fixed at
// 10.00 and prepaid credit at 40.00, so each balance made from this includes that 10 and must
// leave out the 40.
std::string Summary(const char* future, const char* current, const char* oneToThirty,
                    const char* unapplied) {
  return std::string("<AccountSummaryItem><UnappliedCredits>") + unapplied +
         "</UnappliedCredits><Current>" + current + "</Current><Future>" + future +
         "</Future><NinetyAndOver>10.00</NinetyAndOver><OneToThirty>" + oneToThirty +
         "</OneToThirty><PrepaidCredits>40.00</PrepaidCredits><SixtyToNinety>0</SixtyToNinety>"
         "<ThirtyToSixty>0</ThirtyToSixty></AccountSummaryItem>";
}

// Gives a balance of 100 + 50 + 25 + 10 - 15 = 170, the "$170.00" the tests look for.
const std::string kSummary = Summary("100.00", "50.00", "25.00", "15.00");

// Login answers by user name; the summary answers with the example figures.
FakeAccountService::Reply Answer(const FakeAccountService::Request& request) {
  // The summary is answered first because its request is for an account, and the user name is read
  // only for the other requests.
  if (request.operation == "GetAccountSummary") return {200, Reply("GetAccountSummary", kSummary)};
  const std::string user = Value(request.body, "userName");
  if (user == "demo")
    return {200, Reply("Login", "<Accounts>" + Account(kAccountId, "Demo Farms") + "</Accounts>")};
  if (user == "two")
    return {200, Reply("Login", "<Accounts>" + Account(kAccountId, "A") +
                                    Account("11111111-2222-3333-4444-555555555555", "B") +
                                    "</Accounts>")};
  // An empty list, a nil list and a missing result are three different replies, and the screen has
  // to cope with each without an account to open.
  if (user == "none") return {200, Reply("Login", "<Accounts/>")};
  if (user == "nolist") return {200, Reply("Login", "<Accounts i:nil=\"true\"/>")};
  if (user == "noresult") return {200, NilReply("Login")};
  // Any other user name ends here, which is how the user "fault" gets its fault.
  return Fault("Invalid credentials.");
}

class LoginTest : public AccountScreensTest {
 protected:
  // The responder is in place before the login screen is shown, and each test starts with that
  // screen on top and nothing pending.
  void SetUp() override {
    AccountScreensTest::SetUp();
    FakeAccountService::Instance().Respond(Answer);
    shell->SetScreen(
        shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login));
    Settle();
  }

  void Type(const std::string& user, const std::string& password) {
    login().UserNameText->typeText(user);
    login().UserPasswordText->typeText(password);
  }
  // By the time this returns, the login reply has been handled, and so has the summary request
  // that a successful login sets off.
  void Tap() {
    login().LoginButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    Settle();
  }

  AccountLoginController& login() {
    return *shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login);
  }
  AccountHomePageController& home() {
    return *shell->Screen<AccountHomePageController>(SplitViewController::ScreenIndex::AccountHome);
  }
};

TEST_F(LoginTest, MissingUserNameOrPasswordAlertsAndSendsNothing) {
  const std::pair<const char*, const char*> forms[] = {{"", ""}, {"", "harvest"}, {"demo", ""}};
  for (const auto& [user, password] : forms) {
    // Both fields are set in each round, empty ones included, so nothing from the form before can
    // fill a gap.
    login().UserNameText->setText(user);
    login().UserPasswordText->setText(password);
    Tap();
  }
  // The alerts are not cleared between rounds, so three equal texts mean exactly one alert for
  // each incomplete form.
  EXPECT_EQ(AlertTexts(), std::vector<std::string>(3, AccountLoginController::LoginFailedText));
  EXPECT_TRUE(FakeAccountService::Instance().Requests().empty());
  EXPECT_TRUE(login().AccountId.IsEmpty());
}

TEST_F(LoginTest, OneAccountKeepsTheSessionAndShowsTheSummary) {
  // The spaces around the password are deliberate: trimming them would change what the customer
  // typed, and the check on the request would fail.
  Type("demo", " harvest ");
  Tap();
  auto logins = FakeAccountService::Instance().Requests("Login");
  ASSERT_EQ(logins.size(), 1u);
  // Sent exactly as typed.
  EXPECT_EQ(Value(logins[0].body, "password"), " harvest ");

  EXPECT_EQ(login().AccountId, sys::Guid::Parse(kAccountId));
  ASSERT_TRUE(login().Customer);
  EXPECT_EQ(Top(), shell->Screen<AccountHomePageController>(
                       SplitViewController::ScreenIndex::AccountHome));
  // The session consists of the account id and the customer on the login screen; the shell reports
  // being logged in once they are set.
  EXPECT_TRUE(shell->IsLoggedIn());

  // The summary screen asked for the new account's figures and shows them.
  auto summaries = FakeAccountService::Instance().Requests("GetAccountSummary");
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(Value(summaries[0].body, "accountId"), kAccountId);
  EXPECT_EQ(Value(summaries[0].body, "periodStart"), "1970-01-01T00:00:00");
  // The name comes from the login reply and the amounts from the summary reply, so these checks
  // need both to have reached the home screen.
  EXPECT_EQ(home().CustomerNameTxt->text(), "Demo Farms");
  EXPECT_EQ(home().AccountBalTxt->text(), "$170.00");
  EXPECT_EQ(home().PrepaidCreditsTxt->text(), "$40.00");
  EXPECT_EQ(home().UnappliedCreditsTxt->text(), "$15.00");
  // A zero bucket is written out as an amount, not left blank.
  EXPECT_EQ(home().ThirtyToSixtyTxt->text(), "$0.00");
  EXPECT_FALSE(OverlayOnScreen());
  EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(LoginTest, ReturnKeyInEitherFieldSubmitsLikeTheButton) {
  Type("demo", "harvest");
  login().UserPasswordText->becomeFirstResponder();
  EXPECT_TRUE(login().UserPasswordText->textFieldShouldReturn());
  // Checked before the main loop runs, so the field gives up the keyboard at once and does not
  // wait for the reply.
  EXPECT_FALSE(login().UserPasswordText->isFirstResponder());
  Settle();
  EXPECT_EQ(login().AccountId, sys::Guid::Parse(kAccountId));

  // The second submission works because a successful login leaves the typed name and password in
  // place. With either field empty there would be an alert and the count would stay at one.
  EXPECT_TRUE(login().UserNameText->textFieldShouldReturn());
  Settle();
  EXPECT_EQ(FakeAccountService::Instance().Requests("Login").size(), 2u);
}

TEST_F(LoginTest, AnswersWithoutExactlyOneAccount) {
  struct Case {
    const char* user;
    std::vector<std::string> alerts;
  };
  const std::vector<std::string> failed{AccountLoginController::LoginFailedText};
  const Case cases[] = {
      // Several accounts: this app says it cannot open such a login.
      {"two", {AccountLoginController::SeveralAccountsText}},
      {"none", failed},
      {"nolist", failed},
      {"noresult", failed},
      // A fault: a sentence for the customer, the fault's text in the log.
      {"fault", {AccountLoginController::LoginUnavailableText}},
  };
  for (const auto& c : cases) {
    UIApplication::sharedApplication().resetForTesting();
    // The form still holds the text of the case before, so the checks on the fields below also
    // rely on typing to replace it, not add to it.
    Type(c.user, "secret");
    Tap();
    EXPECT_EQ(AlertTexts(), c.alerts) << c.user;
    EXPECT_TRUE(login().AccountId.IsEmpty()) << c.user;
    EXPECT_FALSE(login().Customer) << c.user;
    EXPECT_EQ(Top(), shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login))
        << c.user;
    // The form keeps what was typed.
    EXPECT_EQ(login().UserNameText->text(), c.user);
    EXPECT_EQ(login().UserPasswordText->text(), "secret");
  }
  // Looks at all the cases together: the responder is never replaced here, so a single summary
  // request from any of them would show.
  EXPECT_TRUE(FakeAccountService::Instance().Requests("GetAccountSummary").empty());
}

TEST_F(LoginTest, LogoutEndsTheSessionAndForgetsTheCustomer) {
  Type("demo", "harvest");
  Tap();
  ASSERT_EQ(Top(), shell->Screen<AccountHomePageController>(
                       SplitViewController::ScreenIndex::AccountHome));
  // Makes sure there is something to forget; without loaded figures the empty labels below would
  // prove nothing.
  ASSERT_EQ(home().AccountBalTxt->text(), "$170.00");

  home().LogoutButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
  Settle();
  EXPECT_TRUE(login().AccountId.IsEmpty());
  EXPECT_FALSE(shell->IsLoggedIn());
  EXPECT_FALSE(login().Customer);
  EXPECT_EQ(Top(), shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login));
  EXPECT_EQ(login().UserNameText->text(), "");
  EXPECT_EQ(login().UserPasswordText->text(), "");
  // Nothing of the customer stays on the summary for the next one to see.
  for (const auto& label : {home().AccountBalTxt, home().CustomerNameTxt, home().FutureTxt,
                            home().PrepaidCreditsTxt, home().UnappliedCreditsTxt})
    EXPECT_EQ(label->text(), "");
  // The one request is from the login. Logging out empties the labels without fetching a summary
  // for an account that is gone.
  EXPECT_EQ(FakeAccountService::Instance().Requests("GetAccountSummary").size(), 1u);
}

class SummaryTest : public LoginTest {
 protected:
  void LogInWithSummary(FakeAccountService::Reply summary) {
    // The reply is captured by value because the responder stays installed after this method has
    // returned and its argument is gone.
    FakeAccountService::Instance().Respond([summary](const FakeAccountService::Request& r) {
      return r.operation == "GetAccountSummary" ? summary : Answer(r);
    });
    Type("demo", "harvest");
    Tap();
  }
};

TEST_F(SummaryTest, OnlyTheFirstRecordShowsAndNegativeCreditsRaiseTheBalance) {
  // The first record gives 100 + 50 + 25 + 10 + 15 = 200, since subtracting -15 adds it. Showing
  // the second record instead would give 12, and adding the two would give 212.
  LogInWithSummary({200, Reply("GetAccountSummary", Summary("100.00", "50.00", "25.00", "-15.00") +
                                                        Summary("1", "1", "1", "1"))});
  EXPECT_EQ(home().AccountBalTxt->text(), "$200.00");
  EXPECT_EQ(home().FutureTxt->text(), "$100.00");
  EXPECT_EQ(home().UnappliedCreditsTxt->text(), "-$15.00");
}

TEST_F(SummaryTest, AnAmountTooLargeToSumEndsInTheFailureAlert) {
  // Each bucket at the top of the decimal range: the balance overflows while it is summed.
  const char* max = "79228162514264337593543950335";
  ::testing::internal::CaptureStderr();
  // Each amount can be read on its own; it is the first addition of two of them that leaves the
  // decimal range. The login has settled when this returns, so the log is complete before the
  // capture ends.
  LogInWithSummary({200, Reply("GetAccountSummary", Summary(max, max, max, "0"))});
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The customer reads what failed and what to try; the exact cause goes to the log.
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{AccountScreen::RequestFailedText});
  EXPECT_NE(log.find("Value was either too large or too small for a Decimal."), std::string::npos)
      << log;
  EXPECT_FALSE(OverlayOnScreen());
  // The balance stays empty, so a failed sum leaves no partial figure on the screen.
  EXPECT_EQ(home().AccountBalTxt->text(), "");
  EXPECT_EQ(Top(), shell->Screen<AccountHomePageController>(
                       SplitViewController::ScreenIndex::AccountHome));
  // The menu answers again: the overlay no longer takes the touches.
  EXPECT_EQ(shell->CurrentOverlay, nullptr);
}

TEST_F(SummaryTest, FailuresAlertHideTheOverlayAndKeepTheLabels) {
  const FailureCase cases[] = {
      {Fault("Summary unavailable."), AccountScreen::RequestFailedText},
      {Ok(NilReply("GetAccountSummary")), AccountScreen::NoDataText},
      {Ok(Reply("GetAccountSummary", "")), AccountScreen::NoDataText},
  };
  for (const auto& c : cases) {
    UIApplication::sharedApplication().resetForTesting();
    // The case before ended logged in, so the account is cleared and the login screen shown again
    // to let the next login start from the beginning.
    login().AccountId = sys::Guid::Empty();
    // Set ahead of the login so that the check below can tell a label left alone from one that was
    // emptied.
    home().AccountBalTxt->setText("before");
    shell->SetScreen(
        shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login));
    Settle();
    // Login itself succeeds in all three cases; only the summary fails, whether by a fault, by a
    // reply without a result or by a result without records.
    LogInWithSummary(c.reply);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{c.alert});
    EXPECT_EQ(home().AccountBalTxt->text(), "before");
    EXPECT_FALSE(OverlayOnScreen());
    // Going back leaves the summary in place: it is the only screen.
    EXPECT_EQ(Top(), shell->Screen<AccountHomePageController>(
                         SplitViewController::ScreenIndex::AccountHome));
  }
}

}  // namespace
