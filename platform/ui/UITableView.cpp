/*
 * Turns a data source's sections and rows into a flat list of row positions and keeps cells just
 * for the rows that meet the visible bounds. Setters only mark the table stale; the next query, or
 * reloadData at once, runs load(), which rebuilds rows_ and then has layoutCells() fetch and place
 * cells. Scrolling and layout passes run layoutCells() alone, so row positions stay as last
 * measured. Cells leaving the view go to a pool keyed by reuse identifier, from which the data
 * source can dequeue them.
 */
#include "ui/UITableView.h"

#include <algorithm>
#include <iostream>

#include "graphics/CGContext.h"
#include "ui/UIGraphics.h"

// UITableViewCell

UITableViewCell::UITableViewCell() : UIView(CGRect{{0, 0}, {320, 44}}) {
  setBackgroundColor(UIColor::whiteColor());
}

UITableViewCell::UITableViewCell(UITableViewCellStyle, std::string reuseIdentifier)
    : UITableViewCell() {
  reuseIdentifier_ = std::move(reuseIdentifier);
}

const std::shared_ptr<UIView>& UITableViewCell::contentView() {
  if (!contentView_) {
    // Set before the insertion below, since didAddSubview calls back into this method while
    // contentView_ is null.
    contentView_ = std::make_shared<UIView>(bounds());
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                      UIViewAutoresizingFlexibleHeight);
    insertSubview(contentView_, 0);
  }
  return contentView_;
}

void UITableViewCell::didAddSubview(const std::shared_ptr<UIView>&) {
  // The content view is always the cell's first subview, as code walking prototypes expects.
  if (!contentView_) contentView();
}

void UITableViewCell::setSelected(bool selected, bool) {
  if (selected != selected_) setNeedsDisplay();
  selected_ = selected;
}

void UITableViewCell::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  ctx->SaveState();
  if (selected_) {
    ctx->SetFillColor(UIColor::colorWithWhite(0.85, 1).CGColor());
    ctx->FillRect(rect);
  }
  ctx->SetStrokeColor(UIColor::colorWithWhite(0.88, 1).CGColor());
  // Half a unit up centres the line in the last unit row: at y 43.5 for a rect from 0 to 44.
  ctx->MoveToPoint(rect.X(), rect.MaxY() - 0.5);
  ctx->AddLineToPoint(rect.MaxX(), rect.MaxY() - 0.5);
  ctx->StrokePath();
  ctx->RestoreState();
}

std::string UITableViewCell::dumpDetails() const {
  return selected_ ? "selected" : "";
}

// UITableViewDelegate

double UITableViewDelegate::heightForRowAtIndexPath(UITableView& table, const NSIndexPath&) {
  return table.rowHeight();
}

// UITableView

UITableView::UITableView() = default;
UITableView::UITableView(const CGRect& frame) : UIScrollView(frame) {}

void UITableView::setDataSource(std::shared_ptr<UITableViewDataSource> source) {
  dataSource_ = std::move(source);
  needsReload_ = true;
}

void UITableView::setDelegate(std::shared_ptr<UITableViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  needsReload_ = true;
}

void UITableView::setSource(const std::shared_ptr<UITableViewSource>& source) {
  setDataSource(source);
  setDelegate(source);
}

void UITableView::setRowHeight(double height) {
  rowHeight_ = height;
  needsReload_ = true;
}

void UITableView::reloadData() {
  ui::AssertMainThread();
  needsReload_ = true;
  load();
}

// Rows alone would miss empty trailing sections, so the source's own count is compared: rows in
// sections 0 and 1 with a source reporting 3 give 3.
long UITableView::numberOfSections() {
  prepareForDisplay();
  long sections = 0;
  for (const auto& r : rows_) sections = std::max(sections, r.path.section + 1);
  return dataSource_ ? std::max(sections, dataSource_->numberOfSectionsInTableView(*this)) : 0;
}

