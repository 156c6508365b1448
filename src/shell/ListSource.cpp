/*
 * Fills the sidebar menu from the shell's MenuTitles and carries out the chosen row's action. Rows
 * are tied to actions by title text rather than position, so titles can be reordered freely, but a
 * changed text must also change in the constants here. The shell does the actual switching and
 * hiding.
 */
#include "shell/ListSource.h"

#include <utility>

#include "shell/SplitViewController.h"
#include "ui/UILabel.h"

MainSidebarCell::MainSidebarCell() = default;

void MainSidebarCell::UpdateCell(const std::string& title) {
  auto label = std::make_shared<UILabel>(
      CGRectMake(frame().X(), frame().Y(), LabelWidth, static_cast<double>(CellHeight)));
  label->setText(title);
  label->setTextAlignment(NSTextAlignment::Left);
  addSubview(label);
}

ListSource::ListSource(SplitViewController* shell)
    : Shell(shell), HeightKey(SplitViewController::MenuButtonTitle) {}

long ListSource::numberOfRowsInSection(UITableView& /*table*/, long /*section*/) {
  return static_cast<long>(Shell->MenuTitles.size());
}

std::shared_ptr<UITableViewCell> ListSource::cellForRowAtIndexPath(UITableView& table,
                                                                   const NSIndexPath& path) {
  // The cast gives null both when no cell is waiting for reuse and when the cell is of another
  // class; either way a new one is made.
  auto cell = std::dynamic_pointer_cast<MainSidebarCell>(
      table.dequeueReusableCellWithIdentifier(MenuCellIdentifier));
  if (!cell) {
    cell = std::make_shared<MainSidebarCell>();
    cell->Source = this;
    // Replaces the cell's own default of 200. CellWidth starts at 0, so it has to be set before
    // the table asks for cells.
    cell->LabelWidth = CellWidth;
  }
  cell->UpdateCell(Shell->MenuTitles.at(static_cast<size_t>(path.row)));
  return cell;
}

void ListSource::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  using Screen = SplitViewController::ScreenIndex;
  // Rows that only switch to their screen and hide the menu.
  static constexpr std::pair<const char*, Screen> kSwitchRows[] = {
      {StoryboardScreenTitle, Screen::StoryboardScreen},
      {BidsTitle, Screen::Bids},
      {WeatherTitle, Screen::WeatherMap},
      {MarketsTitle, Screen::Market},
      {InvoicesTitle, Screen::Invoices},
      {StatementsTitle, Screen::StatementsList},
      {GrowingDegreeDaysTitle, Screen::Gdd},
  };

  SplitViewController& shell = *Shell;
  // A copy, so the text stays valid whatever the actions below do to MenuTitles.
  const std::string title = shell.MenuTitles.at(static_cast<size_t>(path.row));

  if (title == AccountTitle) {
    shell.SwitchTo(shell.IsLoggedIn() ? Screen::AccountHome : Screen::Login);
    shell.HideMenu();
  } else if (title == LocationsTitle) {
    shell.ShowLocationMap();  // hides the open menu itself
  } else {
    // A title found in no row, such as the empty one, switches nothing and leaves the menu as it
    // is; the row is still deselected.
    for (const auto& [rowTitle, screen] : kSwitchRows) {
      if (title != rowTitle) continue;
      shell.SwitchTo(screen);
      // A screen may act on every visit (the weather map brings a fresh radar picture), even
      // when it is already shown.
      shell.ScreenChosen(screen);
      shell.HideMenu();
      break;
    }
  }
  table.deselectRowAtIndexPath(path, true);
}

std::int64_t ListSource::GetRowHeight() const {
  if (HeightKey != SplitViewController::MenuButtonTitle) return 25;
  return MainSidebarCell().CellHeight;
}
