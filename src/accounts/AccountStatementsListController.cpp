/*
 * Lists the customer's statements and opens the one that is tapped. Each appearance requests the
 * records; the completion filters them on its worker thread, then replaces Statements and reloads
 * the table in one main-thread step. StatementListSource reads its rows straight from that vector
 * through Owner, so the vector and the table have to change together on the main thread.
 */
#include "accounts/AccountStatementsListController.h"

#include "accounts/AccountLoginController.h"
#include "accounts/AccountStatementViewController.h"
#include "accounts/AccountText.h"
#include "graphics/PdfRenderer.h"
#include "service/ServiceClientFactory.h"
#include "shell/SplitViewController.h"
#include "ui/UILabel.h"
#include "ui/UIStoryboard.h"

// The row methods use Owner without checking it, so it must not be null and must outlive their
// calls.
StatementListSource::StatementListSource(AccountStatementsListController* owner)
    : TaggedRowSource(CellIdentifier), Owner(owner) {}

long StatementListSource::RowsInSection(UITableView& /*table*/, long /*section*/) {
  return static_cast<long>(Owner->Statements.size());
}

void StatementListSource::RowSelected(UITableView& table, const NSIndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  SplitViewController* shell = Owner->Shell;
  auto viewer = shell ? shell->Screen<AccountStatementViewController>(
                            SplitViewController::ScreenIndex::StatementView)
                      : nullptr;
  if (!viewer) return;
  // Set before the push, because the viewer's viewWillAppear starts the download with it.
  viewer->StatementId = Owner->Statements.at(static_cast<size_t>(path.row))->StatementId;
  shell->PushScreen(viewer, true);
}

std::shared_ptr<UITableViewCell> StatementListSource::GetCell(UITableView& table,
                                                              const NSIndexPath& path) {
  auto cell = DequeueCell(table);
  FillTaggedLabels(*cell, path.row);
  return cell;
}

std::optional<std::string> StatementListSource::TextForTag(long row, long tag) {
  // No null check is needed, since OnGetStatementsCompleted stores only what PresentRecords kept.
  // An index out of range makes at() throw.
  const StatementRecord& statement = *Owner->Statements.at(static_cast<size_t>(row));
  switch (tag) {
    case 1:
      return AccountText::Date(statement.StatementDate);
    case 2:
      return AccountText::Money(statement.Amount);
    default:
      return std::nullopt;
  }
}

void AccountStatementsListController::Register() {
  using C = AccountStatementsListController;
  ui::RegisterViewController<C>(ClassName,
                                {ui::Outlet("AccountName", &C::AccountName),
                                 ui::Outlet("StatementListTableView", &C::StatementListTableView)});
}

sys::DateTime AccountStatementsListController::StatementsFrom(const sys::DateTime& today) {
  // The start stays the same for a whole calendar year: 1 January 2024 and 31 December 2024 both
  // give 1 January 2019, so the list spans from five to almost six years.
  return sys::DateTime(today.Year() - YearsBack, 1, 1);
}

AccountStatementsListController::AccountStatementsListController() = default;

void AccountStatementsListController::Initialize(SplitViewController* shell) {
  Shell = shell;
  CreateClient();
  if (Client)
    Client->add_GetStatementsCompleted(CompletionHandler(
        &AccountStatementsListController::OnGetStatementsCompleted, AfterAlert::Stay));
  if (StatementListTableView)
    StatementListTableView->setSource(std::make_shared<StatementListSource>(this));
  ReloadRows(StatementListTableView);
}

void AccountStatementsListController::viewWillAppear(bool animated) {
  AccountScreen::viewWillAppear(animated);
  const auto login = LoginScreen();
  // Returns before the overlay is shown, as without a request nothing would hide it again.
  if (!login) return;
  // The statements are asked for the kept login record's account.
  const auto& customer = login->Customer;
  // Without a customer the request still goes out, with the empty Guid as the account.
  const sys::Guid accountId = customer ? customer->AccountId : sys::Guid::Empty();
  ShowOverlay();
  // A statement opened from the list finds its renderer started (it takes longer to start than
  // the statement takes to come).
  gfx::PdfRenderer::StartAhead();
  // Capturing accountId by reference works because StartRequest calls the function before it
  // returns and does not keep it.
  StartRequest(
      [&] {
        Client->GetStatementsAsync(accountId, MaxStatements, int32_t{0},
                                   StatementsFrom(sys::DateTime::Today()));
      },
      AfterAlert::Stay);
}

void AccountStatementsListController::viewDidDisappear(bool animated) {
  AccountScreen::viewDidDisappear(animated);
  // Runs also when a row opens the document screen; StatementScreenLeft then finds that screen
  // appearing and leaves the renderer alone.
  if (!Shell) return;
  if (auto document = Shell->Screen<AccountStatementViewController>(
          SplitViewController::ScreenIndex::StatementView))
    document->StatementScreenLeft();
}

void AccountStatementsListController::OnGetStatementsCompleted(
    const GetStatementsCompletedEventArgs& args) {
  auto records = TakeResult(args, AfterAlert::Stay);
  if (!records) return;
  auto statements = PresentRecords(*records);
  // Moving from the captured local is possible because OnMainThread waits for the step. Replacing
  // the rows and reloading in the same step keeps the table from asking for rows that the new
  // vector lacks.
  OnMainThread([this, &statements] {
    Statements = std::move(statements);
    ReloadRows(StatementListTableView);
    HideOverlay();
    SetLabel(AccountName, CustomerName());
  });
}

void AccountStatementsListController::ForgetCustomer() {
  // Cleared before the reload, which takes its row count from this vector.
  Statements.clear();
  ReloadRowsFromTop(StatementListTableView);
  ClearLabels(AccountName);
}

void AccountStatementsListController::ReleaseOutlets() {
  ReleaseAll(AccountName, StatementListTableView);
}
