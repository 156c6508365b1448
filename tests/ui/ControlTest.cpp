/*
 * Drives the UI controls without a real screen or finger. A test builds a control, acts on it
 * through its own methods or through a window, and then reads back frames, text dumps, rendered
 * pixels or the calls recorded by a small delegate class. Much of it turns on one distinction: a
 * change made by code is silent, while one that stands for the user's action is reported to the
 * delegate, model or target. Window tests send touches in window points, and alerts shown on the
 * shared application come before the views underneath.
 */
#include <filesystem>
#include <fstream>

#include "TestFiles.h"
#include "UiTestSupport.h"
#include "foundation/HttpClient.h"
#include "foundation/MainLoop.h"
#include "foundation/NSData.h"
#include "foundation/NSURL.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "graphics/testsupport/PngFixtures.h"
#include "ui/NSString.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIAlertView.h"
#include "ui/UIButton.h"
#include "ui/UIFont.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIPickerView.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"
#include "ui/UIWebView.h"

namespace {

using ControlTest = UiTest;

std::shared_ptr<UIImage> SolidImage(int w, int h) {
  // Four bytes a pixel, and each byte is 200, alpha included.
  std::vector<std::uint8_t> rgba(static_cast<size_t>(w * h * 4), 200);
  return UIImage::imageWithCGImage(CGImage::FromRGBA(w, h, rgba));
}

TEST_F(ControlTest, ButtonPutsTitleUnderImageWithEdgeInsets) {
  auto button = std::make_shared<UIButton>();
  button->setTitle("Bids", UIControlStateNormal);
  button->setFont(UIFont::fontWithName("Helvetica", 10));
  button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  button->setImage(SolidImage(24, 24), UIControlStateNormal);
  button->setFrame(CGRectMake(80, 0, 80, 40));
  CGSize image = button->imageView()->frame().size;
  EXPECT_EQ(image, (CGSize{24, 24}));
  // Title and image start side by side, centred as a pair, so the title's middle is half an image
  // width, 12 points, too far right. A left inset of -24 moves it by half of that, back to the
  // middle. The bottom inset of -25 pushes it down by 12.5.
  button->setTitleEdgeInsets(UIEdgeInsetsMake(0, -image.width, -(image.height + 1), 0));
  CGSize title = button->titleLabel()->frame().size;
  EXPECT_GT(title.width, 10);
  // Set second because it needs the title's measured size. The right inset of minus the title's
  // width moves the image right by half that width, which cancels its place beside the title.
  button->setImageEdgeInsets(UIEdgeInsetsMake(-(title.height - 5), 0, 0, -title.width));

  CGRect t = button->titleLabel()->frame(), i = button->imageView()->frame();
  EXPECT_NEAR(t.MidX(), 40, 1e-9) << "title centred in the button";
  EXPECT_NEAR(i.MidX(), 40, 1e-9) << "image centred in the button";
  // Each part moves by half its insets' difference from the centred place.
  EXPECT_NEAR(i.Y(), (40 - 24) / 2.0 - (title.height - 5) / 2, 1e-9);
  EXPECT_NEAR(t.Y(), (40 - title.height) / 2 + (24 + 1) / 2.0, 1e-9);
}

TEST_F(ControlTest, ButtonTitlesPerStateAndTouchesWhenDisabled) {
  auto button = UIButton::buttonWithType(1);
  button->setFrame(CGRectMake(0, 0, 100, 40));
  button->setTitle("Done", UIControlStateNormal);
  int taps = 0;
  button->addTarget([&] { ++taps; }, UIControlEventTouchUpInside);
  button->touchEnded({10, 10});
  EXPECT_EQ(taps, 1);
  button->setEnabled(false);
  EXPECT_EQ(button->currentTitle(), "Done") << "disabled falls back to the normal title";
  button->setTitle("Wait", UIControlStateDisabled);
  EXPECT_EQ(button->currentTitle(), "Wait");
  // Taking the touch and sending the action are separate: the disabled button answers true, yet
  // the tap count stays at 1.
  EXPECT_TRUE(button->touchEnded({10, 10})) << "a disabled control still takes the touch";
  EXPECT_EQ(taps, 1);
}

TEST_F(ControlTest, SecureTextNeverShowsAndReturnHandlersCombine) {
  auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 30));
  field->setSecureTextEntry(true);
  field->setText("hunter2");
  EXPECT_EQ(field->text(), "hunter2");
  // The tree dump is a second way for the text to get out, so it is checked apart from what is
  // drawn.
  EXPECT_EQ(field->dumpDetails().find("hunter2"), std::string::npos);
  // One bullet for each of the seven characters.
  EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

  std::vector<int> order;
  field->addShouldReturn([&](UITextField&) {
    order.push_back(1);
    return false;
  });
  // Both handlers run although the first answered false, and the field's answer is true, so an
  // early false neither stops the later handler nor settles the result.
  field->addShouldReturn([&](UITextField& f) {
    order.push_back(2);
    f.resignFirstResponder();
    return true;
  });
  // The field must hold the focus first, or the resign in the second handler would have nothing to
  // show.
  field->becomeFirstResponder();
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(field->textFieldShouldReturn());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(ControlTest, ActivityIndicatorSizeFollowsStyleAndHidesWhenStopped) {
  UIActivityIndicatorView large(UIActivityIndicatorViewStyle::WhiteLarge),
      gray(UIActivityIndicatorViewStyle::Gray);
  EXPECT_EQ(large.frame().size, (CGSize{37, 37}));
  EXPECT_EQ(gray.frame().size, (CGSize{20, 20}));
  EXPECT_TRUE(large.isHidden());
  large.startAnimating();
  EXPECT_FALSE(large.isHidden());
  EXPECT_TRUE(large.isAnimating());
  large.stopAnimating();
  EXPECT_TRUE(large.isHidden());
}

