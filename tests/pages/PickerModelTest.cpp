/*
 * Checks the picker's model through a real picker view, and the web view that carries a refresh
 * control. The model reads the caller's list at each question and turns a pick in the view into a
 * ValueChanged event, so the tests change the list or pick rows and then look at the answers and
 * the events.
 */
#include <gtest/gtest.h>

#include "pages/PickerModel.h"
#include "pages/RefreshableUIWebView.h"
#include "system/Exceptions.h"
#include "ui/UIRefreshControl.h"
#include "ui/UIScrollView.h"

namespace {

TEST(PickerModelTest, OneColumnOfTheCallersItems) {
  auto items = std::make_shared<std::vector<std::string>>(
      std::vector<std::string>{"Elm Grove", "Oak Hollow"});
  auto model = std::make_shared<PickerModel>(items);
  auto pickerView = std::make_shared<UIPickerView>();
  UIPickerView& picker = *pickerView;
  picker.setModel(model);
  EXPECT_EQ(picker.numberOfComponents(), 1);
  EXPECT_EQ(picker.numberOfRowsInComponent(0), 2);
  EXPECT_EQ(model->titleForRow(picker, 1, 0), "Oak Hollow");
  EXPECT_EQ(model->rowHeightForComponent(picker, 0), 40.0);
  // With two items the valid rows are 0 and 1, so row 2 is the first one past the end.
  EXPECT_THROW(model->titleForRow(picker, 2, 0), sys::ArgumentOutOfRangeException);

  items->push_back("Fox Run");  // the model shares the list
  EXPECT_EQ(picker.numberOfRowsInComponent(0), 3);
}

TEST(PickerModelTest, PickRaisesValueChangedWithThePickedItem) {
  auto model = std::make_shared<PickerModel>(std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{"Elm Grove", "Oak Hollow"}));
  auto pickerView = std::make_shared<UIPickerView>();
  UIPickerView& picker = *pickerView;
  picker.setModel(model);
  EXPECT_TRUE(picker.pickRow(1));  // no handler: nothing happens

  std::vector<std::string> picked;
  PickerModel* sender = nullptr;
  // The handler is kept in a variable because Remove below needs the same object that Add was
  // given.
  auto handler = sys::Event<PickerModel&, const PickerChangedEventArgs&>::MakeHandler(
      [&](PickerModel& s, const PickerChangedEventArgs& args) {
        sender = &s;
        picked.push_back(args.SelectedValue());
      });
  model->ValueChanged.Add(handler);
  EXPECT_TRUE(picker.pickRow(0));
  EXPECT_TRUE(picker.pickRow(1));
  // A row past the end is refused and raises no event, which is why two picks are recorded after
  // three calls.
  EXPECT_FALSE(picker.pickRow(2));
  EXPECT_EQ(picked, (std::vector<std::string>{"Elm Grove", "Oak Hollow"}));
  EXPECT_EQ(sender, model.get());

  model->ValueChanged.Remove(handler);
  picker.pickRow(0);
  EXPECT_EQ(picked.size(), 2u);
}

TEST(RefreshableUIWebViewTest, KeepsADetachedRefreshControlAndIgnoresScrolling) {
  std::shared_ptr<UIScrollView> scroll;
  {
    // The inner scope destroys the web view while the outer pointer keeps its scroll view alive.
    auto web = std::make_shared<RefreshableUIWebView>();
    ASSERT_NE(web->RefreshControl, nullptr);
    EXPECT_EQ(web->RefreshControl->superview(), nullptr);
    EXPECT_EQ(web->ScrollView(), web->scrollView());
    web->ScrollView()->setContentOffset(CGPoint{0, -80});
    scroll = web->ScrollView();
  }
  // The web view is gone; its scroll view must not call back into it.
  scroll->setContentOffset(CGPoint{0, 10});
  EXPECT_FALSE(scroll->Scrolled.HasHandlers());
}

}  // namespace
