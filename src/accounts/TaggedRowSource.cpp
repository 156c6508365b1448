/*
 * Fills prototype cells by label tag and picks one font size per shrinking column.
 * FillTaggedLabels asks ColumnFont for each label's font; the first request for a tag after a load
 * makes FitColumn measure that tag's text in every row, so TextForTag must be able to answer for
 * rows that are not on screen. Later cells reuse the fitted font until the table asks for its row
 * count again.
 */
#include "accounts/TaggedRowSource.h"

#include <algorithm>
#include <vector>

#include "ui/NSString.h"
#include "ui/UIFont.h"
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

void TaggedRowSource::FillTaggedLabels(UITableViewCell& cell, long row) {
  if (cell.subviews().empty()) return;
  for (const auto& view : cell.subviews().front()->subviews()) {
    auto label = std::dynamic_pointer_cast<UILabel>(view);
    if (!label) continue;
    auto shown = TextForTag(row, label->tag());
    if (!shown) continue;
    // The column's font first: a label must not shrink this row's text on its own.
    if (auto font = ColumnFont(*label)) label->setFont(std::move(font));
    label->setText(std::move(*shown));
  }
}

std::shared_ptr<UIFont> TaggedRowSource::ColumnFont(const UILabel& label) {
  if (!fitted_) {
    // Only the fitted fonts are dropped. The original font and width stay, since reused labels may
    // already carry a smaller font.
    for (auto& [tag, column] : columns_) column.fitted.reset();
    fitted_ = true;
  }
  auto [at, added] = columns_.try_emplace(label.tag());
  Column& column = at->second;
  // A label that does not shrink keeps an entry without a font, so its tag is not examined again.
  if (added && label.font() && label.minimumFontSize() > 0 && label.numberOfLines() == 1)
    column = {label.font(), label.bounds().Width(), label.minimumFontSize(), nullptr};
  if (!column.font) return nullptr;
  if (!column.fitted) column.fitted = FitColumn(column, label.tag());
  return column.fitted;
}

std::shared_ptr<UIFont> TaggedRowSource::FitColumn(const Column& column, long tag) {
  // Only the texts too wide at the column's own size need measuring again at a smaller one.
  std::vector<std::string> over;
  size_t widest = 0;
  double widestWidth = column.width;
  for (long row = 0; row < rows_; ++row) {
    auto text = TextForTag(row, tag);
    if (!text) continue;
    const double width = NSString(*text).sizeWithFont(column.font).width;
    if (!(width > column.width)) continue;
    if (width > widestWidth) {
      widestWidth = width;
      widest = over.size();
    }
    over.push_back(std::move(*text));
  }
  if (over.empty()) return column.font;
  double size =
      NSString(over[widest]).fontSizeToFitWidth(column.font, column.width, column.minimumSize);
  auto font = UIFont::fontWithName(column.font->fontName(), size);
  // Widths do not scale exactly with the size: another text may still be a little too wide.
  auto allFit = [&] {
    return std::all_of(over.begin(), over.end(), [&](const std::string& text) {
      return NSString(text).sizeWithFont(font).width <= column.width;
    });
  };
  // For example, the widest text fits at 12 but another is still too wide there: 11 is tried next,
  // and so on down to the minimum size at the lowest.
  while (size > column.minimumSize && !allFit()) {
    size = std::max(size - 1, column.minimumSize);
    font = UIFont::fontWithName(column.font->fontName(), size);
  }
  return font;
}
