#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/UITableView.h"

class SplitViewController;
class ListSource;

// A sidebar menu row: a plain cell with one left-aligned label of the row's title, as wide as
// the sidebar and 25 points high, at the top of the row. Built in code for every row.
class MainSidebarCell : public UITableViewCell {
 public:
  MainSidebarCell();

  // Adds the title's label to the cell.
  void UpdateCell(const std::string& title);

  void set_Source(ListSource* source) { Source = source; }
  std::int64_t get_CellHeight() const { return CellHeight; }

  ListSource* Source = nullptr;  // the source that created the cell (non-owning)
  std::int64_t CellHeight = 25;
  double LabelWidth = 200.0;
};

// Data source and delegate of the sidebar menu table: one row per menu title of the shell, and
// the action of a selected row, found from its title. One per BuildMenu; the table owns it and
// it refers to the shell without owning it. Main thread only.
class ListSource : public UITableViewSource {
 public:
  // The menu titles, by role (the rows' meaning is found from these texts).
  static constexpr const char* StoryboardScreenTitle = "Contact Us";
  static constexpr const char* LocationsTitle = "Locations";
  static constexpr const char* BidsTitle = "Cash Bids";
  static constexpr const char* MarketsTitle = "Markets";
  static constexpr const char* WeatherTitle = "Weather Radar";
  static constexpr const char* GrowingDegreeDaysTitle = "Growing Degree Days";
  static constexpr const char* AccountTitle = "My Account";
  static constexpr const char* InvoicesTitle = "Invoices";
  static constexpr const char* StatementsTitle = "Statements";
  static constexpr const char* EmptyTitle = "";
  static constexpr const char* MenuCellIdentifier = "MenuCell";

  explicit ListSource(SplitViewController* shell);

  long numberOfRowsInSection(UITableView& table, long section) override;  // RowsInSection
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
      UITableView& table,
      const NSIndexPath& path) override;  // GetCell
  void didSelectRowAtIndexPath(UITableView& table,
                               const NSIndexPath& path) override;  // RowSelected
  std::int64_t GetRowHeight() const;

  SplitViewController* Shell;  // non-owning: the shell outlives every menu it builds
  std::string HeightKey;
  double CellWidth = 0;
};
