#pragma once

#include "ui/UIViewController.h"

class UITableView;

// A controller whose view is a table (replaceable with setView:).
class UITableViewController : public UIViewController {
 public:
  UITableViewController() = default;
  std::shared_ptr<UITableView> tableView();
  void loadView() override;
};
