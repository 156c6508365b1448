// Picker views: rows per component from a model, picked by touch or by script.
#include "ui/UIPickerView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/CGContext.h"
#include "graphics/TextRenderer.h"
#include "ui/UIGraphics.h"
#include "ui/detail/Text.h"

// The selection is one row number per component, kept in selected_, while counts, row heights and
// titles are asked of the model whenever they are needed. A touch, a finished drag and the wheel
// turn a point into a component and a row, then go through pickRow, which checks the range, stores
// the row and tells the model. selectRow is the quiet half of that and is also what a drag uses
// while it moves. beginDrag, moveDrag and endDrag share the spin fields and must run in that
// order.
UIPickerView::UIPickerView() = default;
UIPickerView::UIPickerView(const CGRect& frame) : UIView(frame) {}

void UIPickerView::setModel(std::shared_ptr<UIPickerViewModel> model) {
  model_ = std::move(model);
  reloadAllComponents();
}

long UIPickerView::numberOfComponents() {
  return model_ ? model_->numberOfComponentsInPickerView(*this) : 0;
}

long UIPickerView::numberOfRowsInComponent(long component) {
  return model_ ? model_->numberOfRowsInComponent(*this, component) : 0;
}

// Components that remain keep their selection, pulled back to the last row if the model has
// shrunk: with row 5 selected and 3 rows left it becomes 2. New components start at row 0, and a
// component with no rows also holds 0.
void UIPickerView::reloadAllComponents() {
  auto n = static_cast<size_t>(std::max(0L, numberOfComponents()));
  selected_.resize(n, 0);
  for (size_t c = 0; c < n; ++c)
    selected_[c] = std::clamp(selected_[c], 0L,
                              std::max(0L, numberOfRowsInComponent(static_cast<long>(c)) - 1));
  setNeedsDisplay();
}

// Grows selected_ as needed, so a row can be set before the component has been loaded. The row is
// stored as given; pickRow is the call that checks it against the model.
void UIPickerView::selectRow(long row, long component, bool) {
  if (component < 0) return;
  if (selected_.size() <= static_cast<size_t>(component))
    selected_.resize(static_cast<size_t>(component) + 1, 0);
  selected_[static_cast<size_t>(component)] = row;
  setNeedsDisplay();  // the selected row is drawn in the middle
}

long UIPickerView::selectedRowInComponent(long component) const {
  if (component < 0 || static_cast<size_t>(component) >= selected_.size()) return -1;
  return selected_[static_cast<size_t>(component)];
}

bool UIPickerView::pickRow(long row, long component) {
  ui::AssertMainThread();
  if (!model_ || component < 0 || component >= numberOfComponents() || row < 0 ||
      row >= numberOfRowsInComponent(component))
    return false;
  selectRow(row, component, true);
  // These two references keep the picker and its model alive through the callback, which may
  // release the picker or set another model. The picker must therefore be owned by a shared_ptr.
  auto self = shared_from_this();
  auto model = model_;
  model->didSelectRow(*this, row, component);
  return true;
}

long UIPickerView::componentAt(CGPoint point) {
  if (!model_) return -1;
  const long components = numberOfComponents();
  if (components <= 0) return -1;
  // Components share the width equally: at 320 points with 2 components, x = 200 gives floor(200 /
  // 160) = 1. Points beyond either side count as the nearest component.
  const double width = bounds().Width() / static_cast<double>(components);
  if (!(width > 0)) return 0;
  return std::clamp(static_cast<long>(std::floor(point.x / width)), 0L, components - 1);
}

bool UIPickerView::touchEnded(CGPoint point) {
  const long component = componentAt(point);
  if (component < 0) return true;
  double rowHeight = model_->rowHeightForComponent(*this, component);
  // The selected row lies in the middle, so the distance from there counts rows. In a view 216
  // high with 32-point rows, y = 150 gives 42 / 32, rounded to 1: the row below the selected one.
  // A touch past the first or last row is refused by pickRow.
  long row = selectedRowInComponent(component) +
             std::lround((point.y - bounds().Height() / 2) / std::max(rowHeight, 1.0));
  pickRow(row, component);
  return true;
}

