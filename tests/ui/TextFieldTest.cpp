// Text fields: editing at the caret, focus order, what a copy takes, the caret drawn.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "graphics/CGContext.h"
#include "ui/UIFont.h"
#include "ui/UITextField.h"
#include "ui/UIViewController.h"

namespace {

using Move = UITextField::CaretMove;

class TextFieldTest : public UiTest {};

// One editing step on a field holding a text with its caret at the end.
struct EditCase {
  const char* name;
  std::string text;
  std::function<void(UITextField&)> edit;
  std::string expected;
  // A byte offset into the UTF-8 text, not a count of characters: in "ö|ab!" the caret after the
  // "!" is at 2 + 1 + 2 + 1 = 6, though only five characters precede it.
  size_t caret;
};

TEST_F(TextFieldTest, EditsAtTheCaretAWholeCharacterAtATime) {
  // "e" + combining acute is one character; "ö" two bytes; the flag two code points.
  const std::string flag = "\U0001F1FA\U0001F1F8";
  // The last two rows fix what insertText filters. "\r\n" becomes one space, as do a tab and a
  // lone "\n", while \x01 and \x7f vanish. Of "\xff\xc3(" only the parenthesis stays: \xc3 needs a
  // continuation byte after it, and "(" is not one.
  const std::vector<EditCase> cases = {
      {"backspace at end", "demö", [](UITextField& f) { f.deleteBackward(); }, "dem", 3},
      {"backspace a cluster", "cafe\u0301", [](UITextField& f) { f.deleteBackward(); }, "caf", 3},
      {"backspace a flag", "a" + flag, [](UITextField& f) { f.deleteBackward(); }, "a", 1},
      {"left then type", "ac",
       [](UITextField& f) {
         f.moveCaret(Move::Left);
         f.insertText("b");
       },
       "abc", 2},
      {"home then delete", "öx",
       [](UITextField& f) {
         // The caret stays at 0 while both bytes of "ö" go.
         f.moveCaret(Move::Home);
         f.deleteForward();
       },
       "x", 0},
      {"left over a flag, delete it", "a" + flag + "b",
       [](UITextField& f) {
         // The flag takes eight bytes, so the caret goes from 10 to 9 and then to 1. Deleting
         // forward there must take all eight, or half a flag would stay between "a" and "b".
         f.moveCaret(Move::Left);
         f.moveCaret(Move::Left);
         f.deleteForward();
       },
       "ab", 1},
      {"right at end, delete at end", "ab",
       [](UITextField& f) {
         f.moveCaret(Move::Right);
         f.deleteForward();
       },
       "ab", 2},
      {"home, backspace at start", "ab",
       [](UITextField& f) {
         f.moveCaret(Move::Home);
         f.deleteBackward();
       },
       "ab", 0},
      {"home, right, end", "öab",
       [](UITextField& f) {
         f.moveCaret(Move::Home);
         f.moveCaret(Move::Right);
         // Typed after one step right from the start, so the bar lands at byte 2, behind the whole
         // "ö".
         f.insertText("|");
         f.moveCaret(Move::End);
         f.insertText("!");
       },
       "ö|ab!", 6},
      {"pasted lines become one", "", [](UITextField& f) { f.insertText("a\r\nb\tc\nd\x01\x7f"); },
       "a b c d", 7},
      {"bytes that are no UTF-8 are dropped", "",
       [](UITextField& f) { f.insertText("a\xff\xc3(b"); }, "a(b", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 30));
    // The cases count on setText leaving the caret at the end; "backspace at end" could not remove
    // the "ö" otherwise.
    field->setText(c.text);
    c.edit(*field);
    EXPECT_EQ(field->text(), c.expected);
    EXPECT_EQ(field->caretOffset(), c.caret);
  }
}

// Counts the change events of a run of edits: "ab" loses its "b", then gains "c", which makes two.
// The setText call is not among them, since only edits made as typing are sent.
TEST_F(TextFieldTest, EditsAreSentAsTypingAndCopiesNeverTakeASecureText) {
  auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 30));
  int changes = 0;
  field->addTarget([&] { ++changes; }, UIControlEventEditingChanged);
  field->setText("ab");
  field->deleteBackward();
  field->insertText("c");
  field->moveCaret(Move::Home);
  field->deleteBackward();  // nothing to delete: nothing sent
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(field->textToCopy(), "ac");
  field->setSecureTextEntry(true);
  // nullopt rather than an empty string, so a caller can tell that there is nothing to copy.
  EXPECT_EQ(field->textToCopy(), std::nullopt);
}

