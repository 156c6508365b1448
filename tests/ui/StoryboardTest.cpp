/*
 * Checks how storyboard files become controllers, views and table cells, and how loading fails.
 * The first test takes the steps of a controller's life one at a time, calling loadView and then
 * viewDidLoad by hand, while the last lets the application's launch do the same and counts the
 * calls. In between, broken fixture files must each raise a UIStoryboardException whose message
 * leads a reader to the file and the faulty element.
 */
#include "UiTestSupport.h"
#include "ui/UILabel.h"
#include "ui/UIStoryboard.h"

namespace {

using StoryboardTest = UiTest;

TEST_F(StoryboardTest, SceneLoadsWithOutletsAndPrototypeCells) {
  auto storyboard = UIStoryboard::storyboardWithName("Main");
  auto home = std::dynamic_pointer_cast<TestHomeController>(
      storyboard->instantiateViewControllerWithIdentifier("Home"));
  ASSERT_TRUE(home);
  EXPECT_EQ(home->storyboard(), storyboard);
  // Instantiating alone must not build the view; that waits for loadView.
  EXPECT_FALSE(home->isViewLoaded());
  // Called directly, not through view(), so that the outlets can be checked while viewDidLoad has
  // still not run.
  home->loadView();
  EXPECT_EQ(home->viewDidLoadCalls, 0);
  ASSERT_TRUE(home->Greeting && home->NameField && home->GoButton && home->BusyButton &&
              home->List);
  EXPECT_EQ(home->Greeting->text(), "Hello");
  EXPECT_EQ(home->Greeting->outletName(), "Greeting");
  EXPECT_EQ(home->Greeting->textAlignment(), NSTextAlignment::Center);
  EXPECT_EQ(home->GoButton->currentTitle(), "Go");
  EXPECT_EQ(home->List->frame(), CGRectMake(0, 180, 320, 388));

  auto cell = home->List->dequeueReusableCellWithIdentifier("Row");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "Row");
  // The tagged labels sit one level down, under the cell's first subview, not directly in the
  // cell.
  const auto& tagged = cell->subviews().front()->subviews();
  ASSERT_EQ(tagged.size(), 2u);
  auto second = std::dynamic_pointer_cast<UILabel>(tagged[1]);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->tag(), 2);
  EXPECT_EQ(second->text(), "fruit");
  EXPECT_NE(home->List->dequeueReusableCellWithIdentifier("Row"), cell)
      << "each dequeue makes a fresh cell";
  // An unknown cell identifier gives null, whereas an unknown controller identifier, at the end of
  // this test, throws.
  EXPECT_EQ(home->List->dequeueReusableCellWithIdentifier("Other"), nullptr);

  // The table fills its rows from the prototype with tagged labels.
  home->viewDidLoad();
  // The rows exist only after the viewDidLoad call above, which this test has to make itself
  // because loadView does not.
  auto rows = home->List->visibleCells();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(rows[2]->subviews().front()->subviews()[0])->text(),
            "Plum");

  auto plain = storyboard->instantiateViewControllerWithIdentifier("Plain");
  EXPECT_EQ(plain->className(), "UIViewController");
  EXPECT_EQ(plain->view()->subviews().size(), 1u);
  EXPECT_THROW(storyboard->instantiateViewControllerWithIdentifier("Nope"), UIStoryboardException);
}

// A fixture under `bad/` and the pieces its error message must contain, in any order. The file
// name is checked as well, so it need not be listed.
struct BadStoryboard {
  const char* file;
  std::vector<std::string> mentions;
};

class BadStoryboardTest : public UiTest, public ::testing::WithParamInterface<BadStoryboard> {};

TEST_P(BadStoryboardTest, FailsClearlyNamingFileAndElement) {
  const auto& c = GetParam();
  std::string path = std::string(FIELDAPP_UI_FIXTURES) + "/bad/" + c.file;
  try {
    UIStoryboard::storyboardWithFile(path);
    // Reached only when nothing was thrown. FAIL records the failure and returns from the test; it
    // does not throw, so the handler below cannot swallow it.
    FAIL() << "loaded " << c.file;
  } catch (const UIStoryboardException& e) {
    std::string message = e.what();
    EXPECT_NE(message.find(c.file), std::string::npos) << message;
    for (const auto& m : c.mentions)
      EXPECT_NE(message.find(m), std::string::npos) << message << " should mention " << m;
  }
}

// The misspellings `UILable` and `Greting` are the expected text, as the message must quote the
// name it could not resolve. Correcting them here would break the cases.
INSTANTIATE_TEST_SUITE_P(
    Files, BadStoryboardTest,
    ::testing::Values(
        BadStoryboard{"missing.storyboard", {"missing"}},
        BadStoryboard{"broken.storyboard", {"line 4", "not well-formed"}},
        BadStoryboard{"unknown-class.storyboard",
                      {"line 4", "<UILable>", "unknown class 'UILable'"}},
        BadStoryboard{"unknown-controller.storyboard", {"line 2", "<scene>", "NoSuchController"}},
        BadStoryboard{"unknown-outlet.storyboard",
                      {"line 4", "<UILabel>", "unknown outlet 'Greting'"}},
        BadStoryboard{"wrong-outlet-type.storyboard",
                      {"line 4", "expects a UILabel, not a UIButton"}},
        BadStoryboard{"bad-frame.storyboard", {"line 3", "<UIView>", "'frame'"}},
        BadStoryboard{"nan-frame.storyboard", {"line 3", "<UIView>", "'frame' expects numbers"}},
        BadStoryboard{"bad-tag.storyboard",
                      {"line 4", "<UILabel>", "'tag' expects a whole number"}}),
    [](const auto& info) {
      std::string name = info.param.file;
      // Test names may hold only letters, digits and underscores, so the extension is cut off and
      // dashes are replaced: `nan-frame.storyboard` becomes `nan_frame`.
      name = name.substr(0, name.find('.'));
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// The lookup is by bare name, yet the message must give the name with its extension, which is what
// a maintainer would search for on disk.
TEST_F(StoryboardTest, MissingStoryboardByNameNamesTheFile) {
  try {
    UIStoryboard::storyboardWithName("Pad");
    FAIL();
  } catch (const UIStoryboardException& e) {
    EXPECT_NE(std::string(e.what()).find("Pad.storyboard"), std::string::npos);
  }
}

TEST_F(StoryboardTest, ApplicationLaunchesTheInitialSceneInAKeyWindow) {
  auto& app = UIApplication::sharedApplication();
  app.launch("TestAppDelegate");
  auto window = app.keyWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(app.delegate()->window(), window);
  auto home = std::dynamic_pointer_cast<TestHomeController>(window->rootViewController());
  ASSERT_TRUE(home);
  // Launching must load and show the first controller exactly once; a second call to either method
  // would mean it was set up twice.
  EXPECT_EQ(home->viewDidLoadCalls, 1);
  EXPECT_EQ(home->viewWillAppearCalls, 1);
  EXPECT_EQ(window->frame(), CGRectMake(0, 0, 320, 568));
  // Kept last because it launches the shared application again, after the checks on the first
  // launch are done.
  EXPECT_THROW(app.launch("NoSuchDelegate"), sys::Exception);
}

}  // namespace
