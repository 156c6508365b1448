/*
 * Checks how view controllers load their views, hear about appearing and disappearing, and hand
 * screens over inside a navigation stack. Most tests let several recording controllers write into
 * one shared log, so a single comparison fixes both which callbacks came and their order across
 * controllers. Tests that care about one step clear the log after setup, leaving only that step's
 * entries. The slide test instead drives the main loop by hand and reads where a view is drawn
 * part way through a transition.
 */
#include "UiTestSupport.h"
#include "system/Exceptions.h"
#include "ui/UINavigationController.h"
#include "ui/UITableView.h"
#include "ui/UITableViewController.h"

namespace {

using ControllerTest = UiTest;

// Overrides the callbacks without calling the base class, so an entry shows only that the callback
// was sent.
class Recorder : public UIViewController {
 public:
  Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_.push_back(name_ + " didLoad"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + " willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + " didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + " willDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + " didDisappear"); }

 private:
  std::string name_;
  // A reference to the test's own vector: the log must outlive every callback sent to the
  // recorder.
  std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

TEST_F(ControllerTest, LoadViewNeverSendsViewDidLoad) {
  Log log;
  auto direct = std::make_shared<Recorder>("direct", log);
  // Called directly, loadView makes the view without the didLoad callback, and the later view()
  // finds it loaded and sends none either. Hence the log holds one entry, from the second
  // recorder's first view() call.
  direct->loadView();
  EXPECT_TRUE(direct->isViewLoaded());
  direct->view();
  auto viaView = std::make_shared<Recorder>("view", log);
  viaView->view();
  viaView->view();
  EXPECT_EQ(log, (Log{"view didLoad"}));
  EXPECT_EQ(viaView->view()->frame(), CGRectMake(0, 0, 320, 568));
}

TEST_F(ControllerTest, ScreenPushedWhileItsContainerLoadsAppearsWhenTheWindowShows) {
  Log log;
  auto shell = std::make_shared<Recorder>("shell", log);
  auto nav = std::make_shared<UINavigationController>();
  auto bids = std::make_shared<Recorder>("bids", log);
  // The navigation controller is tied to the shell only through the view tree, so the appearance
  // calls expected below have to reach the pushed screen by that route.
  shell->view()->addSubview(nav->view());
  nav->pushViewController(bids, false);
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  window->setRootViewController(shell);
  EXPECT_EQ(log, (Log{"shell didLoad", "bids didLoad"}))
      << "nothing appears before the window shows";
  log.clear();
  window->makeKeyAndVisible();
  // Both will calls come before either did call, the outer controller first in each pair.
  EXPECT_EQ(log, (Log{"shell willAppear", "bids willAppear", "shell didAppear", "bids didAppear"}));
  EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), window);
}

TEST_F(ControllerTest, NavigationSendsAppearanceCallsAndNeverPopsTheRoot) {
  Log log;
  auto nav = std::make_shared<UINavigationController>();
  auto list = std::make_shared<Recorder>("list", log),
       detail = std::make_shared<Recorder>("detail", log);
  nav->setViewControllers({list}, false);
  auto window = ShowWindow(nav);
  log.clear();

  nav->pushViewController(detail, true);
  // The incoming view loads before the outgoing controller hears anything; then both will calls,
  // then both did calls, outgoing first.
  EXPECT_EQ(log, (Log{"detail didLoad", "list willDisappear", "detail willAppear",
                      "list didDisappear", "detail didAppear"}));
  EXPECT_EQ(detail->navigationController(), nav);
  EXPECT_EQ(UIView::recordedAnimations().back().duration,
            UINavigationController::TransitionDuration);
  // A controller already on the stack can't be pushed a second time.
  EXPECT_THROW(nav->pushViewController(detail, true), sys::InvalidOperationException);
  log.clear();

  EXPECT_EQ(nav->popViewControllerAnimated(true), detail);
  // No didLoad for the list this time: its view stayed loaded while it was covered.
  EXPECT_EQ(log, (Log{"detail willDisappear", "list willAppear", "detail didDisappear",
                      "list didAppear"}));
  log.clear();
  EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr) << "a one-screen stack stays";
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{list}));
  nav->setViewControllers({list}, true);
  EXPECT_TRUE(log.empty()) << "keeping the same top controller sends no appearance calls";
  EXPECT_EQ(list->view()->superview(), nav->view());
}

