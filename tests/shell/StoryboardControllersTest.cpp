/*
 * Loads scenes from the phone and the pad storyboard and checks that each yields the expected
 * controller class with its outlets connected. The fixture registers the app's classes and opens
 * the storyboard named by the parameter, and every test then instantiates controllers from it by
 * identifier. Both tests run once per storyboard, so a scene that is changed in one file only
 * shows up as a failure.
 */
#include <gtest/gtest.h>

#include "app/Screens.h"
#include "foundation/MainLoop.h"
#include "shell/SplitViewController.h"
#include "shell/StoryboardControllers.h"
#include "ui/UIButton.h"
#include "ui/UIStoryboard.h"

namespace {

class StoryboardControllersTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    fdn::MainLoop::Main();
    // Registration comes first because scenes name their controller class as text, and the tests
    // need that name to resolve to the C++ type.
    RegisterAppClasses();
    storyboard = UIStoryboard::storyboardWithName(GetParam());
  }
  std::shared_ptr<UIStoryboard> storyboard;
};

TEST_P(StoryboardControllersTest, MenuBarConnectsItsOutletsAndWiresTheProductButton) {
  auto menuBar = std::dynamic_pointer_cast<MenuBarController>(
      storyboard->instantiateViewControllerWithIdentifier("MenuBar"));
  ASSERT_NE(menuBar, nullptr);
  menuBar->view();  // loads the scene and runs viewDidLoad
  ASSERT_NE(menuBar->TesvinButton, nullptr);
  EXPECT_NE(menuBar->BidsButton, nullptr);
  EXPECT_NE(menuBar->MenuButton, nullptr);
  EXPECT_NE(menuBar->SubviewPanel, nullptr);
  ASSERT_NE(menuBar->NavigationBar, nullptr);
  EXPECT_EQ(menuBar->GetNavigationBar(), menuBar->NavigationBar);
  EXPECT_TRUE(menuBar->TesvinButton->TouchUpInside.HasHandlers());
  menuBar->TesvinButton->sendActionsForControlEvents(UIControlEventTouchUpInside);

  // This extra reference keeps the button alive after the outlets are released and the controller
  // is destroyed, so the last press can show that its handler copes with the controller being
  // gone.
  auto button = menuBar->TesvinButton;
  menuBar->ReleaseOutlets();
  EXPECT_EQ(menuBar->TesvinButton, nullptr);
  EXPECT_EQ(menuBar->NavigationBar, nullptr);
  EXPECT_EQ(menuBar->SubviewPanel, nullptr);
  menuBar.reset();
  button->sendActionsForControlEvents(UIControlEventTouchUpInside);  // the controller is gone
}

TEST_P(StoryboardControllersTest, LayoutOnlyScreensGoByTheirQualifiedNames) {
  EXPECT_NE(std::dynamic_pointer_cast<AgronomyController>(
                storyboard->instantiateViewControllerWithIdentifier("AgronomyScreen")),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<LocationListController>(
                storyboard->instantiateViewControllerWithIdentifier("LocationListScreen")),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<ProfileController>(
                storyboard->instantiateViewControllerWithIdentifier("ProfileScreen")),
            nullptr);
  // The registry goes by the name given in RegisteredName, not by the bare class name, so a scene
  // has to use exactly that spelling.
  EXPECT_FALSE(ui::IsViewControllerClassRegistered("AgronomyController"));
  EXPECT_TRUE(ui::IsViewControllerClassRegistered(AgronomyController::RegisteredName));
}

INSTANTIATE_TEST_SUITE_P(Storyboards, StoryboardControllersTest,
                         ::testing::Values(SplitViewController::PhoneStoryboardName,
                                           SplitViewController::PadStoryboardName));

}  // namespace
