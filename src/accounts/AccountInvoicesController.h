#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "accounts/AccountScreen.h"
#include "accounts/TaggedRowSource.h"
#include "system/Decimal.h"
#include "system/Guid.h"

class UIButton;
class UIFont;
class UILabel;
class UITableView;
struct InvoiceSummary;
class AccountInvoicesController;

// The invoice rows of the page on screen: number, date, balance and total by tag, alternating
// white and light grey backgrounds. A row opens the invoice's detail.
class InvoiceListSource : public TaggedRowSource {
 public:
  static constexpr const char* CellIdentifier = "InvoiceCell";

  explicit InvoiceListSource(AccountInvoicesController* owner);

  long RowsInSection(UITableView& table, long section) override;
  void RowSelected(UITableView& table, const NSIndexPath& path) override;
  std::shared_ptr<UITableViewCell> GetCell(UITableView& table, const NSIndexPath& path) override;
  std::optional<std::string> TextForTag(long row, long tag) override;

  AccountInvoicesController* Owner;  // non-owning: the screen owns the table, the table this
};

// The customer's invoices, one page of PageSize at a time, with the sums of the balances and
// totals of the rows on the page, the page number (counted from 1 on screen) and buttons for the
// previous and next page. Each appearance reloads the current page. A failed page request stays
// on the screen with the page shown before, and the pager with it: its label names that page,
// and Previous and Next lead to the pages beside it (Next only from a full page; a page never
// received has none). Logout empties the list and goes back to the first page. Main thread,
// except the completion handler.
class AccountInvoicesController : public AccountScreen {
 public:
  static constexpr const char* ClassName = "AccountInvoicesController";
  static constexpr const char* PageLabelPrefix = "Page ";

  static void Register();

  // Starts SearchInvoices for one page of the account's invoices (every other search value at
  // its fixed setting).
  static void SearchInvoices(AccountServiceClient& client, const sys::Guid& accountId,
                             int32_t pageSize, int32_t rowOffset);

  AccountInvoicesController();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear: LoadPage

  void OnNextPage();
  void OnPreviousPage();
  void LoadPage();
  void OnSearchInvoicesCompleted(const SearchInvoicesCompletedEventArgs& args);
  void ReleaseOutlets();
  void ForgetCustomer() override;

  // Outlets, in name order.
  std::shared_ptr<UILabel> BalanceTxt;
  std::shared_ptr<UITableView> InvoiceListTable;
  std::shared_ptr<UILabel> InvPageTxt;
  std::shared_ptr<UIButton> NextInvPage;
  std::shared_ptr<UIButton> PrevInvPage;
  std::shared_ptr<UILabel> TotalTxt;

  // The records of the page last received, in the service's order; read by the table.
  std::vector<std::shared_ptr<InvoiceSummary>> Invoices;
  int32_t Page = 0;
  int32_t PageSize = 100;

 private:
  void ShowPage(const sys::Decimal& balanceSum, const sys::Decimal& totalSum);
  // The page label and the two buttons for the page whose rows are on screen.
  void ShowPager();
  // After a failed page: back to the page whose rows are on screen.
  void RequestFailed() override;

  // The page sums' fonts as the layout set them: each page fits the pair in one size afresh.
  std::shared_ptr<UIFont> balanceFont_, totalFont_;
  // The page the rows on screen belong to: a failed request goes back to it, so the page label
  // and the next button press stay in step with what the customer sees.
  int32_t shownPage_ = 0;
};
