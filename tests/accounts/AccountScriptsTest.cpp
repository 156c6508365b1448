// The account screens end to end: `fieldapp --script` against the account service double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "AccountServiceDouble.h"
#include "PagesDouble.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "foundation/testsupport/TestCertificates.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "harvest";

struct ScriptRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class AccountScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() /
               ("fieldapp-account-scripts-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // Runs the script (with {{ROW}} filled in) against the service at `url`.
  ScriptRun Run(const std::string& name, const std::string& url, const std::string& row = "0") {
    return RunWith(name, url, {{"ROW", row}});
  }

  // Runs the script with its {{NAME}} placeholders filled in against the service at `url`;
  // {{ACCOUNT}} is the service's base address. `env` adds settings ("NAME='value' ...").
  ScriptRun RunWith(const std::string& name, const std::string& url,
                    std::vector<std::pair<std::string, std::string>> values,
                    const std::string& env = "") {
    std::string text = ReadFile(fs::path(FIELDAPP_ACCOUNT_SCRIPTS) / name);
    values.emplace_back("ACCOUNT", url.substr(0, url.find('/', url.find("://") + 3)));
    for (const auto& [key, value] : values)
      text = std::regex_replace(text, std::regex("\\{\\{" + key + "\\}\\}"), value);
    const fs::path script = scratch_ / name;
    std::ofstream(script) << text;
    // A run that hangs ends as status 124 instead of holding the suite up.
    const std::string command = "timeout 120 env XDG_DATA_HOME='" + (scratch_ / "data").string() +
                                "' FIELDAPP_ACCOUNT_SERVICE_URL_1='" + url + "' " + env + " '" +
                                FIELDAPP_EXE + "' --script '" + script.string() + "' >'" +
                                (scratch_ / "out").string() + "' 2>'" +
                                (scratch_ / "err").string() + "'";
    ScriptRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(scratch_ / "out");
    run.err = ReadFile(scratch_ / "err");
    // Whatever the script did, the password never reaches either stream.
    EXPECT_EQ(run.out.find(kPassword), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(kPassword), std::string::npos) << run.err;
    return run;
  }

  fs::path scratch_;
};

// The lines of a dump that describe a view with this outlet name.
std::vector<std::string> DumpLines(const std::string& out, const std::string& outlet) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.find(outlet) != std::string::npos) lines.push_back(line);
  return lines;
}

TEST_F(AccountScriptsTest, LoginFailuresShowTheirAlertsAndKeepTheForm) {
  AccountServiceDouble service;
  auto run = Run("login_failures.script", service.Url());
  ASSERT_EQ(run.status, 0) << run.err;
  // twoaccounts, noaccounts, noresult and faulty: the empty user name sent nothing.
  EXPECT_EQ(service.RequestCount(), 4u);
  auto name = DumpLines(run.out, "UserNameText");
  ASSERT_FALSE(name.empty()) << run.out;
  EXPECT_NE(name.back().find("\"faulty\""), std::string::npos) << name.back();
  EXPECT_NE(run.err.find("The account service is temporarily unavailable."), std::string::npos)
      << "the fault's text, in the log: " << run.err;
}

TEST_F(AccountScriptsTest, ARefusedConnectionShowsTheReplacementTextAndKeepsTheForm) {
  auto run =
      Run("login_refused.script",
          "http://127.0.0.1:" + std::to_string(fdn::UnusedLoopbackPort()) + "/AccountService.svc");
  ASSERT_EQ(run.status, 0) << run.err;
  auto name = DumpLines(run.out, "UserNameText");
  ASSERT_FALSE(name.empty()) << run.out;
  EXPECT_NE(name.back().find("\"demo\""), std::string::npos) << name.back();
}

TEST_F(AccountScriptsTest, AScriptFailingWhileALoginRunsExitsAtOnce) {
  // The login stays under way until the test ends: the app must not wait for it, nor for a
  // main thread that has left.
  AccountServiceDouble service;
  service.HoldReplies();
  auto run = Run("exit_during_login.script", service.Url());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("NoSuchButton"), std::string::npos) << run.err;
}

