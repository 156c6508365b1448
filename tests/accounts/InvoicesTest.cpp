/*
 * Drives the invoice list, the invoice detail and the sub-account list against a fake account
 * service that serves 237 generated invoices. A test shows a screen or presses a button, runs the
 * main loop until the reply has been handled, then compares labels, rows, alerts and the recorded
 * requests. The account id is set straight on the login screen, so no login is sent. Tests of
 * failures swap the responder or flip a flag it reads, then check that the page on screen and the
 * pager still agree.
 */
#include <fmt/format.h>

#include <atomic>

#include "AccountTestSupport.h"
#include "accounts/AccountInvoiceDataController.h"
#include "accounts/AccountInvoicesController.h"
#include "accounts/AccountLoginController.h"
#include "accounts/AccountSubAccountListController.h"
#include "ui/NSString.h"
#include "ui/UIButton.h"
#include "ui/UIFont.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

namespace {

// Gives two full pages of 100 and a last one of 37, so first, middle and last page each put the
// pager buttons in a different state.
constexpr int kInvoiceCount = 237;
const sys::Guid kAccount = sys::Guid::Parse("6f1c2a9e-4b7d-4c1e-9a55-3d2e1f0a7b10");

// Invoice n (from 0): number 1000 + n, dated 7 March 2015, balance n.25, total n.50.
std::string Invoice(int n) {
  // The id counts from n + 1, so row 2 of the first page has an id ending in 003 although its
  // number is 1002. Balance and total differ in their cents, so a swapped column or sum shows up
  // in a test.
  return fmt::format(
      "<InvoiceSummary><Balance>{0}.25</Balance><InvoiceDate>2015-03-07T00:00:00</InvoiceDate>"
      "<InvoiceId>00000000-0000-0000-0000-{1:012}</InvoiceId><InvoiceNumber>{2}</InvoiceNumber>"
      "<Total>{0}.50</Total></InvoiceSummary>",
      n, n + 1, 1000 + n);
}

// Rows stop at the last invoice: offset 200 with size 100 gives invoices 200 to 236. An offset of
// 237 or more gives an envelope with no rows.
std::string Page(int offset, int size) {
  std::string rows;
  for (int n = offset; n < std::min(offset + size, kInvoiceCount); ++n) rows += Invoice(n);
  return Reply("SearchInvoices", rows);
}

// The arguments follow the order of the columns on screen, while the elements follow their field
// numbers. The numbered placeholders do the mapping, so name, the first argument, lands in Field28
// and code in Field01.
std::string LineItem(const char* name, const char* code, const char* price, const char* quantity,
                     const char* amount) {
  return fmt::format(
      "<InvoiceLineItem><Field01>{1}</Field01><Field28>{0}</Field28><Field39>{2}</Field39>"
      "<Field45>{3}</Field45><Field50>{4}</Field50></InvoiceLineItem>",
      name, code, price, quantity, amount);
}

// The 237 invoices, paged as asked, and two line items for any invoice.
FakeAccountService::Reply Answer(const FakeAccountService::Request& request) {
  // Offset and size are read from the request instead of being assumed, so a screen that asks for
  // the wrong page gets the wrong rows. In the braces, Reply is the function that makes the
  // envelope, not the struct being returned.
  if (request.operation == "SearchInvoices")
    return {200, Page(std::stoi(Value(request.body, "rowOffset")),
                      std::stoi(Value(request.body, "pageSize")))};
  if (request.operation == "GetInvoiceDetail")
    return {200, Reply("GetInvoiceDetail",
                       "<LineItems>" + LineItem("Seed corn", "SC-1", "12.50", "2.5", "31.25") +
                           LineItem("Freight", "FR", "5", "1", "5.00") + "</LineItems>")};
  // An operation the tests did not plan for becomes a fault, which the screens report as an alert.
  return Fault("Unexpected " + request.operation);
}

class InvoicesTest : public AccountScreensTest {
 protected:
  // The base SetUp must come first because it makes the shell and its screens. The invoice screens
  // take the account from the login screen, so setting AccountId there stands in for logging in.
  void SetUp() override {
    AccountScreensTest::SetUp();
    shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)->AccountId =
        kAccount;
    FakeAccountService::Instance().Respond(Answer);
  }