void UIPickerView::beginDrag(CGPoint at) {
  spinComponent_ = componentAt(convertPointFromView(at, nullptr));
  spinStartRow_ = selectedRowInComponent(spinComponent_);
  spinFrom_ = at;
}

void UIPickerView::moveDrag(CGPoint to) {
  if (spinComponent_ < 0 || !model_) return;
  const long rows = numberOfRowsInComponent(spinComponent_);
  if (rows <= 0) return;
  // The row is worked out from the press, not from the last move, so rounding never adds up. From
  // row 5 with 32-point rows, 70 points up gives 5 + 2 = 7.
  const double rowHeight = std::max(model_->rowHeightForComponent(*this, spinComponent_), 1.0);
  // Dragging up brings the rows below into the middle.
  const long row =
      std::clamp(spinStartRow_ - std::lround((to.y - spinFrom_.y) / rowHeight), 0L, rows - 1);
  if (row != selectedRowInComponent(spinComponent_)) selectRow(row, spinComponent_, false);
}

void UIPickerView::endDrag(CGPoint at) {
  moveDrag(at);
  // The spin is closed before the model is told, so a callback finds none under way. A drag that
  // comes back to its first row tells the model nothing.
  const long component = std::exchange(spinComponent_, -1);
  if (component < 0) return;
  const long row = selectedRowInComponent(component);
  if (row != spinStartRow_) pickRow(row, component);
}

void UIPickerView::scrollBy(CGPoint at, CGPoint lines) {
  const long component = componentAt(convertPointFromView(at, nullptr));
  if (component < 0) return;
  const long rows = numberOfRowsInComponent(component);
  if (rows <= 0) return;
  const long now = selectedRowInComponent(component);
  const long row = std::clamp(now + std::lround(lines.y), 0L, rows - 1);
  if (row != now) pickRow(row, component);
}

void UIPickerView::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx || !model_) return;
  long components = numberOfComponents();
  if (components <= 0) return;
  double width = rect.Width() / static_cast<double>(components);
  for (long c = 0; c < components; ++c) {
    double rowHeight = std::max(model_->rowHeightForComponent(*this, c), 1.0);
    long rows = numberOfRowsInComponent(c);
    long sel = selectedRowInComponent(c);
    double mid = rect.Height() / 2;
    // Rows to draw on either side of the selected one, with one extra for a partly shown row: 108
    // / 32 gives 3, plus 1 is 4.
    long reach = static_cast<long>(mid / rowHeight) + 1;
    for (long r = std::max(0L, sel - reach); r < std::min(rows, sel + reach + 1); ++r) {
      CGRect cell{{width * static_cast<double>(c), mid + (r - sel) * rowHeight - rowHeight / 2},
                  {width, rowHeight}};
      auto color = r == sel ? UIColor::blackColor() : UIColor::grayColor();
      ui::detail::DrawLine(*ctx, model_->titleForRow(*this, r, c),
                           gfx::FontSpec{r == sel ? 21.0 : 17.0, false}, cell,
                           NSTextAlignment::Center, color);
    }
    if (showsSelectionIndicator_) {
      ctx->SaveState();
      ctx->SetStrokeColor(UIColor::lightGrayColor().CGColor());
      ctx->StrokeRect({{rect.X(), mid - rowHeight / 2}, {rect.Width(), rowHeight}});
      ctx->RestoreState();
    }
  }
}

std::string UIPickerView::dumpDetails() const {
  // The model's methods take a non-const picker, hence the cast. The row is checked again because
  // the model may have changed since the last reload.
  auto* self = const_cast<UIPickerView*>(this);
  if (!model_ || selected_.empty() || self->numberOfComponents() == 0) return {};
  long row = selected_[0];
  if (row < 0 || row >= self->numberOfRowsInComponent(0)) return {};
  return "row " + std::to_string(row) + " " +
         ui::detail::Quoted(model_->titleForRow(*self, row, 0));
}
