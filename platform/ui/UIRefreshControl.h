#pragma once

#include "ui/UIControl.h"

// Pull-to-refresh state holder; sends value-changed when refreshing begins by the user.
class UIRefreshControl : public UIControl {
 public:
  UIRefreshControl() : UIControl(CGRect{{0, 0}, {320, 60}}) {}
  void beginRefreshing() { refreshing_ = true; }
  void endRefreshing() { refreshing_ = false; }
  bool isRefreshing() const { return refreshing_; }

 private:
  bool refreshing_ = false;
};