TEST_F(ControlTest, ColoursAreClamped) {
  // Components run from 0 to 1, so an alpha given on a 0 to 255 scale ends up as plain opaque.
  auto c = UIColor::colorWithRed(0.85, 0.85, 0.85, 255);
  EXPECT_EQ(c.alpha(), 1.0);
  EXPECT_EQ(UIColor::colorWithRed(-1, 2, 0.5, 0.5).CGColor(), (CGColor{0, 1, 0.5, 0.5}));
}

// A table source whose row count a test can change between reloads, and which records what the
// table asks and tells it. Rows are a fixed 50 points high, so expected offsets are multiples of
// 50. A new cell is made on each request; an unchanged cell pointer therefore proves that the
// table kept the cell and did not ask again.
class CountingSource : public UITableViewSource {
 public:
  long rows = 3;
  int rowQueries = 0;
  std::vector<long> cellsAsked;
  std::vector<std::string> calls;
  long numberOfRowsInSection(UITableView&, long) override {
    ++rowQueries;
    return rows;
  }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&,
                                                         const NSIndexPath& path) override {
    cellsAsked.push_back(path.row);
    return std::make_shared<UITableViewCell>();
  }
  double heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return 50; }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
    calls.push_back("select " + std::to_string(p.row));
  }
  void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
    calls.push_back("deselect " + std::to_string(p.row));
  }
};

TEST_F(ControlTest, TableReloadAsksItsSourceAgain) {
  auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 120));
  auto source = std::make_shared<CountingSource>();
  table->setSource(source);
  // Setting the source must not query it. The first query comes with the visibleCells call below,
  // which makes the table lay itself out.
  EXPECT_EQ(source->rowQueries, 0) << "rows are asked for when the table first shows";
  EXPECT_EQ(table->visibleCells().size(), 3u);
  EXPECT_EQ(source->rowQueries, 1);
  source->rows = 10;
  table->reloadData();
  EXPECT_EQ(source->rowQueries, 2);
  EXPECT_EQ(table->totalRows(), 10);
  EXPECT_EQ(table->visibleCells().size(), 3u) << "rows 0..2 of 50 points fill a 120-point table";
  EXPECT_EQ(table->contentSize().height, 500);
  table->setContentOffset({0, 200});
  // Cell frames are in content coordinates: row 4 sits at 4 * 50 = 200 whatever the offset. With
  // the view now starting at 200, row 0 is out of sight and has no cell.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 4})->frame(), CGRectMake(0, 200, 320, 50));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
}

TEST_F(ControlTest, TableScrollKeepsTheCellsStillInViewAndAsksOnlyForNewRows) {
  auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 120));
  auto source = std::make_shared<CountingSource>();
  source->rows = 10;
  table->setSource(source);
  ASSERT_EQ(table->visibleCells().size(), 3u);
  auto kept = table->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(kept);
  // Drops the requests of the first layout, so that what follows lists just those caused by
  // scrolling.
  source->cellsAsked.clear();
  // The view now spans 60 to 180. Row 0 ended at 50 and leaves, rows 1 and 2 stay, and row 3, from
  // 150 to 200, comes in.
  table->setContentOffset({0, 60});  // rows 1..3 in view
  EXPECT_EQ(source->cellsAsked, (std::vector<long>{3}));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), kept);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
  EXPECT_EQ(table->visibleCells().size(), 3u);
  EXPECT_EQ(kept->indexPath(), (NSIndexPath{0, 1}));

  source->rows = 0;
  table->reloadData();
  // The test's own pointer keeps the cell alive after the table drops it, which is why its state
  // can still be read.
  EXPECT_EQ(kept->superview(), nullptr);
  EXPECT_FALSE(kept->indexPath()) << "a cell taken off the table stands for no row";
}

TEST_F(ControlTest, TableSelectionTellsTheDelegateOnlyForTouches) {
  auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 200));
  auto source = std::make_shared<CountingSource>();
  table->setSource(source);
  // With 50-point rows, y 60 falls in row 1 and y 110 in row 2. The second touch first deselects
  // row 1, then selects row 2. The two calls by code that follow change the selection but add
  // nothing to the record.
  table->touchEnded({10, 60});
  table->touchEnded({10, 110});
  table->deselectRowAtIndexPath({0, 2}, true);
  table->selectRowAtIndexPath({0, 0}, false);
  EXPECT_EQ(source->calls, (std::vector<std::string>{"select 1", "deselect 1", "select 2"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 0}));
}

