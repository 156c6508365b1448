/*
 * Supplies the rows of the category filter table and reacts to taps on them. A row is known by its
 * text alone: CategoryForRowText finds the category, whose Toggle is a pointer to a bool member of
 * MapController. A tap flips that bool and reloads the table, and UpdateCell reads the same bool
 * back to show or hide the check mark.
 */
#include "locations/FilterSidebar.h"

#include <cmath>

#include "locations/LocationCategories.h"
#include "locations/MapController.h"
#include "shell/SplitViewController.h"
#include "ui/NSString.h"
#include "ui/UIFont.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

FilterListCell::FilterListCell() = default;

// Only the left edge moves: a 40-wide text in a 300-wide panel starts at 130 and so ends at 170,
// centred as long as the label aligns left.
CGRect FilterListCell::CenteredLabelFrame(double panelWidth, double textWidth, double height) {
  return CGRectMake(panelWidth / 2 - textWidth / 2, 0, panelWidth, height);
}

// PanelWidth and Controller must be set beforehand. With the cell at x 0 and a 300-wide panel, the
// icon starts at 10, the label at 62.5 and the check mark at 270.
void FilterListCell::UpdateCell(const std::string& text) {
  const CGRect f = frame();
  const double P = PanelWidth;
  const double iconX = f.X() + 10;
  const double checkX = P - 20 - 10;
  const double labelX = iconX + 50 + 2.5;

  Label = std::make_shared<UILabel>(CGRectMake(labelX, f.Y(), P, static_cast<double>(RowHeight)));
  Label->setText(text);
  Icon = std::make_shared<UIImageView>(CGRectMake(iconX, f.Y(), 50, 50));
  Icon->setImage(UIImage::imageWithContentsOfFile(FilterSidebar::DefaultIconFile));
  Check = std::make_shared<UIImageView>(CGRectMake(checkX, f.Y() + 10, 20, 20));
  Check->setImage(UIImage::imageWithContentsOfFile(FilterSidebar::CheckImageFile));

  if (const LocationCategory* category = CategoryForRowText(text)) {
    auto controller = Controller.lock();
    // The check mark is hidden only when the toggle can be read as false; if the controller is
    // gone, it stays visible.
    if (controller && !(controller.get()->*category->Toggle)) Check->setHidden(true);
    Icon->setImage(UIImage::imageWithContentsOfFile(category->IconFile));
  } else if (text == FilterSidebar::CloseText) {
    Icon->setHidden(true);
    Check->setHidden(true);
    const double w =
        NSString(text).sizeWithFont(UIFont::systemFontOfSize(FilterSidebar::LabelFontSize)).width;
    Label->setFrame(CenteredLabelFrame(P, w, f.Height()));
  } else {
    Icon->setHidden(true);
    Check->setHidden(true);
  }
  addSubview(Icon);
  addSubview(Label);
  addSubview(Check);
}

// Row order follows kLocationCategories, and the table's row indexes point straight into Rows.
FilterSidebar::FilterSidebar() : HeightKey(SplitViewController::MenuButtonTitle) {
  for (const auto& c : kLocationCategories) Rows.emplace_back(c.RowText);
  Rows.emplace_back();  // the spacer row
  Rows.emplace_back(CloseText);
}

long FilterSidebar::numberOfRowsInSection(UITableView& /*table*/, long /*section*/) {
  return static_cast<long>(Rows.size());
}

std::shared_ptr<UITableViewCell> FilterSidebar::cellForRowAtIndexPath(UITableView& table,
                                                                      const NSIndexPath& path) {
  auto cell = std::dynamic_pointer_cast<FilterListCell>(
      table.dequeueReusableCellWithIdentifier(CellIdentifier));
  // The cast gives null when no cell is waiting for reuse or it has another type.
  if (!cell) cell = std::make_shared<FilterListCell>();
  cell->Controller = Controller;
  cell->PanelWidth = PanelWidth;
  const auto row = static_cast<std::size_t>(path.row);
  cell->UpdateCell(row < Rows.size() ? Rows[row] : std::string());
  return cell;
}

void FilterSidebar::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  if (auto controller = Controller.lock(); controller && row < Rows.size()) {
    const std::string& text = Rows[row];
    if (const LocationCategory* category = CategoryForRowText(text)) {
      // A reference into the controller, which the locked pointer keeps alive meanwhile.
      bool& toggle = controller.get()->*category->Toggle;
      toggle = !toggle;
    } else if (text == CloseText) {
      controller->ToggleFilterPanel();
    }
  }
  table.deselectRowAtIndexPath(path, false);
  // Must follow the flip, as the rebuilt cells read the new toggle value.
  table.reloadData();
}

void FilterSidebar::didDeselectRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& /*path*/) {
}

// A sample height of 20 gives 67.5 and rounds to 68, while 21 gives 70.5 and rounds to 70.
std::int32_t FilterSidebar::RowHeightFor(double sampleHeight) {
  return static_cast<std::int32_t>(std::nearbyint(3 * sampleHeight + 7.5));
}

double FilterSidebar::SampleHeight(double fontSize) {
  return NSString(SampleText).sizeWithFont(UIFont::systemFontOfSize(fontSize)).height;
}

std::int32_t FilterSidebar::GetRowHeight() const {
  return RowHeightFor(SampleHeight(LabelFontSize));
}
