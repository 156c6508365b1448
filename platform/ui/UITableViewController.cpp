// Table view controllers.
#include "ui/UITableViewController.h"

#include "ui/UIScreen.h"
#include "ui/UITableView.h"

// Gives the controller a screen-sized table as its view; tableView() is null if the view is no
// table.
std::shared_ptr<UITableView> UITableViewController::tableView() {
  return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::loadView() {
  setView(std::make_shared<UITableView>(UIScreen::mainScreen().bounds()));
}