// Three rows in one component. It records the rows it is told of, so that silence after a change
// by code can be checked.
class Fruits : public UIPickerViewModel {
 public:
  std::vector<long> picked;
  long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
  long numberOfRowsInComponent(UIPickerView&, long) override { return 3; }
  std::string titleForRow(UIPickerView&, long row, long) override {
    return std::vector<std::string>{"a", "b", "c"}[static_cast<size_t>(row)];
  }
  void didSelectRow(UIPickerView&, long row, long) override { picked.push_back(row); }
};

TEST_F(ControlTest, PickerTellsItsModelOfUserPicksOnly) {
  auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 0, 320, 160));
  auto model = std::make_shared<Fruits>();
  picker->setModel(model);
  picker->selectRow(1, 0, false);
  EXPECT_TRUE(model->picked.empty());
  // pickRow stands for the user's choice, unlike selectRow above. Row 3 is one past the end: the
  // pick is refused and the model hears nothing.
  EXPECT_TRUE(picker->pickRow(2));
  EXPECT_FALSE(picker->pickRow(3));
  EXPECT_EQ(model->picked, (std::vector<long>{2}));
  EXPECT_EQ(picker->dumpDetails(), "row 2 \"c\"");
}

// Rows "0" to "5" in two components; records the user's picks as (row, component).
class TwoWheels : public UIPickerViewModel {
 public:
  std::vector<std::pair<long, long>> picks;
  long numberOfComponentsInPickerView(UIPickerView&) override { return 2; }
  long numberOfRowsInComponent(UIPickerView&, long) override { return 6; }
  std::string titleForRow(UIPickerView&, long row, long) override { return std::to_string(row); }
  void didSelectRow(UIPickerView&, long row, long component) override {
    picks.emplace_back(row, component);
  }
};

TEST_F(ControlTest, TheWheelTurnsThePickersComponentUnderThePointerARowANotch) {
  // The picker 100 points down its superview: the pointer is in the window's points.
  auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 320, 568));
  // Covers window y 100 to 260, so the pointer positions below are right only if the superview's
  // offset is taken into account. The two components split its width at x 160.
  auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 100, 320, 160));
  screen->addSubview(picker);
  auto model = std::make_shared<TwoWheels>();
  picker->setModel(model);
  picker->selectRow(3, 1, false);
  ASSERT_TRUE(picker->takesScroll());
  struct Case {
    const char* name;
    CGPoint at;
    double lines;
    // The rows both components should show after the step, followed by the number of picks so far,
    // not the picks of that step.
    long left, right;
    size_t picks;
  };
  // One after another, from rows 0 and 3.
  const Case cases[] = {
      {"left wheel, a notch down", {80, 180}, 1, 1, 3, 1},
      {"right wheel, two up", {240, 120}, -2, 1, 1, 2},
      {"right wheel, up past the first row", {300, 250}, -5, 1, 0, 3},
      {"right wheel at its first row: nothing to tell", {240, 180}, -1, 1, 0, 3},
      {"left wheel, down past the last row", {10, 180}, 9, 5, 0, 4},
  };
  // State carries over from case to case, so their order matters. The right wheel goes 3, 1, then
  // stops at 0 when asked for -4; the left goes 0, 1, then stops at 5 when asked for 10. A turn
  // that is cut short still counts as one pick, and a turn that moves nothing counts as none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picker->scrollBy(c.at, {0, c.lines});
    EXPECT_EQ(picker->selectedRowInComponent(0), c.left);
    EXPECT_EQ(picker->selectedRowInComponent(1), c.right);
    ASSERT_EQ(model->picks.size(), c.picks);
  }
  EXPECT_EQ(model->picks, (std::vector<std::pair<long, long>>{{1, 0}, {1, 1}, {0, 1}, {5, 0}}));
}

TEST_F(ControlTest, WebViewShowsTextOfItsDocumentAndReportsScrolling) {
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 400));
  web->loadHTMLString(
      "<html><head><title>T</title><style>p{}</style></head><body><h1>Bids&nbsp;&amp; prices</h1>"
      "<p>Corn   3.50</p><script>var x = '<p>';</script></body></html>",
      nullptr);
  // The title, style and script contents are left out, entities are decoded, and the run of blanks
  // in the second paragraph shrinks to one. Block elements start a new line.
  EXPECT_EQ(web->shownText(), "Bids & prices\nCorn 3.50");
  web->loadHTMLString(
      "<table><tr><th>Grain</th><th>Cash</th></tr><tr><td>Corn</td><td>3.87</td></tr></table>",
      nullptr);
  // Cells of a row are joined by a space and rows by a line break, so a table stays readable as
  // text.
  EXPECT_EQ(web->shownText(), "Grain Cash\nCorn 3.87");
  EXPECT_EQ(web->mimeType(), "text/html");
  // rfind with position 0 can match just at the start, which makes this a "begins with" check.
  EXPECT_EQ(web->dumpDetails().rfind("text/html ", 0), 0u);

  auto pdf = NSData::dataWithBytes("%PDF-1.4", 8);
  web->loadData(pdf, "application/pdf", "utf-8", NSURL::URLWithString("http://x/"));
  fdn::MainLoop::Main().RunUntilIdle();  // the renderer process's answer
  // What cannot be rendered is named by its kind and size, on screen and in the dump.
  EXPECT_EQ(web->shownText(), "PDF document, 8 bytes");
  EXPECT_EQ(web->dumpDetails().rfind("application/pdf 8 \"PDF document, 8 bytes\" height ", 0), 0u);

  std::vector<double> seen;
  web->scrollView()->Scrolled.Add(sys::Event<UIScrollView&>::MakeHandler(
      [&](UIScrollView& s) { seen.push_back(s.contentOffset().y); }));
  // A negative offset is passed on as it is, not held to zero. The inset change after it must not
  // raise Scrolled, so a single value is expected.
  web->scrollView()->setContentOffset({0, -50.5});
  web->scrollView()->setContentInset(UIEdgeInsetsMake(0, 0, 50, 0));
  EXPECT_EQ(seen, (std::vector<double>{-50.5}));
  EXPECT_EQ(web->scrollView()->contentInset().bottom, 50);
}