long UITableView::numberOfRowsInSection(long section) {
  prepareForDisplay();
  return static_cast<long>(std::count_if(rows_.begin(), rows_.end(),
                                         [&](const Row& r) { return r.path.section == section; }));
}

long UITableView::totalRows() {
  prepareForDisplay();
  return static_cast<long>(rows_.size());
}

// Flat numbers run on across sections: with 3 rows in section 0 and 2 in section 1, flat row 3 is
// section 1, row 0.
std::optional<NSIndexPath> UITableView::indexPathForFlatRow(long row) {
  prepareForDisplay();
  if (row < 0 || row >= static_cast<long>(rows_.size())) return std::nullopt;
  return rows_[static_cast<size_t>(row)].path;
}

void UITableView::prepareForDisplay() {
  if (needsReload_) load();
}

void UITableView::load() {
  if (loading_) return;
  // Both flags change before any callback, so a source that queries the table from inside one sees
  // the partly built rows instead of starting another load.
  loading_ = true;
  needsReload_ = false;
  // These copies keep the table, source and delegate alive even if a callback replaces or releases
  // them. The table must be owned by a shared_ptr.
  auto self = shared_from_this();
  auto source = dataSource_;
  auto delegate = delegate_;
  // Recycling comes first so that layoutCells() below can be served from these same cells.
  for (auto& [path, cell] : cells_) recycle(cell);
  cells_.clear();
  rows_.clear();
  double y = 0;
  long sections = source ? source->numberOfSectionsInTableView(*this) : 0;
  for (long s = 0; s < sections; ++s) {
    long n = source->numberOfRowsInSection(*this, s);
    for (long r = 0; r < n; ++r) {
      NSIndexPath path{s, r};
      double h = delegate ? delegate->heightForRowAtIndexPath(*this, path) : rowHeight_;
      // Negative heights count as zero, so positions never run backwards: heights 44, -5 and 30
      // start at 0, 44 and 44, and the content is 74 high.
      rows_.push_back({path, y, std::max(h, 0.0)});
      y += std::max(h, 0.0);
    }
  }
  setContentSize({bounds().Width(), y});
  if (selected_ &&
      std::none_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.path == *selected_; }))
    selected_.reset();
  layoutCells();
  loading_ = false;
}

void UITableView::layoutCells() {
  if (!dataSource_) return;
  auto source = dataSource_;
  CGRect visible = bounds();
  std::vector<std::pair<NSIndexPath, std::shared_ptr<UITableViewCell>>> kept;
  for (const auto& row : rows_) {
    CGRect rect{{0, row.y}, {visible.Width(), row.height}};
    // Strict comparisons leave out rows that only touch an edge. With 44-high rows and bounds from
    // 100 to 200, rows 2 (88 to 132) to 4 (176 to 220) get cells.
    bool inView = row.height > 0 && rect.Y() < visible.MaxY() && rect.MaxY() > visible.Y();
    if (!inView) continue;
    auto existing =
        std::find_if(cells_.begin(), cells_.end(), [&](auto& e) { return e.first == row.path; });
    std::shared_ptr<UITableViewCell> cell;
    if (existing != cells_.end()) {
      cell = existing->second;
      // An emptied slot marks the cell as still in use; whatever remains after the loop is
      // recycled. Cells going out of view therefore reach the pool only after this pass has asked
      // for its new ones.
      existing->second = nullptr;
    } else {
      cell = source->cellForRowAtIndexPath(*this, row.path);
      if (!cell) {
        std::cerr << "The table's data source gave no cell for row " << row.path.row
                  << "; the row stays empty.\n";
        // The row is not added to kept, so the source is asked for it again on the next pass.
        continue;
      }
    }
    cell->setFrame(rect);
    cell->indexPath_ = row.path;
    // A reused cell may still carry the selection of its former row, so the state is always set
    // from selected_.
    cell->setSelected(selected_ && *selected_ == row.path);
    if (cell->superview().get() != this) addSubview(cell);
    kept.emplace_back(row.path, cell);
  }
  for (auto& [path, cell] : cells_)
    if (cell) recycle(cell);
  cells_ = std::move(kept);
}

