#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/UITableView.h"

// Data source and delegate of an account list whose rows are storyboard prototype cells: the
// labels inside a cell's first subview get their texts by their tags. Subclasses say how many
// rows there are and what each tag shows; the row height is the prototype's. Main thread.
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
  long numberOfRowsInSection(UITableView& table, long section) override {
    return RowsInSection(table, section);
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
  // The text a tag selects; nothing leaves the label as it is.
  using TagText = std::function<std::optional<std::string>(long tag)>;

  // A cell for the row: the prototype with CellId (a plain cell if the layout has none).
  std::shared_ptr<UITableViewCell> DequeueCell(UITableView& table) const;
  // Sets the text of every label among the subviews of the cell's first subview by its tag.
  static void FillTaggedLabels(UITableViewCell& cell, const TagText& text);
};