  void Show() {
    shell->SetScreen(
        shell->Screen<AccountInvoicesController>(SplitViewController::ScreenIndex::Invoices));
    Settle();
  }
  // Sends the button's action and waits for its outcome, so callers can check the result on the
  // next line. To look at the state before the reply, as the detail test does, a test must act
  // without this helper.
  void Press(const std::shared_ptr<UIButton>& button) {
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    Settle();
  }
  // Gives the texts in the order of the cell's subviews, which is the column order. It is empty
  // when the table has no cell for the row, and the cast requires each subview to be a label.
  std::vector<std::string> Row(UITableView& table, long row) {
    std::vector<std::string> texts;
    auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    if (!cell) return texts;
    for (const auto& view : cell->contentView()->subviews())
      texts.push_back(std::static_pointer_cast<UILabel>(view)->text());
    return texts;
  }
  // Covers the requests recorded since the current responder was installed; the failure tests
  // count on Respond starting a new record.
  std::vector<std::string> Offsets() { return RequestValues("SearchInvoices", "rowOffset"); }

  AccountInvoicesController& list() {
    return *shell->Screen<AccountInvoicesController>(SplitViewController::ScreenIndex::Invoices);
  }
  AccountInvoiceDataController& detail() {
    return *shell->Screen<AccountInvoiceDataController>(
        SplitViewController::ScreenIndex::InvoiceData);
  }
};

TEST_F(InvoicesTest, PagesOfOneHundredWithTheirButtonsLabelAndSums) {
  // The sums follow from the generated rows. Page 1 adds 0 to 99, which is 4950, plus 100 times
  // 0.25, giving 4975.00. Page 3 adds 200 to 236, which is 37 times 218 or 8066, plus 37 times
  // 0.25, giving 8075.25.
  struct Expected {
    size_t rows;
    bool previous, next;
    const char *label, *balance, *total;
  };
  // Page sums: rows n.25 and n.50 for n in the page only.
  const Expected pages[] = {
      {100, false, true, "Page 1", "$4,975.00", "$5,000.00"},
      {100, true, true, "Page 2", "$14,975.00", "$15,000.00"},
      {37, true, false, "Page 3", "$8,075.25", "$8,084.50"},
  };
  Show();
  for (size_t i = 0; i < std::size(pages); ++i) {
    // The first page is already there from Show, so Next is pressed before the second and third
    // checks only.
    if (i > 0) Press(list().NextInvPage);
    const auto& e = pages[i];
    EXPECT_EQ(list().Invoices.size(), e.rows) << i;
    EXPECT_EQ(list().InvoiceListTable->numberOfRowsInSection(0), static_cast<long>(e.rows));
    EXPECT_EQ(list().PrevInvPage->isEnabled(), e.previous) << i;
    EXPECT_EQ(list().NextInvPage->isEnabled(), e.next) << i;
    EXPECT_EQ(list().InvPageTxt->text(), e.label);
    EXPECT_EQ(list().BalanceTxt->text(), e.balance) << i;
    EXPECT_EQ(list().TotalTxt->text(), e.total) << i;
    EXPECT_FALSE(OverlayOnScreen());
  }
  // One request for each page shown: the offset is the page index times 100, and no page is
  // fetched ahead or twice.
  EXPECT_EQ(Offsets(), (std::vector<std::string>{"0", "100", "200"}));
  auto request = FakeAccountService::Instance().Requests("SearchInvoices").back().body;
  EXPECT_EQ(Value(request, "accountId"), kAccount.ToString());
  EXPECT_EQ(Value(request, "pageSize"), "100");

  // Previous fetches page 2 again from the service instead of showing rows kept from the first
  // visit.
  Press(list().PrevInvPage);
  EXPECT_EQ(Offsets().back(), "100");
  EXPECT_EQ(list().InvPageTxt->text(), "Page 2");
}

