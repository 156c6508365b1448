/*
 * Runs the account screens inside the test process against a SOAP service that the same process
 * answers. main gives the run its own data folder, starts the single service and points the three
 * service address settings at it before any test runs. A posted request is cut down to an
 * operation name and its body, recorded, and passed to the responder the current test installed.
 * The fixture builds the shell and its screens by hand, and tests then read back the recorded
 * requests, the alerts and the screen on top. Responder and request record are shared with the
 * server's handler, so a mutex guards both.
 */
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "AccountTestSupport.h"
#include "accounts/AccountHomePageController.h"
#include "accounts/AccountInvoiceDataController.h"
#include "accounts/AccountInvoicesController.h"
#include "accounts/AccountLoginController.h"
#include "accounts/AccountStatementViewController.h"
#include "accounts/AccountStatementsListController.h"
#include "foundation/Folders.h"
#include "service/ServiceClientFactory.h"
#include "settings/Settings.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"
#include "ui/UIWebView.h"

namespace {

constexpr const char* kNamespace = "http://schemas.fieldapp.example/2014/account";
// Owned by Start and Stop. Instance dereferences it unchecked, so it may be called only between
// the two.
FakeAccountService* g_service = nullptr;

// Inserts the body as it stands, so callers pass well-formed XML. The prefixes declared here, s
// and i, are the ones Fault and NilReply rely on.
std::string Envelope(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>" +
         body + "</s:Body></s:Envelope>";
}

// A table whose prototype cell carries labels tagged 1 to `labels` in its content view.
std::shared_ptr<UITableView> TableWithPrototype(const std::string& cellId, int labels) {
  auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400));
  // The builder captures by value because the parameters are gone once this function has returned.
  table->registerPrototype(cellId, [cellId, labels] {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, cellId);
    cell->setFrame(CGRectMake(0, 0, 320, 36));
    for (int tag = 1; tag <= labels; ++tag) {
      // Labels stand side by side, 60 points each: tag 1 starts at x 0 and tag 5 at 240, ending at
      // 300 within the 320-point cell.
      auto label = std::make_shared<UILabel>(CGRectMake(60.0 * (tag - 1), 0, 60, 36));
      label->setTag(tag);
      cell->contentView()->addSubview(label);
    }
    return cell;
  });
  return table;
}

// Loads the view before the screen is returned, since SetUp adds tables to view() straight
// afterwards.
template <class C>
std::shared_ptr<C> Screen() {
  auto screen = std::make_shared<C>();
  screen->loadView();
  return screen;
}

std::shared_ptr<UILabel> Label() {
  return std::make_shared<UILabel>();
}
std::shared_ptr<UIButton> Button() {
  return std::make_shared<UIButton>();
}

}  // namespace

FakeAccountService& FakeAccountService::Instance() {
  return *g_service;
}
void FakeAccountService::Start() {
  g_service = new FakeAccountService();
}
void FakeAccountService::Stop() {
  delete g_service;
  g_service = nullptr;
}

FakeAccountService::FakeAccountService()
    : server_([this](httplib::Server& server) {
        server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
          std::string action = req.get_header_value("SOAPAction");
          // SOAP 1.1 clients send the action in quotes; left in, the closing quote would end up in
          // the operation name.
          action.erase(std::remove(action.begin(), action.end(), '"'), action.end());
          Reply reply = Answer({action.substr(action.rfind('/') + 1), req.body});
          res.status = reply.status;
          res.set_content(reply.body, "text/xml; charset=utf-8");
        });
      }) {}

std::string FakeAccountService::Url() const {
  return server_.Url("/AccountService.svc");
}

// Also empties the record, so Requests covers only what arrived since the latest call.
void FakeAccountService::Respond(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
  requests_.clear();
}

std::vector<FakeAccountService::Request> FakeAccountService::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Filters the copy the other overload took under the lock, keeping the order of arrival.
std::vector<FakeAccountService::Request> FakeAccountService::Requests(
    const std::string& operation) {
  std::vector<Request> matching;
  for (auto& request : Requests())
    if (request.operation == operation) matching.push_back(request);
  return matching;
}