// Runs the same clicks on plain and secure text. The caret counts in the real text in both: a
// bullet is three bytes in UTF-8, yet the end of "mmmm" is still 4.
TEST_F(TextFieldTest, AClickPlacesTheCaretBetweenTheNearestCharacters) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "secure" : "plain");
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 30));
    field->setSecureTextEntry(secure);
    field->setText("mmmm");
    field->touchEnded({4, 15});  // the text starts 4 points in
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->caretOffset(), 0u);
    // Far to the right of the four characters, so the caret stops at the end of the text.
    field->touchEnded({190, 15});
    EXPECT_EQ(field->caretOffset(), 4u);
    // Measures the glyph that is drawn, a bullet for secure text, because the click below is
    // placed in multiples of its width.
    const double perCharacter =
        gfx::MeasureText(secure ? "\u2022" : "m", UIFont::systemFontOfSize(17)->Spec()).width;
    // A click 2.25 characters into the text is nearer to boundary 2 than to 3.
    field->touchEnded({4 + 2 * perCharacter + perCharacter / 4, 15});
    EXPECT_EQ(field->caretOffset(), 2u);
  }
}

class TwoFields : public UIViewController {
 public:
  void loadView() override {
    setView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 568)));
    // Added bottom first: focus order follows the screen, not the order of adding.
    Second = std::make_shared<UITextField>(CGRectMake(10, 200, 300, 30));
    First = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 30));
    Hidden = std::make_shared<UITextField>(CGRectMake(10, 300, 300, 30));
    Disabled = std::make_shared<UITextField>(CGRectMake(10, 400, 300, 30));
    // The hidden and the disabled field lie below Second, so a Tab from Second would land on them
    // if focus did not skip them.
    Hidden->setHidden(true);
    Disabled->setEnabled(false);
    for (auto& f : {Second, First, Hidden, Disabled}) view()->addSubview(f);
  }
  std::shared_ptr<UITextField> First, Second, Hidden, Disabled;
};

TEST_F(TextFieldTest, TabMovesThroughTheShownFieldsInReadingOrderAndWraps) {
  auto screen = std::make_shared<TwoFields>();
  auto window = ShowWindow(screen);
  int firstEnded = 0;
  screen->First->addTarget([&] { ++firstEnded; }, UIControlEventEditingDidEnd);
  screen->First->setText("abc");

  // Nothing has the focus yet, so moving forward starts at the topmost field.
  ASSERT_TRUE(UITextField::focusNextField(*window, true));
  EXPECT_TRUE(screen->First->isFirstResponder());
  EXPECT_EQ(screen->First->caretOffset(), 3u) << "the caret at the end of what is there";
  UITextField::focusNextField(*window, true);
  EXPECT_TRUE(screen->Second->isFirstResponder());
  EXPECT_EQ(firstEnded, 1) << "the field left is told its editing ended";
  UITextField::focusNextField(*window, true);
  EXPECT_TRUE(screen->First->isFirstResponder()) << "past the last: the first again";
  UITextField::focusNextField(*window, false);
  EXPECT_TRUE(screen->Second->isFirstResponder()) << "Shift+Tab: back, wrapping";

  // Hides the parent, not the fields themselves: a field under a hidden view does not count as
  // shown.
  screen->view()->setHidden(true);
  EXPECT_FALSE(UITextField::focusNextField(*window, true)) << "no field shown";
}