TEST_F(InvoicesTest, RowsAlternateColoursAndShowTheirFields) {
  Show();
  auto& table = *list().InvoiceListTable;
  EXPECT_EQ(Row(table, 0), (std::vector<std::string>{"1000", "3/7/2015", "$0.25", "$0.50"}));
  EXPECT_EQ(Row(table, 3), (std::vector<std::string>{"1003", "3/7/2015", "$3.25", "$3.50"}));
  // The exact grey matters, since the cell's colour is compared for equality. Even rows are white,
  // counting from row 0.
  const UIColor grey = UIColor::colorWithRed(0.85f, 0.85f, 0.85f, 1);
  for (long row = 0; row < 4; ++row) {
    auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->backgroundColor(), row % 2 == 0 ? UIColor::whiteColor() : grey) << row;
  }
  EXPECT_EQ(table.delegate()->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)),
            36);
}

TEST_F(InvoicesTest, AColumnIsSetInTheSizeItsWidestTextOnThePageNeeds) {
  // Page 1 has one balance far wider than the column, in a row out of view; page 2 none.
  FakeAccountService::Instance().Respond([](const FakeAccountService::Request& request) {
    std::string page = Page(std::stoi(Value(request.body, "rowOffset")), 100);
    if (Value(request.body, "rowOffset") == "0") {
      // The tags are part of the search text, so it matches the balance of invoice 90 alone. That
      // invoice is row 90 of page 1, well below the part of the table that is visible at first.
      const std::string wide = "<Balance>90.25</Balance>";
      page.replace(page.find(wide), wide.size(), "<Balance>99999999.25</Balance>");
    }
    return FakeAccountService::Reply{200, page};
  });
  // Columns as the storyboards have them: 13 points, shrinking to 9.
  auto& table = *list().InvoiceListTable;
  // This must be registered before Show, so that the cells made for the first page already have
  // fonts that can shrink.
  table.registerPrototype(InvoiceListSource::CellIdentifier, [] {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                                  InvoiceListSource::CellIdentifier);
    cell->setFrame(CGRectMake(0, 0, 320, 36));
    for (int tag = 1; tag <= 4; ++tag) {
      // Four columns of 76 points start at 8, 84, 160 and 236 and end at 312, inside the 320 point
      // cell. Tag 3 is the balance, the column this test widens.
      auto label = std::make_shared<UILabel>(CGRectMake(8 + 76.0 * (tag - 1), 0, 76, 36));
      label->setTag(tag);
      label->setFont(UIFont::systemFontOfSize(13));
      label->setMinimumFontSize(9);
      cell->contentView()->addSubview(label);
    }
    return cell;
  });
  Show();
  // The return type is spelled out because the two branches give a label pointer and nullptr. A
  // missing cell is recorded with EXPECT_TRUE, as the fatal ASSERT form cannot be used in a
  // function that returns a value.
  auto balance = [&](long row) -> std::shared_ptr<UILabel> {
    auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    EXPECT_TRUE(cell) << row;
    return cell ? std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(3)) : nullptr;
  };
  auto sizeOf = [&](long row) {
    auto label = balance(row);
    return label ? label->displayedFont()->pointSize() : 0.0;
  };
  // Row 0 holds only "$0.25", which fits at 13 points. A smaller size here can therefore come only
  // from measuring the whole page, not the row or the visible rows.
  const double size = sizeOf(0);
  EXPECT_LT(size, 13) << "the column's widest text is out of view but on the page";
  EXPECT_EQ(sizeOf(1), size);
  // Row 90 starts 3240 points down, so it has to be scrolled into view before its own label can be
  // compared with the others.
  table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(90, 0));
  EXPECT_EQ(sizeOf(90), size);
  auto wide = balance(90);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->text(), "$99,999,999.25");
  // A shared size is not enough: the wide amount must also fit its label at that size, or it would
  // be cut off.
  EXPECT_LE(NSString(wide->text()).sizeWithFont(wide->displayedFont()).width,
            wide->bounds().Width());

  // The size is worked out anew for each page. Carrying over the one from page 1 would leave page
  // 2 needlessly small.
  Press(list().NextInvPage);
  EXPECT_EQ(sizeOf(0), 13) << "the next page's texts fit the column at its own size";
}