TEST_F(ControllerTest, AnimatedNavigationSlidesTheNewTopInFromTheRightGoingForwardFromTheLeftBack) {
  auto& loop = fdn::MainLoop::Main();
  auto nav = std::make_shared<UINavigationController>();
  auto list = std::make_shared<UIViewController>(), detail = std::make_shared<UIViewController>(),
       other = std::make_shared<UIViewController>();
  nav->setViewControllers({list}, false);
  auto window = ShowWindow(nav);
  const double half = UINavigationController::TransitionDuration / 2;
  // Where a view is shown half way through a transition that starts now.
  auto halfWay = [&](const std::shared_ptr<UIViewController>& top) {
    // Samples at half time, then lets the transition finish, so the next one starts from rest.
    loop.RunFor(half);
    double x = top->view()->presentationFrame().X();
    loop.RunUntilIdle();
    EXPECT_EQ(top->view()->presentationFrame(), top->view()->frame());
    return x;
  };

  nav->pushViewController(detail, true);
  // The model frame is at its final place at once; only the presentation frame starts one screen
  // width, 320, to the right.
  EXPECT_EQ(detail->view()->frame().X(), 0);
  EXPECT_DOUBLE_EQ(detail->view()->presentationFrame().X(), 320);
  EXPECT_NEAR(halfWay(detail), 160, 1e-6);
  nav->popViewControllerAnimated(true);
  // Coming back starts at -320, so half way is -160.
  EXPECT_NEAR(halfWay(list), -160, 1e-6);
  nav->setViewControllers({list, other}, true);
  EXPECT_NEAR(halfWay(other), 160, 1e-6) << "a new top comes as by a push";
  nav->setViewControllers({list}, true);
  EXPECT_NEAR(halfWay(list), -160, 1e-6) << "a top that was on the stack comes back as by a pop";
  nav->pushViewController(detail, false);
  EXPECT_EQ(detail->view()->presentationFrame(), detail->view()->frame()) << "not animated";
}

TEST_F(ControllerTest, SetViewControllersReplacesTheStack) {
  Log log;
  auto nav = std::make_shared<UINavigationController>();
  auto a = std::make_shared<Recorder>("a", log), b = std::make_shared<Recorder>("b", log),
       c = std::make_shared<Recorder>("c", log);
  nav->setViewControllers({a}, false);
  nav->pushViewController(b, false);
  auto window = ShowWindow(nav);
  log.clear();
  // The stack was a, b with b showing, so only b gets disappearance calls; a was covered and gets
  // none.
  nav->setViewControllers({c}, true);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(log,
            (Log{"c didLoad", "b willDisappear", "c willAppear", "b didDisappear", "c didAppear"}));
  // The replaced controller is detached by the time the call returns, even though the change is
  // animated.
  EXPECT_EQ(b->navigationController(), nullptr);
  EXPECT_EQ(b->view()->superview(), nullptr);
}

TEST_F(ControllerTest, TopViewFillsTheContentAreaAndFollowsTheNavigationView) {
  auto nav = std::make_shared<UINavigationController>();
  auto screen = std::make_shared<UIViewController>();
  nav->pushViewController(screen, false);
  nav->view()->setFrame(CGRectMake(0, 70, 320, 498));
  // The visible bar takes the top 44 points: 498 - 44 leaves 454. Hiding it gives them back.
  EXPECT_EQ(screen->view()->frame(), CGRectMake(0, 44, 320, 454));
  nav->setNavigationBarHidden(true, false);
  EXPECT_EQ(screen->view()->frame(), CGRectMake(0, 0, 320, 498));
  nav->view()->setFrame(CGRectMake(0, 70, 768, 954));
  EXPECT_EQ(screen->view()->frame(), CGRectMake(0, 0, 768, 954));
}

TEST_F(ControllerTest, SetViewPutsTheNewViewInTheOldOnesPlace) {
  auto shell = std::make_shared<UIViewController>();
  auto sidebar = std::make_shared<UITableViewController>();
  auto top = std::make_shared<UIView>();
  shell->view()->addSubview(sidebar->view());
  shell->view()->addSubview(top);
  sidebar->view()->setFrame(CGRectMake(0, 70, 192, 548));
  // The centre was (96, 344), so this shifts the view left by its full width, to x = -96 - 96 =
  // -192, with y still 70. The replacement must take this moved frame.
  sidebar->view()->setCenter({-96, 344});
  // Holds the old view so that its removal can be checked after the swap.
  auto old = sidebar->view();

  auto table = std::make_shared<UITableView>();
  sidebar->setView(table);
  EXPECT_EQ(table->frame(), CGRectMake(-192, 70, 192, 548));
  // The new view takes the old one's index, so it stays beneath the sibling added later.
  EXPECT_EQ(shell->view()->subviews(), (std::vector<std::shared_ptr<UIView>>{table, top}));
  EXPECT_EQ(old->superview(), nullptr);
  EXPECT_EQ(sidebar->tableView(), table);
  EXPECT_EQ(table->viewController(), sidebar);
}

}  // namespace