// Records the request before answering, so even a call that ends in a fault is listed. The
// responder is copied and then run outside the lock, so it may itself call Requests or Respond,
// and a slow one does not block other threads.
FakeAccountService::Reply FakeAccountService::Answer(Request request) {
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    responder = responder_;
  }
  if (!responder) return Fault("No answer was set for " + request.operation);
  return responder(request);
}

// The result goes in unescaped, so it may be nested XML: Reply("Login", "5") wraps 5 in
// LoginResult inside LoginResponse.
std::string Reply(const std::string& operation, const std::string& result) {
  return Envelope("<" + operation + "Response xmlns=\"" + kNamespace + "\"><" + operation +
                  "Result>" + result + "</" + operation + "Result></" + operation + "Response>");
}

// Marks the result as null through i:nil, which differs from an empty result element.
std::string NilReply(const std::string& operation) {
  return Envelope("<" + operation + "Response xmlns=\"" + kNamespace + "\"><" + operation +
                  "Result i:nil=\"true\"/></" + operation + "Response>");
}

FakeAccountService::Reply Ok(std::string envelope) {
  return {200, std::move(envelope)};
}

// SOAP 1.1 over HTTP carries faults with status 500. The text is not escaped.
FakeAccountService::Reply Fault(const std::string& text) {
  return {500, Envelope("<s:Fault><faultcode>s:Server</faultcode><faultstring>" + text +
                        "</faultstring></s:Fault>")};
}

// Finds the first element of that name with any prefix or attributes, holding text only: <a:Id
// x="1">7</a:Id> gives "7". An empty pair of tags gives an empty string, while <Id/> or no element
// gives "(absent)". Entities are not decoded.
std::string Value(const std::string& body, const std::string& element) {
  std::smatch match;
  const std::regex pattern("<(?:\\w+:)?" + element + "(?: [^>]*)?>([^<]*)</");
  if (!std::regex_search(body, match, pattern)) return "(absent)";
  return match[1];
}

// Yields one entry per request, "(absent)" included, so positions match those in
// Requests(operation).
std::vector<std::string> RequestValues(const std::string& operation, const std::string& element) {
  std::vector<std::string> values;
  for (const auto& request : FakeAccountService::Instance().Requests(operation))
    values.push_back(Value(request.body, element));
  return values;
}

void AccountScreensTest::SetUp() {
  PlatformTest::SetUp();
  // The service outlives the single test, so the previous test's responder and record are dropped
  // here. Until a test sets its own responder, calls are answered with a fault.
  FakeAccountService::Instance().Respond({});

  shell = std::make_shared<SplitViewController>();
  shell->loadView();
  shell->Navigation = std::make_shared<UINavigationController>();

  auto login = Screen<AccountLoginController>();
  login->LoginButton = Button();
  login->UserNameText = std::make_shared<UITextField>();
  login->UserPasswordText = std::make_shared<UITextField>();
  login->UserPasswordText->setSecureTextEntry(true);
  shell->SetScreenController(SplitViewController::ScreenIndex::Login, login);

  auto home = Screen<AccountHomePageController>();
  home->AccountBalTxt = Label();
  home->CurrentTxt = Label();
  home->CustomerNameTxt = Label();
  home->FutureTxt = Label();
  home->LogoutButton = Button();
  home->NinetyAndOverTxt = Label();
  home->OneToThirtyTxt = Label();
  home->PrepaidCreditsTxt = Label();
  home->SixtyToNinetyTxt = Label();
  home->ThirtyToSixtyTxt = Label();
  home->UnappliedCreditsTxt = Label();
  shell->SetScreenController(SplitViewController::ScreenIndex::AccountHome, home);

  auto invoices = Screen<AccountInvoicesController>();
  invoices->BalanceTxt = Label();
  invoices->InvoiceListTable = TableWithPrototype(InvoiceListSource::CellIdentifier, 4);
  invoices->InvPageTxt = Label();
  invoices->NextInvPage = Button();
  invoices->PrevInvPage = Button();
  invoices->TotalTxt = Label();
  invoices->view()->addSubview(invoices->InvoiceListTable);
  shell->SetScreenController(SplitViewController::ScreenIndex::Invoices, invoices);

  auto detail = Screen<AccountInvoiceDataController>();
  detail->DateTxt = Label();
  detail->InvoiceBalanceTxt = Label();
  detail->InvoiceIdTxt = Label();
  detail->InvoiceItemTable = TableWithPrototype(InvoiceItemsListSource::CellIdentifier, 5);
  detail->InvoiceTotalTxt = Label();
  detail->ReturnToListButton = Button();
  detail->view()->addSubview(detail->InvoiceItemTable);
  shell->SetScreenController(SplitViewController::ScreenIndex::InvoiceData, detail);

  auto statements = Screen<AccountStatementsListController>();
  statements->AccountName = Label();
  statements->StatementListTableView = TableWithPrototype(StatementListSource::CellIdentifier, 2);
  statements->view()->addSubview(statements->StatementListTableView);
  shell->SetScreenController(SplitViewController::ScreenIndex::StatementsList, statements);

  auto document = Screen<AccountStatementViewController>();
  document->ReturnBtn = Button();
  document->WebView = std::make_shared<UIWebView>();
  shell->SetScreenController(SplitViewController::ScreenIndex::StatementView, document);

  // Initialized only after every screen has its outlets and is registered with the shell, so none
  // of them meets a half-built neighbour.
  login->Initialize(shell.get());
  home->Initialize(shell.get());
  invoices->Initialize(shell.get());
  detail->Initialize(shell.get());
  statements->Initialize(shell.get());
  document->Initialize(shell.get());

  window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  window->setRootViewController(shell->Navigation);
  window->makeKeyAndVisible();
}