TEST_F(InvoicesTest, AFailedPageKeepsTheRowsAndThePageShown) {
  const FailureCase cases[] = {
      {Fault("Search failed."), AccountScreen::RequestFailedText},
      {Ok(NilReply("SearchInvoices")), AccountScreen::NoDataText},
  };
  Show();
  for (const auto& c : cases) {
    // Clears the alert of the case before, so that each round can expect exactly one alert.
    UIApplication::sharedApplication().resetForTesting();
    FakeAccountService::Instance().Respond(
        [&c](const FakeAccountService::Request&) { return c.reply; });
    Press(list().NextInvPage);
    // Each failed press asked for the page after the one on screen.
    EXPECT_EQ(Offsets(), std::vector<std::string>{"100"});
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{c.alert});
    EXPECT_FALSE(OverlayOnScreen());
    EXPECT_EQ(Top(),
              shell->Screen<AccountInvoicesController>(SplitViewController::ScreenIndex::Invoices));
    EXPECT_EQ(list().Invoices.size(), 100u);
    EXPECT_EQ(list().InvPageTxt->text(), "Page 1");
    // Page counts from 0 while the label counts from 1. Were it moved on before the reply
    // succeeded, the second failing press would ask for offset 200.
    EXPECT_EQ(list().Page, 0);
  }

  // The next press asks for the page after the one on screen, not one further.
  FakeAccountService::Instance().Respond(Answer);
  Press(list().NextInvPage);
  EXPECT_EQ(Offsets(), std::vector<std::string>{"100"});
  EXPECT_EQ(list().InvPageTxt->text(), "Page 2");
}

// The service out, then back: whatever page failed, the pager names the page whose rows are on
// screen and its buttons lead to the pages beside that one.
TEST_F(InvoicesTest, AfterAFailedPageThePagerLeadsFromThePageShown) {
  // A flag is flipped instead of installing another responder, so the recorded requests run on
  // through the whole test and show the order of outage and recovery.
  std::atomic<bool> out = true;  // read on the service's thread
  FakeAccountService::Instance().Respond([&out](const FakeAccountService::Request& request) {
    return out ? Fault("Service unavailable.") : Answer(request);
  });
  // Nothing has come yet: the first page, empty, with no page beside it to go to.
  Show();
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{AccountScreen::RequestFailedText});
  EXPECT_EQ(list().InvoiceListTable->numberOfRowsInSection(0), 0);
  EXPECT_EQ(list().InvPageTxt->text(), "Page 1");
  EXPECT_FALSE(list().PrevInvPage->isEnabled());
  EXPECT_FALSE(list().NextInvPage->isEnabled()) << "Next would skip the first page";
  EXPECT_EQ(list().BalanceTxt->text(), "") << "no sum of rows that never came";

  // The service back, the list visited again shows the first page.
  out = false;
  // Leaving for the login screen first makes the list appear again, and appearing is what fetches
  // its page.
  shell->SetScreen(shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login));
  Show();
  // The failed first visit and this one both asked for offset 0, so the failure did not count as a
  // page shown.
  EXPECT_EQ(Offsets(), (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(list().InvPageTxt->text(), "Page 1");
  EXPECT_TRUE(list().NextInvPage->isEnabled());

  // From the last page Previous fails twice: each press asks for page 2, not one further back,
  // and Next stays off as it was for page 3.
  Press(list().NextInvPage);
  Press(list().NextInvPage);
  ASSERT_EQ(list().InvPageTxt->text(), "Page 3");
  out = true;
  for (int press = 0; press < 2; ++press) {
    // The request is for offset 100 on both presses, because the page is still index 2 after the
    // first failure. Stepping back before success would make the second press ask for offset 0.
    Press(list().PrevInvPage);
    EXPECT_EQ(Offsets().back(), "100") << press;
    EXPECT_EQ(list().InvPageTxt->text(), "Page 3");
    EXPECT_TRUE(list().PrevInvPage->isEnabled());
    EXPECT_FALSE(list().NextInvPage->isEnabled());
    EXPECT_EQ(list().Invoices.size(), 37u);
  }
  out = false;
  Press(list().PrevInvPage);
  EXPECT_EQ(Offsets().back(), "100");
  EXPECT_EQ(list().InvPageTxt->text(), "Page 2");
  // From page 2 a failed Next leaves both buttons leading beside page 2.
  out = true;
  // The same rule going forward: the request is for page 3, but the position stays at page 2, so
  // the Previous press below leads to offset 0 and not back to 100.
  Press(list().NextInvPage);
  EXPECT_EQ(Offsets().back(), "200");
  EXPECT_EQ(list().InvPageTxt->text(), "Page 2");
  EXPECT_TRUE(list().PrevInvPage->isEnabled());
  EXPECT_TRUE(list().NextInvPage->isEnabled());
  out = false;
  Press(list().PrevInvPage);
  EXPECT_EQ(Offsets().back(), "0");
  EXPECT_EQ(list().InvPageTxt->text(), "Page 1");
}

// Both rows can be read, since each balance is just the largest decimal. Adding the second to the
// first is what overflows, so the failure comes after a good reply while the page is being summed.
TEST_F(InvoicesTest, PageSumsOutOfTheDecimalRangeEndLikeAFailedPage) {
  Show();
  const std::string max = "79228162514264337593543950335";
  FakeAccountService::Instance().Respond([&max](const FakeAccountService::Request&) {
    std::string row = "<InvoiceSummary><Balance>" + max + "</Balance><Total>1</Total>" +
                      "<InvoiceDate>2015-03-07T00:00:00</InvoiceDate></InvoiceSummary>";
    return FakeAccountService::Reply{200, Reply("SearchInvoices", row + row)};
  });
  Press(list().NextInvPage);
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{AccountScreen::RequestFailedText});
  EXPECT_FALSE(OverlayOnScreen());
  EXPECT_EQ(Top(),
            shell->Screen<AccountInvoicesController>(SplitViewController::ScreenIndex::Invoices));
  // The rows, label and page index all belong to the old page, so nothing of the page that could
  // not be summed may be left behind.
  EXPECT_EQ(list().Invoices.size(), 100u);
  EXPECT_EQ(list().InvPageTxt->text(), "Page 1");
  EXPECT_EQ(list().Page, 0);
}

