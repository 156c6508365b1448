#pragma once

#include "ui/UIScrollView.h"

#include <map>

class UILabel;
class UITableView;

enum class UITableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };

// A table row. Its first subview is the content view, which holds what a storyboard prototype
// lays out (tagged labels). A new cell is 320 x 44 at (0, 0) until its table places it.
class UITableViewCell : public UIView {
 public:
  UITableViewCell();
  UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  const std::shared_ptr<UIView>& contentView();
  bool isSelected() const { return selected_; }
  void setSelected(bool selected, bool animated);
  void setSelected(bool selected) { setSelected(selected, false); }
  // The row the table shows this cell for (set by the table).
  const std::optional<NSIndexPath>& indexPath() const { return indexPath_; }

  void drawRect(const CGRect& rect) override;
  std::string dumpDetails() const override;
  void didAddSubview(const std::shared_ptr<UIView>& subview) override;

 private:
  friend class UITableView;
  std::string reuseIdentifier_;
  std::shared_ptr<UIView> contentView_;
  std::optional<NSIndexPath> indexPath_;
  bool selected_ = false;
};

class UITableViewDataSource {
 public:
  virtual ~UITableViewDataSource() = default;
  virtual long numberOfSectionsInTableView(UITableView& /*table*/) { return 1; }
  virtual long numberOfRowsInSection(UITableView& table, long section) = 0;
  virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                                 const NSIndexPath& path) = 0;
};

class UITableViewDelegate {
 public:
  virtual ~UITableViewDelegate() = default;
  // The default is the table's rowHeight.
  virtual double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path);
  virtual void didSelectRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& /*path*/) {}
  virtual void didDeselectRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& /*path*/) {}
};

// Data source and delegate in one object.
class UITableViewSource : public UITableViewDataSource, public UITableViewDelegate {};

// A scrolling list of rows. It owns its data source and delegate (sources keep no strong
// reference back to the table or its controller). Rows are asked for when the table first
// shows, on reloadData (at once) and when scrolling brings new rows into view; only the rows in
// view have cells, which are the table's subviews. A user's touch on a row selects it and tells
// the delegate (after telling it about the row deselected by that); selectRow/deselectRow by code
// tell nobody.
class UITableView : public UIScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<UITableViewCell>()>;

  UITableView();
  explicit UITableView(const CGRect& frame);

  const std::shared_ptr<UITableViewDataSource>& dataSource() const { return dataSource_; }
  void setDataSource(std::shared_ptr<UITableViewDataSource> source);
  const std::shared_ptr<UITableViewDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UITableViewDelegate> delegate);
  void setSource(const std::shared_ptr<UITableViewSource>& source);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  void reloadData();
  long numberOfSections();
  long numberOfRowsInSection(long section);

  // A cell waiting for reuse, else a new one from a storyboard prototype, else nullptr.
  std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  void registerPrototype(const std::string& identifier, CellFactory factory);

  std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRowAtIndexPath(const NSIndexPath& path, bool animated);
  void deselectRowAtIndexPath(const NSIndexPath& path, bool animated);
  // As the user does it (touch): selection plus delegate calls.
  void userSelectRow(const NSIndexPath& path);

  std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& path);
  CGRect rectForRowAtIndexPath(const NSIndexPath& path);
  // Moves the content so the row is in view.
  void scrollToRowAtIndexPath(const NSIndexPath& path);
  // Row count over all sections (the script's row numbers run across sections).
  long totalRows();
  std::optional<NSIndexPath> indexPathForFlatRow(long row);

  void prepareForDisplay() override;
  void layoutSubviews() override;
  bool touchEnded(CGPoint point) override;
  std::string dumpDetails() const override;

 protected:
  void didScroll() override;

 private:
  struct Row {
    NSIndexPath path;
    double y;
    double height;
  };
  void load();
  void layoutCells();
  void recycle(const std::shared_ptr<UITableViewCell>& cell);

  std::shared_ptr<UITableViewDataSource> dataSource_;
  std::shared_ptr<UITableViewDelegate> delegate_;
  std::map<std::string, CellFactory> prototypes_;
  std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reusable_;
  std::vector<Row> rows_;
  std::vector<std::pair<NSIndexPath, std::shared_ptr<UITableViewCell>>> cells_;
  std::optional<NSIndexPath> selected_;
  double rowHeight_ = 44;
  bool needsReload_ = true;
  bool loading_ = false;
};
