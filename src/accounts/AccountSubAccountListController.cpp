/*
 * Loads the signed-in account's invoices each time the screen appears and keeps them in Invoices.
 * Initialize has to run first: it creates the client and attaches the completion handler once, so
 * that an appearance only has to send the search. The reply comes back through that handler, which
 * unpacks the records and then moves to the main thread to store them and take down the overlay.
 */
#include "accounts/AccountSubAccountListController.h"

#include "accounts/AccountInvoicesController.h"
#include "accounts/AccountLoginController.h"
#include "service/ServiceClientFactory.h"
#include "shell/SplitViewController.h"
#include "ui/UILabel.h"
#include "ui/UIStoryboard.h"
#include "ui/UITableView.h"

void AccountSubAccountListController::Register() {
  using C = AccountSubAccountListController;
  ui::RegisterViewController<C>(ClassName, {ui::Outlet("BalanceTxt", &C::BalanceTxt),
                                            ui::Outlet("InvoiceListTable", &C::InvoiceListTable),
                                            ui::Outlet("TotalTxt", &C::TotalTxt)});
}

void AccountSubAccountListController::Initialize(SplitViewController* shell) {
  Shell = shell;
  CreateClient();
  if (Client)
    Client->add_SearchInvoicesCompleted(CompletionHandler(
        &AccountSubAccountListController::OnSearchInvoicesCompleted, AfterAlert::Stay));
}

void AccountSubAccountListController::viewWillAppear(bool animated) {
  AccountScreen::viewWillAppear(animated);
  // Without a login screen there is no AccountId to search with, so this leaves before the overlay
  // goes up.
  if (!LoginScreen()) return;
  ShowOverlay();
  StartRequest(
      [this] {
        AccountInvoicesController::SearchInvoices(*Client, LoginScreen()->AccountId, RowCount, 0);
      },
      AfterAlert::Stay);
}

void AccountSubAccountListController::OnSearchInvoicesCompleted(
    const SearchInvoicesCompletedEventArgs& args) {
  auto records = TakeResult(args, AfterAlert::Stay);
  if (!records) return;
  auto invoices = PresentRecords(*records);
  OnMainThread([this, &invoices] {
    Invoices = std::move(invoices);
    HideOverlay();
  });
}

void AccountSubAccountListController::ReleaseOutlets() {
  ReleaseAll(BalanceTxt, InvoiceListTable, TotalTxt);
}
