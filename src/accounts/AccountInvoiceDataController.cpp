/*
 * Shows one invoice's header at once and its line items when the service delivers them. Invoice
 * must be set before the screen appears, because viewWillAppear reads the header texts and the
 * identifier for the request from it. OnGetInvoiceDetailCompleted prepares the lines, then stores
 * them in LineItems on the main thread and gives the table a new InvoiceItemsListSource. That
 * source keeps no rows of its own: it reads LineItems through its Owner pointer, so the controller
 * has to outlive its use.
 */
#include "accounts/AccountInvoiceDataController.h"

#include "accounts/AccountText.h"
#include "service/ServiceClientFactory.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIStoryboard.h"

InvoiceItemsListSource::InvoiceItemsListSource(AccountInvoiceDataController* owner)
    : TaggedRowSource(CellIdentifier), Owner(owner) {}

long InvoiceItemsListSource::RowsInSection(UITableView& /*table*/, long /*section*/) {
  // Read live from the controller, so each change to LineItems needs a table reload right after
  // it. Otherwise the table could ask for a row that is gone, and the at() in TextForTag would
  // throw.
  return static_cast<long>(Owner->LineItems.size());
}

std::shared_ptr<UITableViewCell> InvoiceItemsListSource::GetCell(UITableView& table,
                                                                 const NSIndexPath& path) {
  auto cell = DequeueCell(table);
  FillTaggedLabels(*cell, path.row);
  return cell;
}

std::optional<std::string> InvoiceItemsListSource::TextForTag(long row, long tag) {
  const InvoiceLineItem& item = *Owner->LineItems.at(static_cast<size_t>(row));
  // An absent text field under tag 1 or 2 gives an empty string, while a tag outside 1 to 5 gives
  // nullopt, so the caller can tell an empty column from a label that is no column.
  switch (tag) {
    case 1:
      return item.Field28.value_or("");
    case 2:
      return item.Field01.value_or("");
    case 3:
      return AccountText::Money(item.Field39);
    case 4:
      return sys::Culture::FormatDouble(item.Field45);
    case 5:
      return AccountText::Money(item.Field50);
    default:
      return std::nullopt;
  }
}

void AccountInvoiceDataController::Register() {
  using C = AccountInvoiceDataController;
  ui::RegisterViewController<C>(
      ClassName,
      {ui::Outlet("DateTxt", &C::DateTxt), ui::Outlet("InvoiceBalanceTxt", &C::InvoiceBalanceTxt),
       ui::Outlet("InvoiceIdTxt", &C::InvoiceIdTxt),
       ui::Outlet("InvoiceItemTable", &C::InvoiceItemTable),
       ui::Outlet("InvoiceTotalTxt", &C::InvoiceTotalTxt),
       ui::Outlet("ReturnToListButton", &C::ReturnToListButton)});
}

AccountInvoiceDataController::AccountInvoiceDataController() = default;

void AccountInvoiceDataController::Initialize(SplitViewController* shell) {
  Shell = shell;
  if (ReturnToListButton)
    ReturnToListButton->addTarget(Action(&AccountInvoiceDataController::OnReturnToList),
                                  UIControlEventTouchUpInside);
  CreateClient();
  if (Client)
    Client->add_GetInvoiceDetailCompleted(CompletionHandler(
        &AccountInvoiceDataController::OnGetInvoiceDetailCompleted, AfterAlert::GoBack));
}

void AccountInvoiceDataController::viewWillAppear(bool animated) {
  AccountScreen::viewWillAppear(animated);
  // Nothing was handed over, or the customer was forgotten. The code below and the request lambda
  // dereference Invoice without further checks.
  if (!Invoice) return;
  SetLabel(InvoiceIdTxt, sys::Culture::FormatInt(Invoice->InvoiceNumber));
  // The previous invoice's lines go at once, and this one's are shown from the first.
  LineItems.clear();
  ReloadRowsFromTop(InvoiceItemTable);
  SetLabel(DateTxt, AccountText::Date(Invoice->InvoiceDate));
  SetLabel(InvoiceBalanceTxt, AccountText::Money(Invoice->Balance));
  SetLabel(InvoiceTotalTxt, AccountText::Money(Invoice->Total));
  ShowOverlay();
  StartRequest(
      [this] { Client->GetInvoiceDetailAsync(std::vector<sys::Guid>{Invoice->InvoiceId}); },
      AfterAlert::GoBack);
}

void AccountInvoiceDataController::OnReturnToList() {
  if (Shell) Shell->PopScreen(true);
}

void AccountInvoiceDataController::OnGetInvoiceDetailCompleted(
    const GetInvoiceDetailCompletedEventArgs& args) {
  auto detail = TakeResult(args, AfterAlert::GoBack);
  if (!detail) return;
  // A detail without its line items has nothing to list.
  if (!detail->LineItems) return AlertStep(NoDataText, AfterAlert::GoBack);
  // TextForTag dereferences every row unchecked, so it depends on PresentRecords to pass on no
  // null record.
  auto lines = PresentRecords(*detail->LineItems);
  // The lines are captured by reference and moved from, so OnMainThread must finish this step
  // before the handler returns and its local goes away.
  OnMainThread([this, &lines] {
    LineItems = std::move(lines);
    if (InvoiceItemTable) {
      InvoiceItemTable->setSource(std::make_shared<InvoiceItemsListSource>(this));
      InvoiceItemTable->reloadData();
    }
    HideOverlay();
  });
}

void AccountInvoiceDataController::ForgetCustomer() {
  // With the record gone, a later appearance stops at the check in viewWillAppear until the list
  // hands over another invoice.
  Invoice = nullptr;
  LineItems.clear();
  if (InvoiceItemTable) InvoiceItemTable->reloadData();
  ClearLabels(DateTxt, InvoiceBalanceTxt, InvoiceIdTxt, InvoiceTotalTxt);
}

void AccountInvoiceDataController::ReleaseOutlets() {
  ReleaseAll(DateTxt, InvoiceBalanceTxt, InvoiceIdTxt, InvoiceItemTable, InvoiceTotalTxt,
             ReturnToListButton);
}