class RecordingDelegate : public UIAlertViewDelegate {
 public:
  std::vector<long> clicked;
  void clickedButtonAtIndex(UIAlertView&, long index) override { clicked.push_back(index); }
};

TEST_F(ControlTest, AlertsAreRecordedShownAndDismissedByTheirButtons) {
  auto root = std::make_shared<UIViewController>();
  auto window = ShowWindow(root);
  auto button = UIButton::buttonWithType(1);
  // Fills the window, so a touch at any point that gets past the alert would raise the tap count.
  button->setFrame(CGRectMake(0, 0, 320, 568));
  int taps = 0;
  button->addTarget([&] { ++taps; }, UIControlEventTouchUpInside);
  root->view()->addSubview(button);

  auto delegate = std::make_shared<RecordingDelegate>();
  auto alert = UIAlertView::initWithTitle("", "Login failed.", delegate, "OK", {"Retry"});
  alert->show();
  auto& app = UIApplication::sharedApplication();
  ASSERT_EQ(app.visibleAlerts().size(), 1u);
  EXPECT_NE(window->dumpTree().find("alert \"\" \"Login failed.\" [\"OK\", \"Retry\"]"),
            std::string::npos);

  window->sendTouch({5, 5});
  EXPECT_EQ(taps, 0) << "the alert takes every touch";
  auto bitmap = window->renderBitmap();  // drawn on top without failing
  // The buttons need their places for this window size before buttonIndexAtPoint can be asked
  // about them.
  alert->layoutForWindow({320, 568});
  // A negative x means "not found yet". The break leaves just the inner loop; the outer one stops
  // because x is no longer negative.
  CGPoint retry{-1, -1};
  for (double x = 0; x < 320 && retry.x < 0; x += 2)
    for (double y = 0; y < 568; y += 2)
      if (alert->buttonIndexAtPoint({x, y}) == 1) {
        retry = {x, y};
        break;
      }
  window->sendTouch(retry);
  EXPECT_EQ(delegate->clicked, (std::vector<long>{1}));
  // Dismissal empties the list of visible alerts, while the list of shown ones keeps its entry as
  // a record.
  EXPECT_TRUE(app.visibleAlerts().empty());
  EXPECT_EQ(app.shownAlerts().size(), 1u);
  // The same point that was blocked before now reaches the button, which shows that the dismissed
  // alert no longer holds back touches.
  window->sendTouch({5, 5});
  EXPECT_EQ(taps, 1);
}

// A view that counts the touches delivered to it and takes them.
class TouchCounter : public UIView {
 public:
  using UIView::UIView;
  int touches = 0;
  bool touchEnded(CGPoint) override {
    ++touches;
    return true;
  }
};

