/*
 * Feeds a picker view from a shared list of strings and passes picks on through ValueChanged, with
 * row numbers serving directly as list indexes.
 */
#include "pages/PickerModel.h"

#include "system/Exceptions.h"

PickerModel::PickerModel(std::shared_ptr<const ItemList> items) : Items(std::move(items)) {
  if (!Items) throw sys::ArgumentNullException("Value cannot be null. Parameter name: items");
}

long PickerModel::numberOfComponentsInPickerView(UIPickerView& /*picker*/) {
  return 1;
}

long PickerModel::numberOfRowsInComponent(UIPickerView& /*picker*/, long /*component*/) {
  return static_cast<long>(Items->size());
}

std::string PickerModel::titleForRow(UIPickerView& /*picker*/, long row, long /*component*/) {
  return ItemAt(row);
}

double PickerModel::rowHeightForComponent(UIPickerView& /*picker*/, long /*component*/) {
  return RowHeight;
}

void PickerModel::didSelectRow(UIPickerView& /*picker*/, long row, long /*component*/) {
  // Without handlers the row is not even looked up, so a bad one goes unnoticed here.
  if (!ValueChanged.HasHandlers()) return;
  PickerChangedEventArgs args;
  args.SetSelectedValue(ItemAt(row));
  ValueChanged.Raise(*this, args);
}

const std::string& PickerModel::ItemAt(long row) const {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (row < 0 || static_cast<size_t>(row) >= Items->size())
    throw sys::ArgumentOutOfRangeException("The picker has no row " + std::to_string(row) + ".");
  return (*Items)[static_cast<size_t>(row)];
}