TEST_F(InvoicesTest, ForgettingTheCustomerEmptiesTheListAndTheDetail) {
  Show();
  // Going to page 2 first makes the check that Page returns to 0 mean something; from the first
  // page it would hold without any reset.
  Press(list().NextInvPage);
  list().InvoiceListTable->userSelectRow(NSIndexPath::indexPathForRow(1, 0));
  Settle();
  ASSERT_TRUE(detail().Invoice);
  ASSERT_EQ(detail().LineItems.size(), 2u);

  AccountScreen::ForgetCustomerEverywhere(*shell);
  EXPECT_TRUE(list().Invoices.empty());
  EXPECT_EQ(list().InvoiceListTable->numberOfRowsInSection(0), 0);
  EXPECT_EQ(list().Page, 0);
  // The label becomes empty, not "Page 1": that text is for a customer whose list has been asked
  // for.
  EXPECT_EQ(list().InvPageTxt->text(), "");
  EXPECT_EQ(list().BalanceTxt->text(), "");
  EXPECT_FALSE(list().PrevInvPage->isEnabled());
  EXPECT_FALSE(detail().Invoice);
  EXPECT_TRUE(detail().LineItems.empty());
  for (const auto& label : {detail().InvoiceIdTxt, detail().DateTxt, detail().InvoiceBalanceTxt,
                            detail().InvoiceTotalTxt})
    EXPECT_EQ(label->text(), "");

  // The next customer's list starts from the first page, and a failure shows nothing of ours.
  FakeAccountService::Instance().Respond(
      [](const FakeAccountService::Request&) { return Fault("Search failed."); });
  // A page index left at 1 would show here as offset 100. Rows left from before would also show,
  // because a failed fetch keeps what the list has.
  Show();
  EXPECT_EQ(Offsets(), std::vector<std::string>{"0"});
  EXPECT_TRUE(list().Invoices.empty());
  EXPECT_EQ(list().TotalTxt->text(), "");
}

