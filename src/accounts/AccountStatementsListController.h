#pragma once

#include <memory>
#include <vector>

#include "accounts/AccountScreen.h"
#include "accounts/TaggedRowSource.h"
#include "system/DateTime.h"

class UILabel;
class UITableView;
struct StatementRecord;
class AccountStatementsListController;

// The statement rows: date and amount by tag. A row opens the statement's document.
class StatementListSource : public TaggedRowSource {
 public:
  static constexpr const char* CellIdentifier = "StatementCell";

  explicit StatementListSource(AccountStatementsListController* owner);

  long RowsInSection(UITableView& table, long section) override;
  void RowSelected(UITableView& table, const NSIndexPath& path) override;
  std::shared_ptr<UITableViewCell> GetCell(UITableView& table, const NSIndexPath& path) override;
  std::optional<std::string> TextForTag(long row, long tag) override;

  AccountStatementsListController* Owner;  // non-owning
};

// The customer's statements since 1 January five years back, fetched at each appearance. A
// failed request keeps the rows and the name shown before. Main thread, except the completion
// handler.
class AccountStatementsListController : public AccountScreen {
 public:
  static constexpr const char* ClassName = "AccountStatementsListController";
  static constexpr int YearsBack = 5;
  static constexpr int32_t MaxStatements = 500;

  static void Register();
  // 1 January of the year five years before today's, at 00:00, with no time zone attached.
  static sys::DateTime StatementsFrom(const sys::DateTime& today);

  AccountStatementsListController();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear: the statement request
  void viewDidDisappear(bool animated) override;

  void OnGetStatementsCompleted(const GetStatementsCompletedEventArgs& args);
  void ReleaseOutlets();
  void ForgetCustomer() override;

  // Outlets, in name order.
  std::shared_ptr<UILabel> AccountName;
  std::shared_ptr<UITableView> StatementListTableView;

  // The records of the last successful request, in the service's order; read by the table.
  std::vector<std::shared_ptr<StatementRecord>> Statements;
};
