#include "accounts/TaggedRowSource.h"

#include "ui/UILabel.h"

void TaggedRowSource::RowSelected(UITableView& table, const NSIndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
}

double TaggedRowSource::GetHeightForRow(UITableView& table, const NSIndexPath& /*path*/) {
  auto cell = table.dequeueReusableCellWithIdentifier(CellId);
  return cell ? cell->frame().Height() : table.rowHeight();
}

std::shared_ptr<UITableViewCell> TaggedRowSource::DequeueCell(UITableView& table) const {
  if (auto cell = table.dequeueReusableCellWithIdentifier(CellId)) return cell;
  return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, CellId);
}

void TaggedRowSource::FillTaggedLabels(UITableViewCell& cell, const TagText& text) {
  if (cell.subviews().empty()) return;
  for (const auto& view : cell.subviews().front()->subviews()) {
    auto label = std::dynamic_pointer_cast<UILabel>(view);
    if (!label) continue;
    if (auto shown = text(label->tag())) label->setText(std::move(*shown));
  }
}
