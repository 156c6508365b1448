#pragma once

#include <memory>
#include <vector>

#include "accounts/AccountScreen.h"

class UILabel;
class UITableView;
struct InvoiceSummary;

// An invoice list of up to 500 rows that keeps the records without showing them. The app makes
// no instance of it; it is kept registered so a layout may name it. Main thread, except the
// completion handler.
class AccountSubAccountListController : public AccountScreen {
 public:
  static constexpr const char* ClassName = "AccountSubAccountListController";
  static constexpr int32_t RowCount = 500;

  static void Register();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;

  void OnSearchInvoicesCompleted(const SearchInvoicesCompletedEventArgs& args);
  void ReleaseOutlets();

  // Outlets, in name order.
  std::shared_ptr<UILabel> BalanceTxt;
  std::shared_ptr<UITableView> InvoiceListTable;
  std::shared_ptr<UILabel> TotalTxt;

  std::vector<std::shared_ptr<InvoiceSummary>> Invoices;
};