// Takes a cell off the table; one with a reuse identifier waits for the next dequeue.
void UITableView::recycle(const std::shared_ptr<UITableViewCell>& cell) {
  cell->removeFromSuperview();
  cell->indexPath_.reset();
  if (!cell->reuseIdentifier().empty()) reusable_[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::didScroll() {
  if (!needsReload_) layoutCells();
}

void UITableView::layoutSubviews() {
  // During a load rows_ may be incomplete, and load() lays out the cells itself at the end.
  if (!needsReload_ && !loading_) layoutCells();
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
  // A pooled cell comes back with its old content and selection state, so the data source must
  // fill in everything it shows.
  if (auto it = reusable_.find(identifier); it != reusable_.end() && !it->second.empty()) {
    auto cell = it->second.back();
    it->second.pop_back();
    return cell;
  }
  if (auto it = prototypes_.find(identifier); it != prototypes_.end()) return it->second();
  return nullptr;
}

void UITableView::registerPrototype(const std::string& identifier, CellFactory factory) {
  prototypes_[identifier] = std::move(factory);
}

void UITableView::selectRowAtIndexPath(const NSIndexPath& path, bool) {
  prepareForDisplay();
  if (selected_)
    if (auto old = cellForRowAtIndexPath(*selected_)) old->setSelected(false);
  // Kept even when the row has no cell now; layoutCells() applies it when the row comes into view.
  selected_ = path;
  if (auto cell = cellForRowAtIndexPath(path)) cell->setSelected(true);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& path, bool animated) {
  if (auto cell = cellForRowAtIndexPath(path)) cell->setSelected(false, animated);
  if (selected_ && *selected_ == path) selected_.reset();
}

void UITableView::userSelectRow(const NSIndexPath& path) {
  ui::AssertMainThread();
  prepareForDisplay();
  auto self = shared_from_this();
  auto delegate = delegate_;
  if (selected_ && *selected_ != path) {
    // A copy, because deselecting resets selected_ while the delegate still needs the old path.
    // Touching the row already selected skips this block but still reports didSelect.
    auto previous = *selected_;
    deselectRowAtIndexPath(previous, false);
    if (delegate) delegate->didDeselectRowAtIndexPath(*this, previous);
  }
  selectRowAtIndexPath(path, false);
  if (delegate) delegate->didSelectRowAtIndexPath(*this, path);
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
  prepareForDisplay();
  std::vector<std::shared_ptr<UITableViewCell>> out;
  for (auto& [path, cell] : cells_) out.push_back(cell);
  return out;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& path) {
  prepareForDisplay();
  for (auto& [p, cell] : cells_)
    if (p == path) return cell;
  return nullptr;
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& path) {
  prepareForDisplay();
  for (const auto& r : rows_)
    if (r.path == path) return {{0, r.y}, {bounds().Width(), r.height}};
  return {};
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& path) {
  CGRect rect = rectForRowAtIndexPath(path);
  CGRect visible = bounds();
  if (rect.Y() >= visible.Y() && rect.MaxY() <= visible.MaxY()) return;
  double maxOffset = std::max(0.0, contentSize().height - visible.Height());
  // The row goes to the top edge unless the content ends first: with 4400 of content in a 440-high
  // view, a row at 4180 gives offset 3960.
  setContentOffset({contentOffset().x, std::min(rect.Y(), maxOffset)});
}

bool UITableView::touchEnded(CGPoint point) {
  prepareForDisplay();
  for (const auto& r : rows_) {
    // The lower edge belongs to the next row: with 44-high rows, y = 44 selects the second.
    if (point.y >= r.y && point.y < r.y + r.height) {
      userSelectRow(r.path);
      return true;
    }
  }
  return true;
}

// Reports the rows of the last load, as a const method cannot run a pending one.
std::string UITableView::dumpDetails() const {
  return "rows " + std::to_string(rows_.size());
}