TEST_F(ControlTest, ATouchActsOnceOnReleaseInsideTheViewThatTookThePress) {
  auto root = std::make_shared<UIViewController>();
  auto window = ShowWindow(root);
  // Side by side: a at x 0..100, b at x 100..200.
  auto a = std::make_shared<TouchCounter>(CGRectMake(0, 0, 100, 40));
  auto b = std::make_shared<TouchCounter>(CGRectMake(100, 0, 100, 40));
  root->view()->addSubview(a);
  root->view()->addSubview(b);

  struct Step {
    char kind;  // p: press, m: move, r: release
    CGPoint at;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int aTouches, bTouches;
  };
  // Distances in the cases are built from the window's own limit, one point to either side of it,
  // so they follow if the limit changes.
  const double slop = UIWindow::TouchSlop;
  // Moving past the slop spoils the touch for good, even when the finger returns to where it
  // started. In the release just outside, the press is on a and the release on b, and neither view
  // gets a touch. After a second press, only the view of that press can receive one.
  for (const auto& c : std::vector<Case>{
           {"a tap", {{'p', {50, 20}}, {'r', {50, 20}}}, 1, 0},
           {"a press alone does nothing", {{'p', {50, 20}}}, 0, 0},
           {"a release within the slop", {{'p', {50, 20}}, {'r', {50 + slop - 1, 20}}}, 1, 0},
           {"a drag and back",
            {{'p', {50, 20}}, {'m', {50, 20 + slop + 1}}, {'r', {50, 20}}},
            0,
            0},
           {"a release past the slop", {{'p', {50, 20}}, {'r', {50 + slop + 1, 20}}}, 0, 0},
           {"a release just outside the view pressed", {{'p', {99, 20}}, {'r', {101, 20}}}, 0, 0},
           {"a new press replaces the old",
            {{'p', {50, 20}}, {'p', {150, 20}}, {'r', {150, 20}}},
            0,
            1},
           {"a release with no press", {{'r', {50, 20}}}, 0, 0},
       }) {
    SCOPED_TRACE(c.what);
    a->touches = b->touches = 0;
    for (const auto& step : c.steps) {
      if (step.kind == 'p') window->pressAt(step.at);
      if (step.kind == 'm') window->moveTouchTo(step.at);
      if (step.kind == 'r') window->releaseAt(step.at);
    }
    EXPECT_EQ(a->touches, c.aTouches);
    EXPECT_EQ(b->touches, c.bTouches);
    // Some cases end with the press still held, such as the press alone. Cancelling keeps it from
    // leaking into the next case.
    window->cancelTouch();
  }

  // The view pressed gone before the release, or an alert come up meanwhile: no touch.
  EXPECT_EQ(window->pressAt({150, 20}), b);
  b->removeFromSuperview();
  // The window answers whether the release was acted on. The removed view must not receive the
  // touch although the test still keeps it alive.
  EXPECT_FALSE(window->releaseAt({150, 20}));
  window->pressAt({50, 20});
  auto alert = UIAlertView::initWithTitle("Title", "Message.", {}, "OK", {});
  // The alert appears between press and release, so the release belongs to a touch begun before
  // it. It must reach neither the view below nor the alert, which stays visible.
  alert->show();
  EXPECT_FALSE(window->releaseAt({50, 20}));
  // Still zero from the reset in the last table case, so it covers the interrupted press just
  // above.
  EXPECT_EQ(a->touches, 0);
  EXPECT_EQ(UIApplication::sharedApplication().visibleAlerts().size(), 1u);
}

TEST_F(ControlTest, AnAlertsButtonActsOnReleaseOnTheSameButton) {
  auto window = ShowWindow(std::make_shared<UIViewController>());
  auto delegate = std::make_shared<RecordingDelegate>();
  auto alert = UIAlertView::initWithTitle("Title", "Message.", delegate, "OK", {"Retry"});
  alert->show();
  // Lays the buttons out before the scan below asks where they are.
  alert->layoutForWindow({320, 568});
  // A point on each button, found by scanning.
  std::vector<CGPoint> on(2, CGPoint{-1, -1});
  // The index is empty where there is no button, so it is tested before use. The first point found
  // for a button is kept and later hits are passed over.
  for (double y = 0; y < 568; y += 2)
    for (double x = 0; x < 320; x += 2)
      if (auto index = alert->buttonIndexAtPoint({x, y}); index && on[*index].x < 0)
        on[*index] = {x, y};
  ASSERT_GE(on[0].x, 0);
  ASSERT_GE(on[1].x, 0);

  window->pressAt(on[1]);
  // The mismatched release does not click, and it also leaves the alert up, so that the press can
  // be tried again.
  EXPECT_FALSE(window->releaseAt(on[0])) << "pressed on Retry, let go on OK";
  window->pressAt(on[1]);
  EXPECT_TRUE(delegate->clicked.empty()) << "the press alone";
  EXPECT_TRUE(window->releaseAt(on[1]));
  EXPECT_EQ(delegate->clicked, (std::vector<long>{1}));
  EXPECT_TRUE(UIApplication::sharedApplication().visibleAlerts().empty());
}

// Counts how often the alert is really painted, then hands over to the base class so that the
// picture is complete.
class CountingAlert : public UIAlertView {
 public:
  using UIAlertView::UIAlertView;
  int draws = 0;
  void drawRect(const CGRect& rect) override {
    ++draws;
    UIAlertView::drawRect(rect);
  }
};

TEST_F(ControlTest, ALabelHeldToTwoLinesDrawsNoMoreThanTwo) {
  auto root = std::make_shared<UIViewController>();
  auto window = ShowWindow(root);
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 300));
  label->setFont(UIFont::systemFontOfSize(15));
  label->setNumberOfLines(2);
  // The text is one long run without blanks, so it has to break between characters to fill more
  // than one line.
  label->setLineBreakMode(NSLineBreakMode::CharWrapping);
  label->setText(std::string(200, 'w'));  // some ten lines' worth
  root->view()->addSubview(label);
  auto bitmap = window->renderBitmap();
  // The height of one line, measured with the label's own font, so the expected band does not
  // depend on a fixed font metric.
  const double line = NSString("w").sizeWithFont(label->font()).height;
  // The two lines are centred in the label; nothing is drawn above or below them.
  const int top = static_cast<int>(150 - line), bottom = static_cast<int>(150 + line);
  int inside = 0, outside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 200; ++x) {
      const bool ink = bitmap->PixelAt(x, y).red < 0.5;
      (y >= top - 1 && y <= bottom + 1 ? inside : outside) += ink;
    }
  // Without this, a label that drew nothing at all would pass the check for ink outside.
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

