#pragma once

// A small scene for the layer's own tests and scripts: a greeting label, a name field, two
// buttons and a table of three fruits from a storyboard prototype.
#include <string>
#include <vector>

#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"
#include "ui/UIViewController.h"

class TestHomeController : public UIViewController {
 public:
  std::shared_ptr<UILabel> Greeting;
  std::shared_ptr<UITextField> NameField;
  std::shared_ptr<UIButton> GoButton;
  std::shared_ptr<UIButton> BusyButton;
  std::shared_ptr<UITableView> List;

  std::vector<std::string> Fruits{"Apple", "Pear", "Plum"};
  int viewDidLoadCalls = 0;
  int viewWillAppearCalls = 0;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void Greet();
  void ShowBusyCover();
};

class TestAppDelegate : public UIApplicationDelegate {};

// Registers the scene's classes (idempotent).
void RegisterTestScene();
// The fixture bundle folder.
std::string TestBundlePath();
// What a scripted run's app main does: bundle, classes, UIApplicationMain.
int TestAppMain();