TEST_F(AccountScriptsTest, TheSampleCustomerVisitsEveryAccountScreen) {
  AccountServiceDouble service;
  auto run = Run("account_tour.script", service.Url());
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  auto tables = DumpLines(run.out, "InvoiceListTable");
  ASSERT_GE(tables.size(), 2u) << run.out;
  EXPECT_NE(tables[0].find("rows 100"), std::string::npos) << tables[0];
  EXPECT_NE(tables[1].find("rows 37"), std::string::npos) << tables[1];
  auto lines = DumpLines(run.out, "InvoiceItemTable");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].find("rows 0"), std::string::npos) << lines[0];
  auto document = DumpLines(run.out, "WebView");
  ASSERT_FALSE(document.empty());
  EXPECT_NE(document.back().find("application/pdf"), std::string::npos) << document.back();
  // After logout both fields are empty.
  auto names = DumpLines(run.out, "UserNameText");
  auto passwords = DumpLines(run.out, "UserPasswordText");
  ASSERT_FALSE(names.empty());
  ASSERT_FALSE(passwords.empty());
  EXPECT_NE(names.back().find("\"\""), std::string::npos) << names.back();
  EXPECT_NE(passwords.back().find("\"\""), std::string::npos) << passwords.back();
  // ...and the menu has lost its invoice and statement rows.
  const std::string afterLogout = run.out.substr(run.out.rfind("UserNameText"));
  EXPECT_EQ(afterLogout.find("\"Invoices\""), std::string::npos);
  EXPECT_EQ(afterLogout.find("\"Statements\""), std::string::npos);
}

TEST_F(AccountScriptsTest, DocumentsTakeOneRequestPerChunkAndShowTheirPages) {
  // Documents of 40000, 32000, 60000 and 45000 bytes take 3, 3, 4 and 4 chunk requests.
  const std::map<size_t, size_t> requestsBySize = {{40000, 3}, {32000, 3}, {60000, 4}, {45000, 4}};
  std::set<size_t> seen;
  for (int row = 0; row < 5; ++row) {
    AccountServiceDouble service;
    auto run = Run("statement_document.script", service.Url(), std::to_string(row));
    ASSERT_EQ(run.status, 0) << run.err;
    auto web = DumpLines(run.out, "WebView");
    ASSERT_FALSE(web.empty()) << run.out;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(web.back(), match,
                                  std::regex("application/pdf (\\d+) \"([^\"]*)\" height (\\d+)")))
        << web.back();
    const size_t size = std::stoul(match[1]);
    // The statement's first words, and letter pages across the view's 320 points one under
    // the other: more than one of them.
    EXPECT_EQ(match[2].str().rfind("Grainbelt Cooperative", 0), 0u) << web.back();
    const long pageHeight = std::lround(320 * 792.0 / 612);
    EXPECT_GE(std::stol(match[3]), 2 * pageHeight) << web.back();
    auto expected = requestsBySize.find(size);
    if (expected == requestsBySize.end()) continue;  // the 1 MB document is the bench's
    seen.insert(size);
    // Login, summary and statement list, then the chunks.
    EXPECT_EQ(service.RequestCount(), 3 + expected->second) << "document of " << size;
  }
  EXPECT_EQ(seen.size(), requestsBySize.size());
}

// A document that came whole but cannot be shown, empty or cut off halfway, is no page of
// its kind and size: the customer reads that the statement could not be shown and is back at
// the list, the cause in the log.
TEST_F(AccountScriptsTest, EmptyAndBrokenDocumentsSayTheStatementCouldNotBeShown) {
  struct Case {
    AccountServiceDouble::Documents documents;
    std::string cause;
  };
  const Case cases[] = {
      {AccountServiceDouble::Documents::Empty, "empty statement document"},
      {AccountServiceDouble::Documents::Broken, "no readable PDF document"},
  };
  for (const auto& c : cases) {
    AccountServiceDouble service;
    service.SetDocuments(c.documents);
    auto run = Run("statement_document.script", service.Url(), "0");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("This statement could not be shown. Please try again later."),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("PDF document,"), std::string::npos) << run.out;
    EXPECT_FALSE(DumpLines(run.out, "StatementListTableView").empty()) << run.out;
    EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
  }
}

// Started with SIGCHLD ignored, as some launchers leave it, the app still has its renderers'
// endings: a document the renderer cannot read is logged with the renderer's own cause (its
// exit status), and the statement is read as ever.
TEST_F(AccountScriptsTest, RenderersEndingsAreHadWhenTheAppIsStartedWithSigchldIgnored) {
  const std::string ignoring =
      "python3 -c 'import os,signal,sys; signal.signal(signal.SIGCHLD, "
      "signal.SIG_IGN); os.execv(sys.argv[1], sys.argv[1:])'";
  AccountServiceDouble broken;
  broken.SetDocuments(AccountServiceDouble::Documents::Broken);
  auto failed = RunWith("statement_document.script", broken.Url(), {{"ROW", "0"}}, ignoring);
  ASSERT_EQ(failed.status, 0) << failed.err;
  EXPECT_NE(failed.err.find("no readable PDF document"), std::string::npos) << failed.err;

  AccountServiceDouble service;
  auto run = RunWith("statement_document.script", service.Url(), {{"ROW", "0"}}, ignoring);
  ASSERT_EQ(run.status, 0) << run.err;
  auto web = DumpLines(run.out, "WebView");
  ASSERT_FALSE(web.empty()) << run.out;
  EXPECT_NE(web.back().find("\"Grainbelt Cooperative"), std::string::npos) << web.back();
}