TEST_F(ControlTest, AnAlertIsDrawnOnceUntilTheWindowChangesSize) {
  auto window = ShowWindow(std::make_shared<UIViewController>());
  auto alert = std::make_shared<CountingAlert>("Title", "Login failed.",
                                               std::weak_ptr<UIAlertViewDelegate>{}, "OK",
                                               std::vector<std::string>{"Retry"});
  alert->show();
  window->renderBitmap();
  window->renderBitmap();
  EXPECT_EQ(alert->draws, 1) << "a frame shown again draws the kept picture";
  // A new window size makes the kept picture useless: the alert must fill 480 by 320, so the next
  // render paints it a second time.
  window->setFrame(CGRectMake(0, 0, 480, 320));
  auto bitmap = window->renderBitmap();
  EXPECT_EQ(alert->draws, 2);
  EXPECT_EQ(alert->frame().size, (CGSize{480, 320}));
  // The dimmed backdrop covers the new size: a corner outside the old one is grey, not white.
  EXPECT_LT(bitmap->PixelAt(470, 10).red, 0.9);
}

TEST_F(ControlTest, AlertMessagesTooLongToShowAreCutWithAnEllipsis) {
  const size_t limit = UIAlertView::kMaxMessageCharacters;
  // The last character takes two bytes, so the string is limit + 1 bytes long but exactly limit
  // characters. Counting bytes would cut it wrongly.
  const std::string fits = std::string(limit - 1, 'x') + "\u00e9";  // exactly the limit
  auto kept = UIAlertView::initWithTitle("", fits, {}, "OK");
  EXPECT_EQ(kept->message(), fits);

  // A 10 MB fault string of two-byte characters: cut at a character, never inside one.
  std::string huge;
  for (int i = 0; i < 5'000'000; ++i) huge += "\u00e9";
  auto alert = UIAlertView::initWithTitle("", huge, {}, "OK");
  // Each character here is two bytes, so limit characters are 2 * limit bytes. The ellipsis is
  // added on top of the limit.
  EXPECT_EQ(alert->message(), huge.substr(0, 2 * limit) + "\u2026");
  // Shown before any window is made in this test, and still found in the dump of the window that
  // comes after.
  alert->show();
  auto window = ShowWindow(std::make_shared<UIViewController>());
  // The closing quote in the searched text proves that the dump ends right after the ellipsis.
  EXPECT_NE(window->dumpTree().find(huge.substr(0, 2 * limit) + "\u2026\""), std::string::npos);
  alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(ControlTest, ALabelWithAMinimumShrinksItsTextToFitBeforeCuttingIt) {
  struct Case {
    const char* text;
    double minimum;
    long lines;
    double expected;  // 0: the largest size at which the text fits, found by measuring
  };
  const Case cases[] = {
      {"$170.00", 8, 1, 20},                           // fits: the font's own size
      {"1\u202f234\u202f567,89\u00a0$US", 8, 1, 0},    // shrinks until it fits
      {"1\u202f234\u202f567,89\u00a0$US", 0, 1, 20},   // no minimum: never shrinks
      {"1\u202f234\u202f567,89\u00a0$US", 17, 1, 17},  // stops at the minimum, then is cut
      {"1\u202f234\u202f567,89\u00a0$US", 8, 0, 20},   // wrapped text keeps its size
  };
  for (const auto& c : cases) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 30));
    label->setFont(UIFont::systemFontOfSize(20));
    label->setText(c.text);
    label->setMinimumFontSize(c.minimum);
    label->setNumberOfLines(c.lines);
    // The font chosen for drawing, which can be smaller than the one set on the label.
    const double size = label->displayedFont()->pointSize();
    if (c.expected != 0) {
      EXPECT_EQ(size, c.expected) << c.text << " minimum " << c.minimum;
      continue;
    }
    // Measures the same text at a trial size on one line, independently of the label's own search.
    auto width = [&](double points) {
      return NSString(c.text).sizeWithFont(UIFont::systemFontOfSize(points)).width;
    };
    EXPECT_LT(size, 20) << c.text;
    // Together with the next check this pins the size from both sides: the text fits the 100-point
    // width at this size and no longer fits one point larger.
    EXPECT_LE(width(size), 100) << c.text << " at " << size;
    EXPECT_GT(width(size + 1), 100) << c.text << " could be " << size + 1;
  }
}

