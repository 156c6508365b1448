#pragma once

#include <memory>

#include "ui/UIViewController.h"

class UIWindow;

// The main storyboard's initial controller. When its view has appeared it creates the shell from
// the phone storyboard and puts it into a new window over the whole screen, which it keeps for
// the whole run. Main thread only.
class RootController : public UIViewController {
 public:
  static constexpr const char* ClassName = "RootController";

  void viewDidAppear(bool animated) override;

  std::shared_ptr<UIWindow> ShellWindow;
};
