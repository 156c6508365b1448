/*
 * Puts a small storyboard screen under code control and starts an app around it. RegisterTestScene
 * ties outlet names to the controller's fields; viewDidLoad dereferences those fields, so the
 * outlets must be connected before it runs. The Go button and the name field's Return key both end
 * in Greet, which reads NameField and writes Greeting. Picking a table row writes the same label,
 * so the latest action decides what it shows. TestAppMain registers the classes before
 * UIApplicationMain, which gets its delegate by name.
 */
#include "TestScene.h"

#include "foundation/MainLoop.h"
#include "ui/NSBundle.h"
#include "ui/UIAlertView.h"
#include "ui/UIStoryboard.h"

namespace {

class FruitSource : public UITableViewSource {
 public:
  explicit FruitSource(TestHomeController* owner) : owner_(owner) {}

  long numberOfRowsInSection(UITableView&, long) override {
    return static_cast<long>(owner_->Fruits.size());
  }

  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                         const NSIndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("Row");
    // Finds the label by its tag, 1, among the children of the cell's first subview, so the
    // prototype has to keep that nesting.
    for (auto& view : cell->subviews().front()->subviews())
      if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && label->tag() == 1)
        label->setText(owner_->Fruits[static_cast<size_t>(path.row)]);
    return cell;
  }

  void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    table.deselectRowAtIndexPath(path, true);
    owner_->Greeting->setText("Picked " + owner_->Fruits[static_cast<size_t>(path.row)]);
  }

 private:
  TestHomeController* owner_;  // the controller owns the table, which owns this source
};

}  // namespace

void TestHomeController::viewDidLoad() {
  ++viewDidLoadCalls;
  GoButton->addTarget([this] { Greet(); }, UIControlEventTouchUpInside);
  BusyButton->addTarget([this] { ShowBusyCover(); }, UIControlEventTouchUpInside);
  NameField->addShouldReturn([this](UITextField& field) {
    field.resignFirstResponder();
    Greet();
    return true;
  });
  List->setSource(std::make_shared<FruitSource>(this));
}

void TestHomeController::viewWillAppear(bool) {
  ++viewWillAppearCalls;
}

void TestHomeController::Greet() {
  // An empty name leaves the previous greeting in place and only raises the alert.
  if (NameField->text().empty()) {
    UIAlertView::initWithTitle("", "Please enter a name.", {}, "OK")->show();
    return;
  }
  Greeting->setText("Hello, " + NameField->text());
}

void TestHomeController::ShowBusyCover() {
  auto cover = std::make_shared<UIView>(view()->bounds());
  cover->setBackgroundColor(UIColor::blackColor());
  cover->setAlpha(0.5);
  view()->addSubview(cover);
  // The timer holds the cover weakly, so a cover already gone after the second is skipped; the
  // animation's blocks then hold it until it is removed.
  std::weak_ptr<UIView> weak = cover;
  fdn::MainLoop::Main().ScheduleAfter(1.0, [weak] {
    auto c = weak.lock();
    if (!c) return;
    UIView::animateWithDuration(
        0.5, [c] { c->setAlpha(0); }, [c](bool) { c->removeFromSuperview(); });
  });
}

void RegisterTestScene() {
  ui::RegisterViewController<TestHomeController>(
      "TestHomeController", {ui::Outlet("Greeting", &TestHomeController::Greeting),
                             ui::Outlet("NameField", &TestHomeController::NameField),
                             ui::Outlet("GoButton", &TestHomeController::GoButton),
                             ui::Outlet("BusyButton", &TestHomeController::BusyButton),
                             ui::Outlet("List", &TestHomeController::List)});
  ui::RegisterApplicationDelegate<TestAppDelegate>("TestAppDelegate");
}

std::string TestBundlePath() {
  return std::string(FIELDAPP_UI_FIXTURES) + "/bundle";
}

int TestAppMain() {
  NSBundle::setMainBundlePath(TestBundlePath());
  RegisterTestScene();
  // A writable array, since argv takes char* and a string literal does not convert to that.
  char name[] = "ui_tests";
  char* argv[] = {name, nullptr};
  return UIApplicationMain(1, argv, std::nullopt, "TestAppDelegate");
}