void AccountScreensTest::TearDown() {
  // Work still queued runs while the window and shell exist, before the base class tears down.
  Settle();
  window.reset();
  PlatformTest::TearDown();
}

void AccountScreensTest::Settle() {
  fdn::MainLoop::Main().RunUntilIdle();
}

// Doubles as a check: each alert shown must carry the common title and exactly one button, and a
// mismatch fails the test without stopping it.
std::vector<std::string> AccountScreensTest::AlertTexts() {
  std::vector<std::string> texts;
  for (const auto& alert : UIApplication::sharedApplication().shownAlerts()) {
    EXPECT_EQ(alert->title(), AccountScreen::AlertTitle);
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{AccountScreen::AlertButtonTitle});
    texts.push_back(alert->message());
  }
  return texts;
}

std::shared_ptr<UIViewController> AccountScreensTest::Top() const {
  return shell->Navigation->topViewController();
}

// Looks at the direct subviews of the shell's view only; an overlay nested deeper is not found.
bool AccountScreensTest::OverlayOnScreen() const {
  for (const auto& view : shell->view()->subviews())
    if (std::dynamic_pointer_cast<LoadingOverlay>(view)) return true;
  return false;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The app's folders and its account service endpoint, both private to this run.
  char folder[] = "/tmp/fieldapp-accounts-XXXXXX";
  // mkdtemp writes the final name into the array, which is why it is not a string constant.
  if (!mkdtemp(folder)) return 2;
  // Set before EnsureStandard, so that the standard folders are made inside the temporary one.
  setenv("XDG_DATA_HOME", folder, 1);
  fdn::Folders::EnsureStandard();
  FakeAccountService::Start();
  // Needs the started service, whose address is known only now. All three endpoints get it, so
  // whichever is in use leads to the double.
  setenv(Settings::kAccountServiceUrlVariables[1], FakeAccountService::Instance().Url().c_str(), 1);
  setenv(Settings::kAccountServiceUrlVariables[0], FakeAccountService::Instance().Url().c_str(), 1);
  setenv(Settings::kAccountServiceUrlVariables[2], FakeAccountService::Instance().Url().c_str(), 1);
  fdn::MainLoop::Main();
  // The result is kept so that the service and folder can be cleared away before it becomes the
  // exit code.
  const int result = RUN_ALL_TESTS();
  FakeAccountService::Stop();
  std::filesystem::remove_all(folder);
  return result;
}