// Another set of rows shows from its first row; the same page shown again stays where it was.
TEST_F(InvoicesTest, ANewPageOrCustomerStartsAtTheTopOfTheList) {
  Show();
  auto& table = *list().InvoiceListTable;
  auto toBottom = [&table] {
    // The greatest offset is 100 times 36 less 400, which is 3200 points, so the check for more
    // than 3000 confirms that the table really is at its end.
    table.setContentOffset({0, table.maximumContentOffset().y});
    ASSERT_GT(table.contentOffset().y, 3000);  // 100 rows of 36 in 400 points
  };
  auto firstRowShown = [&table] {
    // The offset alone would not prove that the rows were laid out again, so the first cell must
    // also be in the table.
    auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    return table.contentOffset().y == table.minimumContentOffset().y && cell &&
           cell->superview().get() == &table;
  };
  toBottom();
  Press(list().NextInvPage);
  EXPECT_TRUE(firstRowShown()) << table.contentOffset().y;
  // Page 3 holds 37 rows: a page 2 offset would lie past its end and show none of them.
  toBottom();
  Press(list().NextInvPage);
  ASSERT_EQ(list().InvPageTxt->text(), "Page 3");
  EXPECT_TRUE(firstRowShown()) << table.contentOffset().y;
  Press(list().PrevInvPage);
  EXPECT_TRUE(firstRowShown()) << table.contentOffset().y;

  // Back from a detail the page is fetched again and stays at the row the customer left.
  table.setContentOffset({0, 720});
  // An offset of 720 puts row 20 at the top, and row 25 starts at 900, so the customer taps a row
  // that is in view.
  list().InvoiceListTable->userSelectRow(NSIndexPath::indexPathForRow(25, 0));
  Settle();
  // Moves the lines away from their start, so that the later check for 0 shows that opening
  // another invoice resets them.
  detail().InvoiceItemTable->setContentOffset({0, 300});
  shell->PopScreen(false);
  Settle();
  EXPECT_EQ(Offsets().back(), "100");
  // The same page came back, so the position is kept, unlike after Next or Previous. Resetting on
  // each reply would lose the customer's place.
  EXPECT_EQ(table.contentOffset().y, 720);
  // Another invoice's lines start at their first.
  list().InvoiceListTable->userSelectRow(NSIndexPath::indexPathForRow(26, 0));
  Settle();
  EXPECT_EQ(detail().InvoiceItemTable->contentOffset().y, 0);

  // The next customer's list starts at its top too.
  shell->PopScreen(false);
  Settle();
  toBottom();
  AccountScreen::ForgetCustomerEverywhere(*shell);
  // Forgetting scrolls back at once, with no fetch and no turn of the main loop in between.
  EXPECT_EQ(table.contentOffset().y, table.minimumContentOffset().y);
}

