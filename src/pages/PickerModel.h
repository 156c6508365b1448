#pragma once

#include <memory>
#include <string>
#include <vector>

#include "system/Event.h"
#include "ui/UIPickerView.h"

// What a pick in a PickerModel's picker chose.
class PickerChangedEventArgs {
 public:
  PickerChangedEventArgs() = default;

  const std::string& SelectedValue() const { return SelectedValue_; }
  void SetSelectedValue(std::string value) { SelectedValue_ = std::move(value); }

 private:
  std::string SelectedValue_;
};

// A one-column text picker: one row per item, 40 points high. A user's pick raises ValueChanged
// with the picked item. The model shares the caller's list rather than copying it. Handlers may
// be added and removed from any thread; the picker calls the model on the main thread.
class PickerModel : public UIPickerViewModel {
 public:
  using ItemList = std::vector<std::string>;

  static constexpr double RowHeight = 40.0;

  explicit PickerModel(std::shared_ptr<const ItemList> items);

  // The picker's data source and delegate: GetComponentCount, GetRowsInComponent, GetTitle,
  // GetRowHeight and Selected.
  long numberOfComponentsInPickerView(UIPickerView& picker) override;
  long numberOfRowsInComponent(UIPickerView& picker, long component) override;
  // Throws sys::ArgumentOutOfRangeException for a row that is not there.
  std::string titleForRow(UIPickerView& picker, long row, long component) override;
  double rowHeightForComponent(UIPickerView& picker, long component) override;
  void didSelectRow(UIPickerView& picker, long row, long component) override;

  std::shared_ptr<const ItemList> Items;
  sys::Event<PickerModel&, const PickerChangedEventArgs&> ValueChanged;

 private:
  const std::string& ItemAt(long row) const;
};
