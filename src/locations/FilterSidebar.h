#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pins/LocationAnnotationView.h"
#include "ui/UITableView.h"

class MapController;
class SplitViewController;
class UIImageView;
class UILabel;
class FilterSidebar;

// A row of the category filter: the category's icon, its text and a check mark while the
// category is let through; the close row shows its text centred, the spacer row nothing. Built
// in code for every row.
class FilterListCell : public UITableViewCell {
 public:
  FilterListCell();

  // Builds the cell's content for one row text.
  void UpdateCell(const std::string& text);

  // The close row's label frame: the text of that width centred in the panel.
  static CGRect CenteredLabelFrame(double panelWidth, double textWidth, double height);

  void set_Source(FilterSidebar* source) { Source = source; }
  std::int64_t get_Width() const { return 125; }

  FilterSidebar* Source = nullptr;  // non-owning; nothing sets it
  std::weak_ptr<MapController> Controller;
  std::shared_ptr<UIImageView> Icon;
  std::shared_ptr<UIImageView> Check;
  std::shared_ptr<UILabel> Label;
  std::int64_t RowHeight = 50;
  double PanelWidth = 0;
};

// Data source and delegate of the category filter table: six category rows, a spacer row and a
// close row. Selecting a category row switches its toggle on the map screen (the pins change
// when the panel closes); the close row closes the panel. Owned by its table; refers to the
// screen and the shell without owning them. Main thread.
class FilterSidebar : public UITableViewSource {
 public:
  static constexpr const char* CellIdentifier = "LocationPanelCell";
  static constexpr const char* CloseText = "Close";
  // The default row icon (the map pin) and the check mark.
  static constexpr const char* DefaultIconFile = LocationAnnotationView::PinImageFile;
  static constexpr const char* CheckImageFile = "images/check.png";
  // The one-character text whose height sizes the panel rows.
  static constexpr const char* SampleText = "X";
  static constexpr double LabelFontSize = 17;

  FilterSidebar();

  long numberOfRowsInSection(UITableView& table, long section) override;  // RowsInSection
  void didSelectRowAtIndexPath(UITableView& table,
                               const NSIndexPath& path) override;  // RowSelected
  void didDeselectRowAtIndexPath(UITableView& table,
                                 const NSIndexPath& path) override;  // RowDeselected
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
      UITableView& table,
      const NSIndexPath& path) override;  // GetCell
  std::int32_t GetRowHeight() const;
  // 3 x the sample height + 7.5, rounded half to even.
  static std::int32_t RowHeightFor(double sampleHeight);
  // The height of SampleText in the system font of this size; it sizes the rows of both panels.
  static double SampleHeight(double fontSize);

  SplitViewController* Shell = nullptr;
  std::string HeightKey;
  std::weak_ptr<MapController> Controller;
  std::vector<std::string> Rows;
  double PanelWidth = 0;
};

// A table delegate holding one reference; nothing creates it.
class FilterTableDelegate : public UITableViewDelegate {
 public:
  explicit FilterTableDelegate(std::shared_ptr<void> reference) : Reference(std::move(reference)) {}
  std::shared_ptr<void> Reference;
};
