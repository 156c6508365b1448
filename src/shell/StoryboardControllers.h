#pragma once

#include <memory>

#include "ui/UIViewController.h"

class UIButton;

// A menu bar a layout may use: three buttons over a navigation bar and a panel for subviews.
// Storyboards make it under its class name; the app's own navigation never shows it. Main
// thread only.
class MenuBarController : public UIViewController {
 public:
  static constexpr const char* ClassName = "MenuBarController";

  static void Register();

  void viewDidLoad() override;  // ViewDidLoad: wires the product button
  // The product button has no action of its own in this app.
  void OnTesvinButton() {}
  void ReleaseOutlets();

  // The navigation bar outlet, read-only.
  const std::shared_ptr<UIView>& GetNavigationBar() const { return NavigationBar; }

  std::shared_ptr<UIButton> TesvinButton;
  std::shared_ptr<UIButton> BidsButton;
  std::shared_ptr<UIButton> MenuButton;
  std::shared_ptr<UIView> NavigationBar;
  std::shared_ptr<UIView> SubviewPanel;
};

// Screens that exist only in layouts: no outlets, no behaviour. They are registered under their
// qualified names (the app's name, a dot, the class), which is how a layout names them.
class AgronomyController : public UIViewController {
 public:
  static constexpr const char* RegisteredName = "fieldapp.AgronomyController";
};

class LocationListController : public UIViewController {
 public:
  static constexpr const char* RegisteredName = "fieldapp.LocationListController";
};

class ProfileController : public UIViewController {
 public:
  static constexpr const char* RegisteredName = "fieldapp.ProfileController";
};

// Registers the four classes above with the storyboard registry.
void RegisterStoryboardOnlyControllers();