// Follows one field through several parents. The count of ended edits rises only when the focus is
// lost, so it is 1 after the first removal and 2 after the move offscreen.
TEST_F(TextFieldTest, AFieldLeavingItsWindowGivesUpTheKeyboard) {
  auto screen = std::make_shared<TwoFields>();
  auto window = ShowWindow(screen);
  int ended = 0;
  screen->First->addTarget([&] { ++ended; }, UIControlEventEditingDidEnd);
  auto group = std::make_shared<UIView>(CGRectMake(0, 0, 320, 300));
  screen->view()->addSubview(group);

  // Moved within its window (into another view of it), the field keeps the keyboard.
  screen->First->becomeFirstResponder();
  // Adding the field to the group takes it out of its old parent. Both lie in the same window, so
  // this must not end the editing.
  group->addSubview(screen->First);
  EXPECT_TRUE(screen->First->isFirstResponder());
  EXPECT_EQ(UITextField::firstResponderIn(*window), screen->First);

  // Hidden, it is still the first responder but no longer where the window's keys go.
  group->setHidden(true);
  EXPECT_TRUE(screen->First->isFirstResponder());
  EXPECT_EQ(UITextField::firstResponderIn(*window), nullptr);
  group->setHidden(false);

  // Its screen leaving the window takes the focus with it, and the field is told.
  group->removeFromSuperview();
  EXPECT_FALSE(screen->First->isFirstResponder());
  EXPECT_EQ(UITextField::firstResponder(), nullptr);
  EXPECT_EQ(ended, 1);

  // Moved out of the window into a tree no window holds: the same.
  screen->view()->addSubview(group);
  // Putting the group back does not bring the focus back, so the field has to take it again before
  // the next move.
  screen->First->becomeFirstResponder();
  auto offscreen = std::make_shared<UIView>(CGRectMake(0, 0, 320, 300));
  offscreen->addSubview(group);
  EXPECT_FALSE(screen->First->isFirstResponder());
  EXPECT_EQ(ended, 2);

  // Another window's field is not where this window's keys go.
  auto other = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  other->addSubview(group);
  // Focus is one for the whole app, while firstResponderIn answers for a single window; the same
  // field is therefore found in one and not in the other.
  screen->First->becomeFirstResponder();
  EXPECT_EQ(UITextField::firstResponderIn(*window), nullptr);
  EXPECT_EQ(UITextField::firstResponderIn(*other), screen->First);
}

// Compares renderings by pixel. The field's frame starts at (10, 100) and is 30 high, and the
// columns and rows below are derived from that.
TEST_F(TextFieldTest, TheFocusedFieldShowsACaretWhereTypingGoesAndAnOutline) {
  auto screen = std::make_shared<TwoFields>();
  auto window = ShowWindow(screen);
  auto& field = *screen->First;
  field.setText("mm");
  auto pixelsBefore = window->renderBitmap();
  // Blue-ish: the tint the caret and the outline are drawn in.
  auto tinted = [](const CGColor& c) { return c.blue > 0.8 && c.red < 0.3; };
  auto tintedInColumn = [&](gfx::Bitmap& b, int x) {
    int n = 0;
    // Rows 105 to 124 keep clear of the outline at the field's top and bottom edges, so only the
    // caret can tint them. More than 10 of these 20 rows have to be tinted to count as a caret.
    for (int y = 105; y < 125; ++y) n += tinted(b.PixelAt(x, y));
    return n;
  };
  // The field's left edge at 10, the 4 points before its text, then the width of the text.
  const double textEnd =
      10 + 4 + gfx::MeasureText("mm", UIFont::systemFontOfSize(17)->Spec()).width;
  const int caretColumn = static_cast<int>(std::round(textEnd)) + 1;
  EXPECT_EQ(tintedInColumn(*pixelsBefore, caretColumn), 0);

  field.becomeFirstResponder();
  auto focused = window->renderBitmap();
  EXPECT_GT(tintedInColumn(*focused, caretColumn), 10) << "a caret after the text";
  // One row below the field's top edge and far from the short text, so the tint here cannot come
  // from the caret.
  EXPECT_TRUE(tinted(focused->PixelAt(150, 101))) << "the outline";

  UITextField::setCaretLit(false);
  auto dark = window->renderBitmap();
  EXPECT_EQ(tintedInColumn(*dark, caretColumn), 0) << "the blink's dark half";
  // The lit state is static, shared by all fields; left dark, the check for the caret at the start
  // below would fail.
  UITextField::setCaretLit(true);

  field.moveCaret(Move::Home);
  auto atHome = window->renderBitmap();
  EXPECT_EQ(tintedInColumn(*atHome, caretColumn), 0);
  // Column 15 is the text's start at 10 + 4 plus the same one pixel used for the caret column
  // above.
  EXPECT_GT(tintedInColumn(*atHome, 15), 10) << "the caret before the text";
}

}  // namespace
