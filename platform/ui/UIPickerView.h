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
// pickRow) also tells the model.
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

 private:
  std::shared_ptr<UIPickerViewModel> model_;
  std::vector<long> selected_;
  bool showsSelectionIndicator_ = false;
};
