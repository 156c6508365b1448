#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pins/LocationList.h"
#include "ui/UITableView.h"

class MapController;
class SplitViewController;
class UILabel;

// A row of the location list: name, address, city line and telephone number (blue, underlined),
// then an icon with a caption for each category the location belongs to, side by side from the
// left. A touch on the telephone number calls the location. Built in code for every row.
class LocationsListCell : public UITableViewCell {
 public:
  static constexpr double Padding = 2.5;
  static constexpr double IconSize = 40;
  static constexpr double CaptionFontSize = 8;

  LocationsListCell();

  // Builds the cell's content for the record.
  void UpdateCell(const std::shared_ptr<LocationRecord>& record);
  // A touch that ends on the telephone number calls; the table still selects the row. The cell
  // takes touches inside its own bounds only, as any view: one that took every point would, as
  // the table's frontmost cell, catch the touches meant for the rows before it.
  bool touchEnded(CGPoint point) override;

  void set_Source(UITableViewSource* source) { Source = source; }
  const std::shared_ptr<LocationRecord>& get_Location() const { return Location; }
  void set_Location(std::shared_ptr<LocationRecord> record) { Location = std::move(record); }
  std::int64_t get_Height() const { return 30; }

  UITableViewSource* Source = nullptr;  // non-owning; nothing sets it
  std::shared_ptr<UILabel> PhoneLabel;
  std::shared_ptr<LocationRecord> Location;
  std::int64_t RowHeight = 50;
};

// Data source and delegate of the location list table: one row per location it was given (every
// stored location, read once when the panel is set up) and one empty row after them. Owned by
// its table; refers to the screen and the shell without owning them. Main thread.
class LocationSidebarSource : public UITableViewSource {
 public:
  LocationSidebarSource();

  long numberOfRowsInSection(UITableView& table, long section) override;  // RowsInSection
  void didSelectRowAtIndexPath(UITableView& table,
                               const NSIndexPath& path) override;  // RowSelected
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
      UITableView& table,
      const NSIndexPath& path) override;  // GetCell
  std::int32_t GetRowHeight() const;
  // 4 x h + 5 x 2.5 + 40 + 2.5 + h (five lines' height and the icon row), rounded half to even.
  static std::int32_t RowHeightFor(double sampleHeight);

  SplitViewController* Shell = nullptr;
  std::string HeightKey;
  std::optional<LocationList> Locations;
  std::weak_ptr<MapController> Controller;
  std::vector<std::string> Texts;
};
