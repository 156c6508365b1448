/*
 * Pages through the account's invoices and sums the balances and totals of the visible page.
 * LoadPage turns Page into a row offset and starts the search; OnSearchInvoicesCompleted adds up
 * the sums, then swaps in the rows and calls ShowPage on the main thread. Page is the page being
 * asked for and shownPage_ the one whose rows are visible; they agree again once the request
 * succeeds (ShowPage) or fails (RequestFailed). InvoiceListSource reads the rows from Invoices and
 * hands a selected record to the detail screen.
 */
#include "accounts/AccountInvoicesController.h"

#include "accounts/AccountInvoiceDataController.h"
#include "accounts/AccountLoginController.h"
#include "accounts/AccountText.h"
#include "service/ServiceClientFactory.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIStoryboard.h"

namespace {

// Odd rows: red, green and blue 0.85 (single precision), fully opaque.
const UIColor kOddRowColor = UIColor::colorWithRed(0.85f, 0.85f, 0.85f, 255);

}  // namespace

InvoiceListSource::InvoiceListSource(AccountInvoicesController* owner)
    : TaggedRowSource(CellIdentifier), Owner(owner) {}

long InvoiceListSource::RowsInSection(UITableView& /*table*/, long /*section*/) {
  return static_cast<long>(Owner->Invoices.size());
}

void InvoiceListSource::RowSelected(UITableView& table, const NSIndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  SplitViewController* shell = Owner->Shell;
  auto detail = shell ? shell->Screen<AccountInvoiceDataController>(
                            SplitViewController::ScreenIndex::InvoiceData)
                      : nullptr;
  if (!detail) return;
  // Must come before the push: the detail screen reads Invoice as it appears and would otherwise
  // show the invoice opened before, or nothing.
  detail->Invoice = Owner->Invoices.at(static_cast<size_t>(path.row));
  shell->PushScreen(detail, true);
}

std::shared_ptr<UITableViewCell> InvoiceListSource::GetCell(UITableView& table,
                                                            const NSIndexPath& path) {
  auto cell = DequeueCell(table);
  // Set for even rows too, because a reused cell may still carry the grey of an odd row. Rows 0
  // and 2 are white, row 1 is grey.
  cell->setBackgroundColor(path.row % 2 == 0 ? UIColor::whiteColor() : kOddRowColor);
  FillTaggedLabels(*cell, path.row);
  return cell;
}

std::optional<std::string> InvoiceListSource::TextForTag(long row, long tag) {
  const InvoiceSummary& invoice = *Owner->Invoices.at(static_cast<size_t>(row));
  switch (tag) {
    case 1:
      return sys::Culture::FormatInt(invoice.InvoiceNumber);
    case 2:
      return AccountText::Date(invoice.InvoiceDate);
    case 3:
      return AccountText::Money(invoice.Balance);
    case 4:
      return AccountText::Money(invoice.Total);
    default:
      return std::nullopt;
  }
}

void AccountInvoicesController::Register() {
  using C = AccountInvoicesController;
  ui::RegisterViewController<C>(
      ClassName,
      {ui::Outlet("BalanceTxt", &C::BalanceTxt),
       ui::Outlet("InvoiceListTable", &C::InvoiceListTable),
       ui::Outlet("InvPageTxt", &C::InvPageTxt), ui::Outlet("NextInvPage", &C::NextInvPage),
       ui::Outlet("PrevInvPage", &C::PrevInvPage), ui::Outlet("TotalTxt", &C::TotalTxt)});
}

void AccountInvoicesController::SearchInvoices(AccountServiceClient& client,
                                               const sys::Guid& accountId, int32_t pageSize,
                                               int32_t rowOffset) {
  // Read once, so both date arguments name the same day even when the call runs across midnight.
  const sys::DateTime today = sys::DateTime::Today();
  const std::string empty;
  // The arguments go by position and neighbours often share a type, so two swapped flags or a
  // swapped pageSize and rowOffset would still compile.
  client.SearchInvoicesAsync(sys::Guid::Empty(), accountId, empty, sys::DateTime(), int32_t{0},
                             true, true, true, false, empty, int32_t{0}, pageSize, rowOffset, false,
                             today, today, false, sys::Decimal(), sys::Decimal(), empty, false,
                             sys::Guid::Empty());
}

AccountInvoicesController::AccountInvoicesController() = default;

void AccountInvoicesController::Initialize(SplitViewController* shell) {
  Shell = shell;
  Page = 0;
  PageSize = 100;
  CreateClient();
  if (Client)
    Client->add_SearchInvoicesCompleted(
        CompletionHandler(&AccountInvoicesController::OnSearchInvoicesCompleted, AfterAlert::Stay));
  if (PrevInvPage) {
    PrevInvPage->addTarget(Action(&AccountInvoicesController::OnPreviousPage),
                           UIControlEventTouchUpInside);
    PrevInvPage->setEnabled(false);
  }
  if (NextInvPage) {
    NextInvPage->addTarget(Action(&AccountInvoicesController::OnNextPage),
                           UIControlEventTouchUpInside);
    // A starting state for both buttons; ShowPager sets them afresh once the first page arrives or
    // fails.
    NextInvPage->setEnabled(true);
  }
  // One source serves all pages, since it looks up Owner->Invoices on each call; a new page needs
  // a reload but no new source.
  if (InvoiceListTable) InvoiceListTable->setSource(std::make_shared<InvoiceListSource>(this));
  ReloadRows(InvoiceListTable);
  // Taken before the first ShowPage, because FitInOneSize may leave the labels with a smaller
  // font, which must not become the starting size for later pages.
  if (BalanceTxt) balanceFont_ = BalanceTxt->font();
  if (TotalTxt) totalFont_ = TotalTxt->font();
}

