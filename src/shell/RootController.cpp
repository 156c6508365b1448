/*
 * Starts the real interface once this placeholder view has appeared: it loads the shell from its
 * storyboard, checks its class and shows it in a second window.
 */
#include "shell/RootController.h"

#include "shell/SplitViewController.h"
#include "ui/UIScreen.h"
#include "ui/UIStoryboard.h"
#include "ui/UIWindow.h"

void RootController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);

  // The shell always comes from the phone storyboard; its screens from the idiom's.
  auto storyboard = UIStoryboard::storyboardWithName(SplitViewController::PhoneStoryboardName);
  auto shell = std::dynamic_pointer_cast<SplitViewController>(
      storyboard->instantiateViewControllerWithIdentifier(SplitViewController::ShellIdentifier));
  // Stops here with the scene and storyboard named, rather than showing a window without a working
  // shell.
  if (!shell) {
    throw UIStoryboardException(std::string("The scene \"") + SplitViewController::ShellIdentifier +
                                "\" of " + storyboard->path() + " is not a SplitViewController.");
  }

  // The member keeps the window alive after this method returns.
  ShellWindow = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  ShellWindow->setRootViewController(shell);
  ShellWindow->makeKeyAndVisible();
}
