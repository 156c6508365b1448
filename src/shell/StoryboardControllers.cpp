/*
 * Registers view controller classes by name so that a storyboard can create them, and wires one
 * button of the menu bar class. Register ties each outlet name to its member; viewDidLoad then
 * attaches the tap handler if the button's outlet was filled.
 */
#include "shell/StoryboardControllers.h"

#include "ui/UIButton.h"
#include "ui/UIStoryboard.h"

void MenuBarController::Register() {
  using C = MenuBarController;
  ui::RegisterViewController<C>(
      ClassName,
      {ui::Outlet("TesvinButton", &C::TesvinButton), ui::Outlet("BidsButton", &C::BidsButton),
       ui::Outlet("MenuButton", &C::MenuButton), ui::Outlet("NavigationBar", &C::NavigationBar),
       ui::Outlet("SubviewPanel", &C::SubviewPanel)});
}

void MenuBarController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (!TesvinButton) return;
  // shared_from_this requires that a shared_ptr already owns the controller. The handler holds it
  // weakly, because the controller owns the button and a strong capture would form a cycle.
  std::weak_ptr<MenuBarController> weak =
      std::static_pointer_cast<MenuBarController>(shared_from_this());
  TesvinButton->addTarget(
      [weak] {
        if (auto self = weak.lock()) self->OnTesvinButton();
      },
      UIControlEventTouchUpInside);
}

void MenuBarController::ReleaseOutlets() {
  TesvinButton.reset();
  BidsButton.reset();
  MenuButton.reset();
  NavigationBar.reset();
  SubviewPanel.reset();
}

void RegisterStoryboardOnlyControllers() {
  MenuBarController::Register();
  ui::RegisterViewController<AgronomyController>(AgronomyController::RegisteredName);
  ui::RegisterViewController<LocationListController>(LocationListController::RegisteredName);
  ui::RegisterViewController<ProfileController>(ProfileController::RegisteredName);
}
