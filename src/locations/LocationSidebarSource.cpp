/*
 * Builds the rows of the location list and works out their common height. The table asks the
 * source for a row count and for cells; the source hands a row's record to its cell, which makes
 * labels and icons from it. UpdateCell and RowHeightFor describe the same stack of lines, once as
 * positions and once as a sum, so a change to one needs the other changed too.
 */
#include "locations/LocationSidebarSource.h"

#include <algorithm>
#include <cmath>

#include "data/LocationRecord.h"
#include "locations/FilterSidebar.h"
#include "locations/LocationCallout.h"
#include "locations/LocationCategories.h"
#include "pins/detail/LocationUrls.h"
#include "shell/ListSource.h"
#include "shell/SplitViewController.h"
#include "ui/NSString.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

LocationsListCell::LocationsListCell() : PhoneLabel(std::make_shared<UILabel>()) {}

void LocationsListCell::UpdateCell(const std::shared_ptr<LocationRecord>& record) {
  Location = record;
  const CGRect f = frame();
  const double pad = Padding;
  const double h = FilterSidebar::SampleHeight(FilterSidebar::LabelFontSize);
  const double h8 = FilterSidebar::SampleHeight(CaptionFontSize);
  const double x = f.X() + 10;
  auto font = UIFont::systemFontOfSize(FilterSidebar::LabelFontSize);

  auto line = [&](double y, std::string text) {
    auto label = std::make_shared<UILabel>(CGRectMake(x, y, f.Width(), h));
    label->setFont(font);
    label->setText(std::move(text));
    return label;
  };
  auto name = line(f.Y(), record->Name.value_or(std::string()));
  auto address = line(f.Y() + h + pad, record->Address);
  auto cityLine = line(f.Y() + 2 * h + 2 * pad, LocationCallout::CityLine(*record));
  // Replaced with the record, so that touchEnded tests the label of the current one. The label is
  // as wide as the cell: a touch on this line to the right of the number calls too.
  PhoneLabel = line(f.Y() + 3 * h + 3 * pad, std::string());
  PhoneLabel->setTextColor(UIColor::blueColor());
  PhoneLabel->setAttributedText({record->PhoneNumber, {{NSUnderlineStyleAttributeName, 1}}});
  addSubview(name);
  addSubview(address);
  addSubview(cityLine);
  addSubview(PhoneLabel);

  auto captionFont = UIFont::systemFontOfSize(CaptionFontSize);
  // Counts only the icons shown, so a skipped category leaves no gap. The step is 40 + 2.5, which
  // puts a third icon at x + 85.
  int n = 0;
  for (const auto& category : kLocationCategories) {
    if (!(record.get()->*category.Flag)) continue;
    const CGRect iconFrame =
        CGRectMake(x + (IconSize + pad) * n, f.Y() + 4 * h + 4 * pad, IconSize, IconSize);
    auto icon = std::make_shared<UIImageView>(iconFrame);
    icon->setImage(UIImage::imageWithContentsOfFile(category.IconFile));
    auto caption = std::make_shared<UILabel>();
    caption->setFont(captionFont);
    caption->setText(std::string(category.Caption));
    // A caption 50 wide starts 5 to the left of its icon; one 30 wide starts 5 inside it, its text
    // at the left of a label 40 wide and so still centred.
    const double cw = NSString(caption->text()).sizeWithFont(captionFont).width;
    // As wide as the caption, not the icon: a caption wider than its icon ("Agronomy") is
    // shown whole, still centred under it.
    caption->setFrame(CGRectMake(iconFrame.X() + IconSize / 2 - cw / 2,
                                 iconFrame.Y() + IconSize + pad, std::max(cw, IconSize), h8));
    addSubview(icon);
    addSubview(caption);
    ++n;
  }
}

bool LocationsListCell::touchEnded(CGPoint point) {
  if (PhoneLabel && Location && PhoneLabel->frame().Contains(point))
    location_urls::OpenTelephone(Location->PhoneNumber);
  return false;
}

LocationSidebarSource::LocationSidebarSource() : HeightKey(SplitViewController::MenuButtonTitle) {}

long LocationSidebarSource::numberOfRowsInSection(UITableView& /*table*/, long /*section*/) {
  // The extra row is the blank last one. A list that was never set gives no rows, while an empty
  // list gives the blank row alone.
  return Locations ? static_cast<long>(Locations->size()) + 1 : 0;
}

std::shared_ptr<UITableViewCell> LocationSidebarSource::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
  auto cell = std::dynamic_pointer_cast<LocationsListCell>(
      table.dequeueReusableCellWithIdentifier(ListSource::MenuCellIdentifier));
  if (!cell) cell = std::make_shared<LocationsListCell>();
  const auto row = static_cast<std::size_t>(path.row);
  if (Locations && row < Locations->size())
    cell->UpdateCell((*Locations)[row]);
  else
    cell->UpdateCell(std::make_shared<LocationRecord>());
  return cell;
}

void LocationSidebarSource::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
}

std::int32_t LocationSidebarSource::RowHeightFor(double sampleHeight) {
  const double h1 = sampleHeight;
  const double h2 = sampleHeight;
  // A sample height of 20 gives 80 + 12.5 + 40 + 2.5 + 20 = 155. Halves go to the even number:
  // 19.5 gives 152.5, so 152; 20.5 gives 157.5, so 158.
  return static_cast<std::int32_t>(std::nearbyint(4 * h1 + 5 * 2.5 + 40 + 2.5 + h2));
}

std::int32_t LocationSidebarSource::GetRowHeight() const {
  return RowHeightFor(FilterSidebar::SampleHeight(FilterSidebar::LabelFontSize));
}
