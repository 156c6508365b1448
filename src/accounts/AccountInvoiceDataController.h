#pragma once

#include <memory>
#include <vector>

#include "accounts/AccountScreen.h"
#include "accounts/TaggedRowSource.h"

class UIButton;
class UILabel;
class UITableView;
struct InvoiceSummary;
struct InvoiceLineItem;
class AccountInvoiceDataController;

// The line items of the invoice on screen, by tag; selecting a row only deselects it.
class InvoiceItemsListSource : public TaggedRowSource {
 public:
  static constexpr const char* CellIdentifier = "InvoiceItemCell";

  explicit InvoiceItemsListSource(AccountInvoiceDataController* owner);

  long RowsInSection(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> GetCell(UITableView& table, const NSIndexPath& path) override;
  std::optional<std::string> TextForTag(long row, long tag) override;

  AccountInvoiceDataController* Owner;  // non-owning
};

// One invoice: its number, date, balance and total from the list's record (shown at once) and
// its line items, fetched each time the screen appears. A failure or a detail without line items
// goes back to the list. Main thread, except the completion handler.
class AccountInvoiceDataController : public AccountScreen {
 public:
  static constexpr const char* ClassName = "AccountInvoiceDataController";

  static void Register();

  AccountInvoiceDataController();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear: header, then the request

  void OnReturnToList();
  void OnGetInvoiceDetailCompleted(const GetInvoiceDetailCompletedEventArgs& args);
  void ReleaseOutlets();
  void ForgetCustomer() override;

  // Outlets, in name order.
  std::shared_ptr<UILabel> DateTxt;
  std::shared_ptr<UILabel> InvoiceBalanceTxt;
  std::shared_ptr<UILabel> InvoiceIdTxt;
  std::shared_ptr<UITableView> InvoiceItemTable;
  std::shared_ptr<UILabel> InvoiceTotalTxt;
  std::shared_ptr<UIButton> ReturnToListButton;

  // Handed over by the invoice list before it pushes this screen.
  std::shared_ptr<InvoiceSummary> Invoice;
  // Read by the table; replaced on the main thread only.
  std::vector<std::shared_ptr<InvoiceLineItem>> LineItems;
};
