#pragma once

#include <SDL.h>

class UIWindow;

namespace ui::detail {

// Whether a key press asks to close the app, as the window's close button does: Ctrl+Q, Ctrl+W.
bool IsCloseKey(const SDL_KeyboardEvent& key);

// A key pressed at the desktop window, as the keyboard of the device would give it to the app:
// Tab and Shift+Tab move between the window's fields; Left, Right, Home, End, Backspace and
// Delete edit the first responder at its caret; Return is the keyboard's return key, and while
// an alert is up presses its default button; Ctrl+V
// pastes the desktop's clipboard and Ctrl+C/Ctrl+X copy and cut a plain field's text (never a
// secure one's); Escape presses the top alert's cancel button.
void PressKey(UIWindow& window, const SDL_KeyboardEvent& key);

// The first responder's caret blinks while the window waits: lit for a blink, dark for the next.
// Only while the window shows a focused field does it cost the loop a wake-up; typing keeps it
// lit.
class CaretBlink {
 public:
  static constexpr Uint64 kBlinkMs = 530;
  ~CaretBlink();
  // Input: the caret shows steadily from now for a blink.
  void KeepLit();
  // How long the loop may sleep (`seconds`, negative for no limit) before the caret turns.
  double Limit(const UIWindow& window, double seconds);
  // After a sleep: turns the caret when its time has come.
  void Turn(const UIWindow& window);

 private:
  Uint64 turnAt_ = 0;  // SDL ticks; 0 while no field is focused
};

}  // namespace ui::detail