TEST_F(ControlTest, ALabelDrawsNothingOutsideItsFrame) {
  // A text far too wide for its label, between two white neighbours: it is cut at the label's
  // edges, whatever its alignment, and the neighbours stay white.
  for (auto alignment : {NSTextAlignment::Left, NSTextAlignment::Right}) {
    auto root = std::make_shared<UIViewController>();
    auto window = ShowWindow(root);
    root->view()->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRectMake(100, 40, 60, 30));
    label->setFont(UIFont::systemFontOfSize(20));
    // Shrinking is allowed, but twenty wide letters do not fit 60 points even at 12, so the label
    // has to cut them.
    label->setMinimumFontSize(12);
    label->setTextAlignment(alignment);
    label->setText("WWWWWWWWWWWWWWWWWWWW");
    root->view()->addSubview(label);
    auto bitmap = window->renderBitmap();
    // The scan reaches beyond the label on all four sides: x 0 to 260 around 100 to 160, and y 30
    // to 80 around 40 to 70. Dark pixels are counted separately within and beyond the label.
    int inside = 0, outside = 0;
    for (int y = 30; y < 80; ++y)
      for (int x = 0; x < 260; ++x) {
        const bool dark = bitmap->PixelAt(x, y).red < 0.5;
        (x >= 100 && x < 160 && y >= 40 && y < 70 ? inside : outside) += dark;
      }
    EXPECT_GT(inside, 50) << "the text is drawn";
    EXPECT_EQ(outside, 0) << "ink outside the label";
  }
}

TEST_F(ControlTest, ImagesFromBytesThatAreNoPictureAreNone) {
  ScratchFolder scratch("fieldapp-ui-images");
  const auto dir = scratch / "fa_ui_images";
  std::filesystem::create_directories(dir / "images");
  // Named like a picture but filled with plain text, so the contents and not the ending must
  // decide.
  std::ofstream(dir / "note.png") << "no picture here";
  gfx::Bitmap bitmap(4, 3);
  bitmap.WritePng((dir / "images" / "pin.png").string());
  // Relative names below are looked up from this folder, so it must be set before the first
  // lookup.
  NSBundle::setMainBundlePath(dir.string());

  EXPECT_FALSE(UIImage::imageWithContentsOfFile("note.png"));
  // Just the six signature bytes of a GIF: recognising the kind is not enough without a picture
  // behind it.
  EXPECT_FALSE(UIImage::imageWithData(NSData::dataWithBytes("GIF89a", 6)));
  EXPECT_FALSE(UIImage::imageWithData(std::shared_ptr<NSData>()));
  EXPECT_FALSE(UIImage::imageNamed("missing"));
  // A bare name works without folder or ending: the file lies in the images folder and ends in
  // ".png".
  auto pin = UIImage::imageNamed("pin");
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->size(), (CGSize{4, 3}));
  EXPECT_TRUE(UIImage::imageWithContentsOfFile("images/pin.png"));
  EXPECT_EQ(UIImage().size(), (CGSize{0, 0})) << "the empty image";

  // A folder beside the bundle whose name begins like the bundle's is not part of it.
  const auto sibling = scratch / "fa_ui_images_other";
  std::filesystem::create_directories(sibling);
  // The file really exists, so a failed lookup comes from the bundle's border and not from a
  // missing file. Comparing the paths as plain strings would let it through, as "fa_ui_images" is
  // a prefix of "fa_ui_images_other".
  bitmap.WritePng((sibling / "pin.png").string());
  EXPECT_FALSE(NSBundle::mainBundle()->pathForResource("../fa_ui_images_other/pin", "png"));
  EXPECT_FALSE(UIImage::imageNamed("../fa_ui_images_other/pin"));
  // A path may step back with ".." as long as it ends up inside the bundle.
  EXPECT_TRUE(NSBundle::mainBundle()->pathForResource("images/../images/pin", "png"));
}

// A download's picture is decoded under the download's cancel token: once the token is
// cancelled, decoding ends with no picture, and what it took from its budget is given back.
TEST_F(ControlTest, ImagesFromBytesEndTheirDecodingWithTheirCancelToken) {
  const auto jpeg = gfx::testing::MakeProgressiveJpeg(64, 64, 10);
  const NSData data(jpeg);
  auto budget = std::make_shared<PixelBudget>(10000);
  auto token = std::make_shared<fdn::CancelToken>();
  auto image = UIImage::imageWithData(data, budget, token);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (CGSize{64, 64}));
  // The first picture is let go before the second attempt, so that the full 10000 at the end shows
  // both what it used and what the cancelled decoding took have come back.
  image.reset();
  token->Cancel();
  EXPECT_FALSE(UIImage::imageWithData(data, budget, token));
  EXPECT_EQ(budget->Remaining(), 10000);
}

TEST_F(ControlTest, ADisabledButtonDimsItsTitleAndIsNeverHighlighted) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(CGRectMake(0, 0, 100, 40));
  button->setTitle("Go", UIControlStateNormal);
  button->setTitleColor(UIColor::colorWithRed(0.1, 0.3, 0.7, 1), UIControlStateNormal);
  button->setEnabled(false);
  // Dimming keeps the normal title's hue and lowers just the alpha, as no disabled colour has been
  // set yet.
  EXPECT_EQ(button->titleLabel()->textColor().red(), 0.1);
  EXPECT_LT(button->titleLabel()->textColor().alpha(), 0.5) << "dimmed";
  button->setHighlighted(true);
  EXPECT_FALSE(button->isHighlighted());
  button->setTitleColor(UIColor::blackColor(), UIControlStateDisabled);
  EXPECT_EQ(button->titleLabel()->textColor(), UIColor::blackColor()) << "its own colour, if set";
  button->setEnabled(true);
  // The dimming is worked out for the state and not stored in the normal colour, so enabling the
  // button brings the full alpha back.
  EXPECT_EQ(button->titleLabel()->textColor().alpha(), 1);
}