// What the first customer showed, none of which may reach a dump of the second's session.
const char* const kFirstCustomerTexts[] = {"Demo Farms", "$170.00", "$100.00", "$15.00",
                                           "\"5000",  // the sample customer's invoice numbers
                                           "Page 2"};

TEST_F(AccountScriptsTest, TheNextCustomerSeesNothingOfThePreviousOne) {
  AccountServiceDouble service;
  auto run = Run("two_customers.script", service.Url());
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  // The script dumps only after the first customer logged out.
  for (const char* text : kFirstCustomerTexts)
    EXPECT_EQ(run.out.find(text), std::string::npos) << text;
  // While the lists failed they showed no rows at all.
  auto invoices = DumpLines(run.out, "InvoiceListTable");
  ASSERT_EQ(invoices.size(), 2u) << run.out;
  EXPECT_NE(invoices[0].find("rows 0"), std::string::npos) << invoices[0];
  EXPECT_NE(invoices[1].find("rows 3"), std::string::npos) << invoices[1];
  auto statements = DumpLines(run.out, "StatementListTableView");
  ASSERT_FALSE(statements.empty());
  EXPECT_NE(statements[0].find("rows 0"), std::string::npos) << statements[0];
  EXPECT_NE(statements.back().find("rows 2"), std::string::npos) << statements.back();
  EXPECT_EQ(run.out.find("LoadingOverlay"), std::string::npos);
}

// One dump's pager: the page label's line, and whether each button is enabled.
struct Pager {
  std::string label, table;
  bool previous = false, next = false;
};

std::vector<Pager> Pagers(const std::string& out) {
  const auto labels = DumpLines(out, "#InvPageTxt");
  const auto tables = DumpLines(out, "#InvoiceListTable");
  const auto previous = DumpLines(out, "#PrevInvPage");
  const auto next = DumpLines(out, "#NextInvPage");
  std::vector<Pager> pagers;
  if (tables.size() != labels.size() || previous.size() != labels.size() ||
      next.size() != labels.size())
    return pagers;
  const auto enabled = [](const std::string& line) {
    return line.find(" disabled") == std::string::npos;
  };
  for (size_t i = 0; i < labels.size(); ++i)
    pagers.push_back({labels[i], tables[i], enabled(previous[i]), enabled(next[i])});
  return pagers;
}

// With the list calls failing the first page never came: the pager says page 1 and offers no
// page beside it, so the first page the customer sees once the calls work is page 1. A failed
// page later keeps page 2 and its buttons, and Next then leads to page 3.
TEST_F(AccountScriptsTest, AfterAnOutageThePagerStaysOnThePageShown) {
  AccountServiceDouble service;
  auto run = Run("invoices_outage.script", service.Url());
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const auto pagers = Pagers(run.out);
  ASSERT_EQ(pagers.size(), 3u) << run.out;
  EXPECT_NE(pagers[0].label.find("\"Page 1\""), std::string::npos) << pagers[0].label;
  EXPECT_NE(pagers[0].table.find("rows 0"), std::string::npos) << pagers[0].table;
  EXPECT_FALSE(pagers[0].previous);
  EXPECT_FALSE(pagers[0].next) << "Next would open page 2 before page 1 was seen";
  EXPECT_NE(pagers[1].label.find("\"Page 2\""), std::string::npos) << pagers[1].label;
  EXPECT_NE(pagers[1].table.find("rows 100"), std::string::npos) << pagers[1].table;
  EXPECT_TRUE(pagers[1].previous);
  EXPECT_TRUE(pagers[1].next);
  EXPECT_NE(pagers[2].label.find("\"Page 3\""), std::string::npos) << pagers[2].label;
  EXPECT_NE(pagers[2].table.find("rows 37"), std::string::npos) << pagers[2].table;
}