TEST_F(InvoicesTest, ARowOpensTheDetailWithItsHeaderThenItsLines) {
  Show();
  // The reply cannot reach the screen before the main loop runs again.
  list().InvoiceListTable->userSelectRow(NSIndexPath::indexPathForRow(2, 0));
  // The checks up to the first Settle see the detail while it waits. Its header is filled from the
  // row already in the list, the lines are still empty and the overlay is up.
  EXPECT_EQ(Top(), shell->Screen<AccountInvoiceDataController>(
                       SplitViewController::ScreenIndex::InvoiceData));
  EXPECT_EQ(detail().InvoiceIdTxt->text(), "1002");
  EXPECT_EQ(detail().DateTxt->text(), "3/7/2015");
  EXPECT_EQ(detail().InvoiceBalanceTxt->text(), "$2.25");
  EXPECT_EQ(detail().InvoiceTotalTxt->text(), "$2.50");
  EXPECT_EQ(detail().InvoiceItemTable->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(OverlayOnScreen());
  Settle();

  auto requests = FakeAccountService::Instance().Requests("GetInvoiceDetail");
  ASSERT_EQ(requests.size(), 1u);
  // Row 2 is asked for by its id, which ends in 003 because the ids start at 1, and not by its
  // number 1002.
  EXPECT_NE(requests[0].body.find("00000000-0000-0000-0000-000000000003"), std::string::npos);
  // The quantity is shown as the service wrote it, while price and amount are formatted as money,
  // so a price of "5" becomes "$5.00".
  EXPECT_EQ(Row(*detail().InvoiceItemTable, 0),
            (std::vector<std::string>{"Seed corn", "SC-1", "$12.50", "2.5", "$31.25"}));
  EXPECT_EQ(Row(*detail().InvoiceItemTable, 1),
            (std::vector<std::string>{"Freight", "FR", "$5.00", "1", "$5.00"}));
  EXPECT_FALSE(OverlayOnScreen());
  EXPECT_FALSE(list().InvoiceListTable->indexPathForSelectedRow());
}

TEST_F(InvoicesTest, ADetailFailureGoesBackAndTheListReloadsItsPage) {
  const FailureCase cases[] = {
      {Fault("Detail failed."), AccountScreen::RequestFailedText},
      {Ok(NilReply("GetInvoiceDetail")), AccountScreen::NoDataText},
      // A detail without its line items has nothing to show either.
      {Ok(Reply("GetInvoiceDetail", "<LineItems i:nil=\"true\"/>")), AccountScreen::NoDataText},
  };
  Show();
  for (const auto& c : cases) {
    UIApplication::sharedApplication().resetForTesting();
    // Only the detail fails. The list must still get its rows, because it loads again when the
    // detail goes back to it.
    FakeAccountService::Instance().Respond([&c](const FakeAccountService::Request& r) {
      return r.operation == "GetInvoiceDetail" ? c.reply : Answer(r);
    });
    list().InvoiceListTable->userSelectRow(NSIndexPath::indexPathForRow(0, 0));
    Settle();
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{c.alert});
    EXPECT_EQ(Top(),
              shell->Screen<AccountInvoicesController>(SplitViewController::ScreenIndex::Invoices));
    // The single offset is the reload after going back; the list's first fetch belongs to the
    // record before this responder.
    EXPECT_EQ(Offsets(), std::vector<std::string>{"0"});
    EXPECT_FALSE(OverlayOnScreen());
  }
}

TEST_F(InvoicesTest, TheSubAccountListKeepsUpToFiveHundredRecordsWithoutShowingThem) {
  // This screen is made by hand, so the test gives it its view, one label and the shell before
  // pushing it, which is when it appears and sends its request.
  auto sub = std::make_shared<AccountSubAccountListController>();
  sub->loadView();
  sub->BalanceTxt = std::make_shared<UILabel>();
  sub->BalanceTxt->setText("kept");
  sub->Initialize(shell.get());
  shell->PushScreen(sub, false);
  Settle();
  auto requests = FakeAccountService::Instance().Requests("SearchInvoices");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Value(requests[0].body, "accountId"), kAccount.ToString());
  // One request for up to 500 records covers all 237 invoices, so no second page is asked for.
  EXPECT_EQ(Value(requests[0].body, "pageSize"), "500");
  EXPECT_EQ(Value(requests[0].body, "rowOffset"), "0");
  EXPECT_EQ(sub->Invoices.size(), static_cast<size_t>(kInvoiceCount));
  // The label was set beforehand to show that the records are stored without writing their sum to
  // the screen.
  EXPECT_EQ(sub->BalanceTxt->text(), "kept");
  EXPECT_FALSE(OverlayOnScreen());

  // A failure alerts and the screen stays with what it had.
  FakeAccountService::Instance().Respond([](const FakeAccountService::Request&) {
    return FakeAccountService::Reply{200, NilReply("SearchInvoices")};
  });
  // Calling this directly repeats the fetch that appearing starts, without leaving the screen. The
  // reply now has no result, and the 237 records from the first fetch must survive it.
  sub->viewWillAppear(false);
  Settle();
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{AccountScreen::NoDataText});
  EXPECT_EQ(sub->Invoices.size(), static_cast<size_t>(kInvoiceCount));
  EXPECT_EQ(Top(), sub);
  EXPECT_FALSE(OverlayOnScreen());
}

}  // namespace