// Refuses telephone links and accepts other schemes. Overriding canOpenURL is enough to make the
// application's openURL refuse them too.
class NoCalls : public UIURLOpener {
 public:
  bool canOpenURL(const NSURL& url) override { return url.scheme() != "tel"; }
};

TEST_F(ControlTest, OpenedUrlsAreRecordedAndTheOpenerIsReplaceable) {
  auto& app = UIApplication::sharedApplication();
  auto tel = NSURL::URLWithString("tel:5551234");
  EXPECT_TRUE(app.canOpenURL(tel));
  EXPECT_TRUE(app.openURL(tel));
  app.setURLOpener(std::make_shared<NoCalls>());
  EXPECT_FALSE(app.canOpenURL(tel));
  EXPECT_FALSE(app.openURL(tel));
  EXPECT_TRUE(app.openURL(NSURL::URLWithString("http://maps.example/?q=a+b")));
  // A null URL is refused like an unwanted one, without a failure.
  EXPECT_FALSE(app.openURL(std::shared_ptr<NSURL>()));
  // The telephone link is listed once, from before the opener was replaced. The refused attempt
  // and the null URL leave no entry.
  EXPECT_EQ(app.openedURLs(),
            (std::vector<std::string>{"tel:5551234", "http://maps.example/?q=a+b"}));
}

}  // namespace

#include "ui/UIDatePicker.h"
#include "ui/UIGestureRecognizer.h"

namespace {

TEST_F(ControlTest, DatePickerKeepsItsDateAndReportsUserChanges) {
  auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 50, 320, 150));
  picker->setDatePickerMode(1);
  EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::Date);
  int changes = 0;
  picker->addTarget([&] { ++changes; }, UIControlEventValueChanged);
  // The half second must survive: the picker keeps the exact time given, even in a mode that shows
  // whole days.
  picker->setDate(NSDate::dateWithTimeIntervalSinceReferenceDate(86400.5), false);
  EXPECT_EQ(picker->date().timeIntervalSinceReferenceDate(), 86400.5);
  EXPECT_EQ(changes, 0) << "setting the date by code sends nothing";
  // Stands for the user's own choice, which is what sends the value-changed action.
  picker->pickDate(NSDate::dateWithTimeIntervalSinceReferenceDate(0));
  EXPECT_EQ(changes, 1);
}

TEST_F(ControlTest, TheWheelTurnsTheDatePickerARowANotchTellingEachTurn) {
  auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 50, 320, 150));
  int changes = 0;
  picker->addTarget([&] { ++changes; }, UIControlEventValueChanged);
  const double start = 800000000;  // 2026-05-09 06:13:20 UTC
  struct Case {
    UIDatePickerMode mode;
    double lines;
    // One line is one row of the mode: a day of 86400 seconds for dates, a minute for times, so 2
    // lines in time mode give 120.
    double moved;  // seconds
  };
  const Case cases[] = {{UIDatePickerMode::Date, 1, 86400},
                        {UIDatePickerMode::Date, -3, -3 * 86400},
                        {UIDatePickerMode::Time, 2, 120},
                        {UIDatePickerMode::Time, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    picker->setDatePickerMode(c.mode);
    // Each case starts again from the same moment, so the moves do not add up from one to the
    // next.
    picker->setDate(NSDate::dateWithTimeIntervalSinceReferenceDate(start), false);
    changes = 0;
    picker->scrollBy({160, 100}, {0, c.lines});
    EXPECT_EQ(picker->date().timeIntervalSinceReferenceDate(), start + c.moved);
    // A turn over several rows sends a single change, so -3 lines count as 1; a turn of nothing
    // sends none.
    EXPECT_EQ(changes, c.moved != 0 ? 1 : 0);
  }
}

class Simultaneous : public UIGestureRecognizerDelegate {
 public:
  bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer&,
                                                          UIGestureRecognizer&) override {
    return true;
  }
};

TEST_F(ControlTest, PinchRecognizerReportsItsGestureAndKeepsItsDelegate) {
  auto view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  std::vector<std::pair<UIGestureRecognizerState, double>> seen;
  auto pinch = std::make_shared<UIPinchGestureRecognizer>([&](UIGestureRecognizer& r) {
    // The cast holds because this handler is given to no recognizer but the pinch one.
    seen.emplace_back(r.state(), static_cast<UIPinchGestureRecognizer&>(r).scale());
  });
  // Nothing else in the test holds this delegate, so the recognizer has to own it for the call at
  // the end to work.
  pinch->setDelegate(std::make_shared<Simultaneous>());
  view->addGestureRecognizer(pinch);
  EXPECT_EQ(pinch->view(), view.get());
  // One simulated gesture calls the handler three times, and the last call carries the ended state
  // with the full scale.
  pinch->pinch(2.5);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back(), std::make_pair(UIGestureRecognizerState::Ended, 2.5));
  EXPECT_TRUE(
      pinch->delegate()->shouldRecognizeSimultaneouslyWithGestureRecognizer(*pinch, *pinch));
}

}  // namespace
