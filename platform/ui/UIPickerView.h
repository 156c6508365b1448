#pragma once

#include "ui/UIView.h"

#include <string>

class UIPickerView;

// The picker's data source and delegate in one object, as its model.
class UIPickerViewModel {
 public:
  virtual ~UIPickerViewModel() = default;
  virtual long numberOfComponentsInPickerView(UIPickerView& picker) = 0;
  virtual long numberOfRowsInComponent(UIPickerView& picker, long component) = 0;
  virtual std::string titleForRow(UIPickerView& picker, long row, long component) = 0;
  virtual double rowHeightForComponent(UIPickerView& /*picker*/, long /*component*/) { return 32; }
  virtual void didSelectRow(UIPickerView& /*picker*/, long /*row*/, long /*component*/) {}
};

// A spinning list of rows per component. The picker owns its model (models keep no strong
// reference back). selectRow: changes the selection quietly; a user's pick (a touch on a row, or
// pickRow) also tells the model. A drag spins the component it grabbed, by rows of the height
// the picker draws, following the pointer quietly and telling the model once where it ends; the
// wheel turns the component under the pointer a row per line, telling the model of each turn.
// Both stop at the first and last rows.
class UIPickerView : public UIView {
 public:
  UIPickerView();
  explicit UIPickerView(const CGRect& frame);

  const std::shared_ptr<UIPickerViewModel>& model() const { return model_; }
  void setModel(std::shared_ptr<UIPickerViewModel> model);
  bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  void setShowsSelectionIndicator(bool on) { showsSelectionIndicator_ = on; }
  long numberOfComponents();
  long numberOfRowsInComponent(long component);
  void selectRow(long row, long component, bool animated);
  long selectedRowInComponent(long component) const;
  void reloadAllComponents();
  // As the user does it: selects the row and sends didSelectRow to the model. Rows out of range
  // are refused (false).
  bool pickRow(long row, long component = 0);

  void drawRect(const CGRect& rect) override;
  std::string dumpDetails() const override;
  bool touchEnded(CGPoint point) override;
  bool takesDrag() const override { return true; }
  void beginDrag(CGPoint at) override;
  void moveDrag(CGPoint to) override;
  void endDrag(CGPoint at) override;
  bool takesScroll() const override { return true; }
  void scrollBy(CGPoint at, CGPoint lines) override;

 private:
  // The component drawn at a point of the view (its bounds' coordinates); -1 with none.
  long componentAt(CGPoint point);

  std::shared_ptr<UIPickerViewModel> model_;
  std::vector<long> selected_;
  bool showsSelectionIndicator_ = false;
  // Of the spin under way: the component grabbed (-1 with none), its row then, the press.
  long spinComponent_ = -1;
  long spinStartRow_ = 0;
  CGPoint spinFrom_{};
};