void AccountInvoicesController::viewWillAppear(bool animated) {
  AccountScreen::viewWillAppear(animated);
  LoadPage();
}

void AccountInvoicesController::OnNextPage() {
  // Moves ahead of the rows on screen; RequestFailed takes the step back if the page does not
  // come.
  Page = Page + 1;
  LoadPage();
}

void AccountInvoicesController::OnPreviousPage() {
  Page = Page - 1;
  LoadPage();
}

void AccountInvoicesController::LoadPage() {
  // A step back from page 0 gives -1, which becomes 0 here and so reloads the first page instead
  // of sending a negative offset.
  if (Page < 0) Page = 0;
  if (!LoginScreen()) return;
  ShowOverlay();
  // Page counts from 0: page 2 with a PageSize of 100 asks for offset 200, which skips the 200
  // rows of the two pages before it.
  StartRequest(
      [this] { SearchInvoices(*Client, LoginScreen()->AccountId, PageSize, Page * PageSize); },
      AfterAlert::Stay);
}

void AccountInvoicesController::OnSearchInvoicesCompleted(
    const SearchInvoicesCompletedEventArgs& args) {
  auto records = TakeResult(args, AfterAlert::Stay);
  if (!records) return;
  auto page = PresentRecords(*records);
  sys::Decimal balanceSum;
  sys::Decimal totalSum;
  // Adding up comes before any change to Invoices or the labels, so an overflow leaves the
  // previous page whole.
  try {
    for (const auto& invoice : page) {
      balanceSum = balanceSum + invoice->Balance;
      totalSum = totalSum + invoice->Total;
    }
  } catch (const std::exception& e) {
    // Sums out of the decimal range: the page cannot be shown, as if the call had failed.
    return FailureStep(e.what(), AfterAlert::Stay);
  }
  // The page and its sums are locals captured by reference, so this step has to be over before the
  // handler returns.
  OnMainThread([this, &page, &balanceSum, &totalSum] {
    Invoices = std::move(page);
    // The same page again (each appearance reloads it) stays where the customer left it.
    if (Page == shownPage_)
      ReloadRows(InvoiceListTable);
    else
      ReloadRowsFromTop(InvoiceListTable);
    // Has to follow the comparison above, because ShowPage sets shownPage_ to Page. Called
    // earlier, it would make every page look like the same one, and a new page would open at the
    // old scroll position.
    ShowPage(balanceSum, totalSum);
  });
}

void AccountInvoicesController::RequestFailed() {
  // With page 0 on screen, Next sets Page to 1; if that request fails, Page returns to 0 and
  // another press asks for page 1 again, not page 2.
  Page = shownPage_;
  ShowPager();
}

void AccountInvoicesController::ShowPage(const sys::Decimal& balanceSum,
                                         const sys::Decimal& totalSum) {
  SetLabel(BalanceTxt, AccountText::Money(balanceSum));
  SetLabel(TotalTxt, AccountText::Money(totalSum));
  // The sums' row shrinks as the columns above it do: one size for both.
  FitInOneSize({{BalanceTxt, balanceFont_}, {TotalTxt, totalFont_}});
  if (Page < 0) Page = 0;
  // Updated before ShowPager, which takes the label and the Previous button from it.
  shownPage_ = Page;
  ShowPager();
  HideOverlay();
}

void AccountInvoicesController::ShowPager() {
  if (PrevInvPage) PrevInvPage->setEnabled(shownPage_ != 0);
  // A full page always offers the next one, even when no further invoice exists; a page whose
  // rows never came (the service was out) offers none: Next would skip it.
  if (NextInvPage) NextInvPage->setEnabled(static_cast<int64_t>(Invoices.size()) >= PageSize);
  // Widened to 64 bits before the 1 is added, so the sum cannot overflow. The first page, 0, reads
  // "Page 1".
  SetLabel(InvPageTxt, PageLabelPrefix + sys::Culture::FormatInt(int64_t{shownPage_} + 1));
}

void AccountInvoicesController::ForgetCustomer() {
  Invoices.clear();
  ReloadRowsFromTop(InvoiceListTable);
  ClearLabels(BalanceTxt, InvPageTxt, TotalTxt);
  Page = 0;
  shownPage_ = 0;
  // Set directly rather than through ShowPager, which would write "Page 1" into the label just
  // cleared and disable Next because the list is empty.
  if (PrevInvPage) PrevInvPage->setEnabled(false);
  if (NextInvPage) NextInvPage->setEnabled(true);
}

void AccountInvoicesController::ReleaseOutlets() {
  ReleaseAll(BalanceTxt, InvoiceListTable, InvPageTxt, NextInvPage, PrevInvPage, TotalTxt);
}
