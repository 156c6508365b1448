#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/UITableView.h"

class UIFont;
class UILabel;

// Data source and delegate of an account list whose rows are storyboard prototype cells: the
// labels inside a cell's first subview get their texts by their tags. Subclasses say how many
// rows there are and what each tag shows; the row height is the prototype's. Main thread.
// A column whose labels shrink to fit (a minimum font size) is set in one size in every row: the
// size its widest text among the table's rows needs, found again each time the table reloads.
// A source refers to its owning screen without owning it (the screen owns the table).
class TaggedRowSource : public UITableViewSource {
 public:
  explicit TaggedRowSource(std::string cellId) : CellId(std::move(cellId)) {}

  virtual long RowsInSection(UITableView& table, long section) = 0;
  // Deselects the row with animation.
  virtual void RowSelected(UITableView& table, const NSIndexPath& path);
  // The height of a cell dequeued with CellId (the table's row height without a prototype).
  virtual double GetHeightForRow(UITableView& table, const NSIndexPath& path);
  virtual std::shared_ptr<UITableViewCell> GetCell(UITableView& table, const NSIndexPath& path) = 0;

  // The table's calls, forwarded to the operations above.
  // The table asks on every load, so the rows' texts may have changed since the columns were
  // fitted.
  long numberOfRowsInSection(UITableView& table, long section) override {
    rows_ = RowsInSection(table, section);
    fitted_ = false;
    return rows_;
  }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                         const NSIndexPath& path) override {
    return GetCell(table, path);
  }
  double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    return GetHeightForRow(table, path);
  }
  void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    RowSelected(table, path);
  }

  std::string CellId;

 protected:
  // The text a tag selects in a row; nothing leaves the label as it is.
  virtual std::optional<std::string> TextForTag(long row, long tag) = 0;

  // A cell for the row: the prototype with CellId (a plain cell if the layout has none).
  std::shared_ptr<UITableViewCell> DequeueCell(UITableView& table) const;
  // Sets the text of every label among the subviews of the cell's first subview by its tag, and
  // a shrinking column's font.
  void FillTaggedLabels(UITableViewCell& cell, long row);

 private:
  // A shrinking column as the prototype lays it out, and the font fitted to the rows now shown.
  struct Column {
    std::shared_ptr<UIFont> font;
    double width = 0;
    double minimumSize = 0;
    std::shared_ptr<UIFont> fitted;
  };
  // The font `label`'s column is set in; nullptr for a label that never shrinks.
  std::shared_ptr<UIFont> ColumnFont(const UILabel& label);
  std::shared_ptr<UIFont> FitColumn(const Column& column, long tag);

  // By tag, as first seen, before this source changed any font.
  std::map<long, Column> columns_;
  long rows_ = 0;
  bool fitted_ = false;
};
