/*
 * Checks the location list and the filter panel by asking their table sources for cells and
 * reading the frames, texts and hidden flags of the views inside. List cells are filled from a
 * location record, and their icons and captions follow the order of kLocationCategories, which is
 * not the numeric order of the categories. Filter rows use the same table: selecting one flips a
 * flag on the map controller, and the next cell built for that row shows the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LabelText.h"
#include "LocationsTestSupport.h"
#include "locations/FilterSidebar.h"
#include "locations/LocationCategories.h"
#include "locations/LocationSidebarSource.h"
#include "locations/MapController.h"
#include "pins/detail/LocationUrls.h"
#include "ui/NSString.h"
#include "ui/UIApplication.h"
#include "ui/UIFont.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace {

using locations_test::LocationsTest;
using locations_test::Record;
using PanelsTest = LocationsTest;

NSIndexPath Row(long row) {
  return NSIndexPath::indexPathForRow(row, 0);
}

// The visible image views and labels of a cell, in the order added.
template <class V>
std::vector<std::shared_ptr<V>> Visible(UITableViewCell& cell) {
  // Searches direct subviews only. Hidden views are left out, so a position in the result is not a
  // subview index.
  std::vector<std::shared_ptr<V>> views;
  for (const auto& v : cell.subviews())
    if (auto typed = std::dynamic_pointer_cast<V>(v); typed && !typed->isHidden())
      views.push_back(typed);
  return views;
}

TEST_F(PanelsTest, RowHeightsFromTheSampleHeight) {
  // The three list heights fit 5 * height + 55: 20.3 gives 101.5 + 55 = 156.5. A tie goes to the
  // even whole number, so 156.5 goes down and 157.5 goes up.
  EXPECT_EQ(LocationSidebarSource::RowHeightFor(20.287), 156);  // 156.435
  EXPECT_EQ(LocationSidebarSource::RowHeightFor(20.3), 156) << "156.5 rounds to even";
  EXPECT_EQ(LocationSidebarSource::RowHeightFor(20.5), 158) << "157.5 rounds to even";
  EXPECT_EQ(FilterSidebar::RowHeightFor(20.287), 68);  // 68.361
  // The list's own row height comes from this same sample text, measured in the 17-point system
  // font, so the expectation follows the font metrics instead of a fixed number.
  const double h =
      NSString(FilterSidebar::SampleText).sizeWithFont(UIFont::systemFontOfSize(17)).height;
  EXPECT_EQ(LocationSidebarSource().GetRowHeight(), LocationSidebarSource::RowHeightFor(h));
}

TEST_F(PanelsTest, LocationListHasOneRowMoreThanItsLocations) {
  UITableView table;
  LocationSidebarSource source;
  EXPECT_EQ(source.numberOfRowsInSection(table, 0), 0) << "no list: no rows";
  // An empty list is not the same as an unset one: it still gets the extra row, so the count is
  // locations + 1 as soon as a list is there.
  source.Locations = LocationList{};
  EXPECT_EQ(source.numberOfRowsInSection(table, 0), 1);

  auto both = std::make_shared<LocationRecord>(Record("Ames", 42, -93));
  both->Category4 = true;  // with Category1
  source.Locations = LocationList{both, std::make_shared<LocationRecord>(Record("B", 41, -93))};
  EXPECT_EQ(source.numberOfRowsInSection(table, 0), 3);

  auto cell =
      std::dynamic_pointer_cast<LocationsListCell>(source.cellForRowAtIndexPath(table, Row(0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->Location, both);
  const auto icons = Visible<UIImageView>(*cell);
  ASSERT_EQ(icons.size(), 2u) << "Category1 and Category4";
  const double x = cell->frame().X() + 10;
  EXPECT_EQ(icons[0]->frame().X(), x);
  // One 40-point icon plus a gap of 2.5. Visible icons are packed from the left: the categories at
  // table indices 1 and 5 take the first two slots, and the absent ones leave no hole.
  EXPECT_EQ(icons[1]->frame().X(), x + 42.5);
  EXPECT_EQ(icons[0]->frame().size, (CGSize{40, 40}));
  std::vector<std::string> texts;
  for (const auto& label : Visible<UILabel>(*cell)) texts.push_back(label->text());
  EXPECT_EQ(texts, (std::vector<std::string>{"Ames", "100 Elevator Rd", "Ames, IA, 50010",
                                             "515-555-0100", std::string(LocationNames::Category1),
                                             std::string(kLocationCategories[5].Caption)}));
  EXPECT_EQ(cell->PhoneLabel->attributedText()->attributes.at(NSUnderlineStyleAttributeName), 1);

  // With two locations, row 2 is the extra row past the last one. It still yields a cell, filled
  // as for a blank location: no icons, no captions, and an address line holding just its
  // separators.
  auto last =
      std::dynamic_pointer_cast<LocationsListCell>(source.cellForRowAtIndexPath(table, Row(2)));
  ASSERT_TRUE(last);
  EXPECT_TRUE(Visible<UIImageView>(*last).empty());
  texts.clear();
  for (const auto& label : Visible<UILabel>(*last)) texts.push_back(label->text());
  EXPECT_EQ(texts, (std::vector<std::string>{"", "", ", , ", ""}));
}

TEST_F(PanelsTest, EveryCategoryCaptionIsShownWholeUnderItsIconAndApart) {
  auto all = std::make_shared<LocationRecord>(Record("Ames", 42, -93));
  all->Category1 = all->Category2 = all->Category3 = all->Category4 = all->Category5 =
      all->Category6 = true;
  LocationsListCell cell;
  cell.UpdateCell(all);
  const auto icons = Visible<UIImageView>(cell);
  std::vector<std::shared_ptr<UILabel>> captions;
  // Captions are told from the name, address and phone labels by position: they are the ones that
  // start lower than the top of the icons.
  for (const auto& label : Visible<UILabel>(cell))
    if (label->frame().Y() > icons.front()->frame().Y()) captions.push_back(label);
  ASSERT_EQ(icons.size(), 6u);
  ASSERT_EQ(captions.size(), 6u);
  const auto font = UIFont::systemFontOfSize(LocationsListCell::CaptionFontSize);
  // Far enough left that the first caption passes the spacing check, having no neighbour before
  // it.
  double previousEnd = -1e9;
  for (size_t i = 0; i < captions.size(); ++i) {
    const auto& caption = *captions[i];
    EXPECT_EQ(caption.text(), kLocationCategories[i].Caption);
    EXPECT_TRUE(ShowsWholeText(caption));
    // The text, drawn from the frame's left, is centred under its icon and clear of the last.
    const double width = NSString(caption.text()).sizeWithFont(font).width;
    const CGRect icon = icons[i]->frame();
    EXPECT_NEAR(caption.frame().X() + width / 2, icon.X() + icon.Width() / 2, 1e-9)
        << caption.text();
    EXPECT_GT(caption.frame().X(), previousEnd) << caption.text();
    // The end is taken from the measured text, not from the frame, so frames may overlap as long
    // as the words do not.
    previousEnd = caption.frame().X() + width;
  }
}

TEST_F(PanelsTest, TouchOnTheListsPhoneLabelCalls) {
  LocationsListCell cell;
  cell.UpdateCell(std::make_shared<LocationRecord>(Record("Ames", 42, -93)));
  // Placed by its table at its row's height.
  cell.setFrame(CGRectMake(0, 0, 320, LocationSidebarSource().GetRowHeight()));
  const CGRect phone = cell.PhoneLabel->frame();
  EXPECT_TRUE(cell.pointInside({phone.X() + 1, phone.Y() + 1}, nullptr));
  EXPECT_TRUE(cell.pointInside({phone.X() + 1, phone.MaxY()}, nullptr))
      << "below: still the cell's";
  EXPECT_FALSE(cell.pointInside({phone.X() + 1, cell.bounds().MaxY() + 1}, nullptr))
      << "past its bottom: the next row's, which a cell in front must not take";
  EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty()) << "hit testing only finds";
  EXPECT_FALSE(cell.touchEnded({phone.X() + 1, phone.MaxY()})) << "below: the table's row";
  // The call is a side effect: the result is false on the phone label as well as below it, so a
  // caller cannot tell from it whether a number was opened. The label's bottom edge already counts
  // as outside.
  EXPECT_FALSE(cell.touchEnded({phone.X() + 1, phone.Y() + 1})) << "the row is still selected";
  EXPECT_EQ(UIApplication::sharedApplication().openedURLs(),
            std::vector<std::string>{"tel:515-555-0100"});

  LocationsListCell empty;
  // A blank record has no number, so the address is "tel:" alone. It is reported on standard
  // output, and the opened list keeps the one entry from the touch above.
  empty.UpdateCell(std::make_shared<LocationRecord>());
  ::testing::internal::CaptureStdout();
  empty.touchEnded({empty.PhoneLabel->frame().X(), empty.PhoneLabel->frame().Y()});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            std::string(location_urls::TelephoneUnavailableLine) + "tel:\n")
      << "the prefix alone is no address this system opens";
  EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), 1u);
}

class FilterPanelTest : public LocationsTest {
 protected:
  void SetUp() override {
    LocationsTest::SetUp();
    source->Controller = controller;
    source->PanelWidth = 320;
    table->setSource(source);
    table->setRowHeight(50);
  }

  // Asks the source for the cell on each call, so the answer reflects the toggles at that moment;
  // tests call it again after a selection.
  std::shared_ptr<FilterListCell> Cell(long row) {
    return std::dynamic_pointer_cast<FilterListCell>(
        source->cellForRowAtIndexPath(*table, Row(row)));
  }

  std::shared_ptr<MapController> controller = std::make_shared<MapController>();
  std::shared_ptr<FilterSidebar> source = std::make_shared<FilterSidebar>();
  std::shared_ptr<UITableView> table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 468));
};

TEST_F(FilterPanelTest, EightRowsOfWhichSixCategories) {
  EXPECT_EQ(source->numberOfRowsInSection(*table, 0), 8);
  for (long row = 0; row < 6; ++row) {
    auto cell = Cell(row);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->Label->text(), kLocationCategories[static_cast<size_t>(row)].RowText);
    EXPECT_FALSE(cell->Icon->isHidden());
    EXPECT_FALSE(cell->Check->isHidden());
    // Placed from the panel's right edge: 320 - 10 - 20 = 290.
    EXPECT_EQ(cell->Check->frame(), CGRectMake(290, 10, 20, 20));
    EXPECT_EQ(cell->Label->frame().X(), 62.5);
  }
  EXPECT_EQ(source->Rows[1], LocationNames::Category1);
  EXPECT_EQ(source->Rows[4], LocationNames::Category6);
  auto spacer = Cell(6);
  EXPECT_TRUE(spacer->Icon->isHidden());
  EXPECT_TRUE(spacer->Check->isHidden());
  auto close = Cell(7);
  EXPECT_TRUE(close->Icon->isHidden());
  EXPECT_TRUE(close->Check->isHidden());
  const double w =
      NSString(FilterSidebar::CloseText).sizeWithFont(UIFont::systemFontOfSize(17)).width;
  EXPECT_EQ(close->Label->frame().X(), 160 - w / 2) << "the close text stands centred";
  // The frame is shifted, not shrunk: x is (320 - 60) / 2 = 130 while the width stays 320, so text
  // drawn from the frame's left looks centred and the frame runs past the panel's edge.
  EXPECT_EQ(FilterListCell::CenteredLabelFrame(320, 60, 44), CGRectMake(130, 0, 320, 44));
}

TEST_F(FilterPanelTest, CategoryRowsFlipTheirToggleAndCheckMark) {
  struct Case {
    long row;
    bool MapController::*toggle;
  };
  // The pairs are written out rather than read from kLocationCategories, so a reordering of that
  // table that changes what a row switches fails here.
  for (const auto& c : std::vector<Case>{{0, &MapController::ShowCategory5},
                                         {1, &MapController::ShowCategory1},
                                         {2, &MapController::ShowCategory2},
                                         {3, &MapController::ShowCategory3},
                                         {4, &MapController::ShowCategory6},
                                         {5, &MapController::ShowCategory4}}) {
    table->userSelectRow(Row(c.row));
    EXPECT_FALSE(controller.get()->*c.toggle) << c.row;
    EXPECT_TRUE(Cell(c.row)->Check->isHidden());
    EXPECT_FALSE(Cell(c.row)->Icon->isHidden()) << "the icon stays";
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "deselected at once";
    // The second selection restores the flag, which leaves the toggles on for the spacer check
    // after the loop.
    table->userSelectRow(Row(c.row));
    EXPECT_TRUE(controller.get()->*c.toggle) << c.row;
    EXPECT_FALSE(Cell(c.row)->Check->isHidden());
  }
  table->userSelectRow(Row(6));
  for (const auto& category : kLocationCategories)
    EXPECT_TRUE(controller.get()->*category.Toggle) << "the spacer row changes nothing";
  EXPECT_FALSE(controller->FilterPanelOpen);
}

TEST_F(FilterPanelTest, WithoutAControllerSelectionsAreIgnored) {
  // Only the source lets go of the controller; the fixture still holds it, so its flag can be
  // read. The row is deselected even though there is nothing to toggle.
  source->Controller.reset();
  table->userSelectRow(Row(1));
  EXPECT_TRUE(controller->ShowCategory1);
  EXPECT_FALSE(table->indexPathForSelectedRow());
}

}  // namespace