TEST_F(AccountScriptsTest, ADocumentServiceIgnoringTheOffsetEndsInTheFailureAlert) {
  // Two documents whose second chunk comes back as their start again.
  for (const char* row : {"1", "3"}) {
    AccountServiceDouble service;
    auto run = Run("statement_ignores_offset.script", service.Url(), row);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    // Login, summary and statement list, two chunks, then the list again on going back.
    EXPECT_EQ(service.RequestCount(), 6u) << row;
    EXPECT_EQ(run.out.find("LoadingOverlay"), std::string::npos);
    EXPECT_EQ(run.out.find("application/pdf"), std::string::npos);
  }
}

TEST_F(AccountScriptsTest, ALoginUnderAPageDownloadLeavesNoOverlay) {
  AccountServiceDouble service;
  PagesDouble pages;
  const std::string base = pages.Url("");
  auto run =
      RunWith("login_under_markets.script", service.Url(), {{"PAGES", base}},
              "FIELDAPP_BIDS_PAGE_URL_FORMAT='" + pages.BidsAddressFormat() +
                  "' FIELDAPP_MARKETS_PAGE_URL_FORMAT='" + pages.MarketsAddressFormat() + "'");
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  // The page came after the summary; the dump taken when all was idle shows no overlay.
  EXPECT_EQ(run.out.find("LoadingOverlay"), std::string::npos) << run.out;
}

TEST_F(AccountScriptsTest, OverHttpsTheAuthorityNamedBySettingIsTrustedAndOneConnectionServes) {
  fdn::TestCertificates certificates;
  AccountServiceDouble service(0, AccountServiceDouble::DefaultFixtures(), &certificates);
  ASSERT_EQ(service.Url().rfind("https://", 0), 0u);
  const fs::path authority = scratch_ / "authority.pem";
  certificates.WriteAuthorityFile(authority.string());

  // The system's store alone does not know the double's authority.
  auto refused =
      RunWith("bad_address.script", service.Url(), {{"EXPECT", "You could not be logged in."}});
  EXPECT_EQ(refused.status, 0) << refused.err << refused.out;
  EXPECT_NE(refused.err.find("The connection to the service failed."), std::string::npos)
      << "the cause, in the log: " << refused.err;
  EXPECT_EQ(service.RequestCount(), 0u);

  const long handshakesBefore = service.HandshakeCount();
  auto run = RunWith("statement_document.script", service.Url(), {{"ROW", "3"}},
                     "FIELDAPP_EXTRA_CA_FILE='" + authority.string() + "'");
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  auto web = DumpLines(run.out, "WebView");
  ASSERT_FALSE(web.empty()) << run.out;
  EXPECT_NE(web.back().find("application/pdf 45000"), std::string::npos) << web.back();
  // Login, summary, statement list and the document's chunks, one after another: one
  // connection, one handshake.
  EXPECT_GT(service.RequestCount(), 4u);
  EXPECT_EQ(service.ConnectionCount(), 1u);
  EXPECT_EQ(service.HandshakeCount() - handshakesBefore, 1);
}

TEST_F(AccountScriptsTest, AnUnusableAddressStopsTheAppBeforeItSendsAnything) {
  AccountServiceDouble service;
  // Whether the endpoint is the one in use or not: the start fails with the setting's line,
  // and the service hears nothing.
  const std::pair<const char*, const char*> bad[] = {
      {"FIELDAPP_ACCOUNT_SERVICE_URL_0='not a url'",
       "FIELDAPP_ACCOUNT_SERVICE_URL_0: 'not a url': The service address is not an http or "
       "https URL."},
      {"FIELDAPP_ACCOUNT_SERVICE_URL_2='http://accounts.example.com/x'",
       "FIELDAPP_ACCOUNT_SERVICE_URL_2: 'http://accounts.example.com/x': The account service "
       "address must use https"},
  };
  for (const auto& [setting, message] : bad) {
    auto run = RunWith("statement_document.script", service.Url(), {{"ROW", "1"}}, setting);
    EXPECT_NE(run.status, 0) << setting;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("exit code 2"), std::string::npos) << run.err;
  }
  EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(AccountScriptsTest, AmountsThatCannotBeSummedEndInTheFailureAlert) {
  AccountServiceDouble service;
  auto run = Run("huge_amounts.script", service.Url());
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.out.find("LoadingOverlay"), std::string::npos);
  // The exact cause of each alert goes to the log.
  const std::string cause = "Value was either too large or too small for a Decimal.";
  const auto first = run.err.find(cause);
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_NE(run.err.find(cause, first + 1), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find(cause), std::string::npos) << "not in an alert";
}

}  // namespace
