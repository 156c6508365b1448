// The desktop keyboard for the app's fields and alerts; the caret's blink.
#include "ui/detail/DesktopKeyboard.h"

#include <algorithm>
#include <cmath>

#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UITextField.h"

namespace ui::detail {

namespace {
bool Ctrl(const SDL_KeyboardEvent& key) {
  // Alt or GUI held as well rules it out, so Ctrl+Alt+V does not paste.
  return (key.keysym.mod & KMOD_CTRL) != 0 && (key.keysym.mod & (KMOD_ALT | KMOD_GUI)) == 0;
}

// Ctrl+V, Ctrl+C, Ctrl+X on the first responder.
void ClipboardKey(UITextField& field, SDL_Keycode sym) {
  if (sym == SDLK_v) {
    char* pasted = SDL_GetClipboardText();  // "" when there is none; always ours to free
    if (pasted) field.insertText(pasted);
    SDL_free(pasted);
    return;
  }
  if (sym != SDLK_c && sym != SDLK_x) return;
  auto text = field.textToCopy();
  // With nothing to copy, the clipboard keeps what it had.
  if (!text || text->empty()) return;
  if (SDL_SetClipboardText(text->c_str()) != 0) return;  // not copied: nothing is cut either
  if (sym == SDLK_x) field.typeText("");
}
}  // namespace

bool IsCloseKey(const SDL_KeyboardEvent& key) {
  return Ctrl(key) && (key.keysym.sym == SDLK_q || key.keysym.sym == SDLK_w);
}

// The order of the checks matters: Escape, Return and Tab are settled against the alerts before
// the focused field is looked up, so none of them reaches a field under an alert.
void PressKey(UIWindow& window, const SDL_KeyboardEvent& key) {
  auto& alerts = UIApplication::sharedApplication().visibleAlerts();
  if (key.keysym.sym == SDLK_ESCAPE) {
    if (alerts.empty()) return;
    auto alert = alerts.back();
    // A negative index, such as -1, becomes 0, so Escape then presses the first button. The alert
    // is held by its own pointer, as the click may take it off the list.
    alert->clickButtonAtIndex(std::max(0L, alert->cancelButtonIndex()));
    return;
  }
  const bool isReturn = key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER;
  if (isReturn && !alerts.empty()) {
    // While an alert is up it answers Return, not the field under it.
    auto alert = alerts.back();
    if (alert->defaultButtonIndex() >= 0) alert->clickButtonAtIndex(alert->defaultButtonIndex());
    return;
  }
  if (key.keysym.sym == SDLK_TAB) {
    // An alert takes every touch while up; the fields under it are out of reach.
    if (alerts.empty()) UITextField::focusNextField(window, (key.keysym.mod & KMOD_SHIFT) == 0);
    return;
  }
  auto field = UITextField::firstResponderIn(window);
  if (!field) return;
  // Every Ctrl combination ends here: Ctrl+Left does not move the caret.
  if (Ctrl(key)) {
    ClipboardKey(*field, key.keysym.sym);
    return;
  }
  switch (key.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      field->textFieldShouldReturn();
      return;
    case SDLK_BACKSPACE:
      field->deleteBackward();
      return;
    case SDLK_DELETE:
      field->deleteForward();
      return;
    case SDLK_LEFT:
      field->moveCaret(UITextField::CaretMove::Left);
      return;
    case SDLK_RIGHT:
      field->moveCaret(UITextField::CaretMove::Right);
      return;
    case SDLK_HOME:
      field->moveCaret(UITextField::CaretMove::Home);
      return;
    case SDLK_END:
      field->moveCaret(UITextField::CaretMove::End);
      return;
    default:
      return;
  }
}

CaretBlink::~CaretBlink() {
  // The lit state is shared by all fields and outlives this object, so it must not be left dark.
  UITextField::setCaretLit(true);
}

void CaretBlink::KeepLit() {
  UITextField::setCaretLit(true);
  turnAt_ = SDL_GetTicks64() + kBlinkMs;
}

// Returns the shorter wait: with the turn 530 ms away, both 2 and -1 (no limit) give 0.53. Without
// a focused field the wait is unchanged and the timer is cleared, so the next focus starts a full
// blink.
double CaretBlink::Limit(const UIWindow& window, double seconds) {
  if (!UITextField::firstResponderIn(window)) {
    turnAt_ = 0;
    UITextField::setCaretLit(true);
    return seconds;
  }
  const Uint64 now = SDL_GetTicks64();
  if (turnAt_ == 0) turnAt_ = now + kBlinkMs;
  // The ticks are unsigned: subtracting once the turn is overdue would wrap to a huge wait, so
  // that case gives 0.
  const double left = turnAt_ > now ? static_cast<double>(turnAt_ - now) / 1000 : 0;
  return seconds < 0 ? left : std::min(seconds, left);
}

void CaretBlink::Turn(const UIWindow& window) {
  if (turnAt_ == 0 || !UITextField::firstResponderIn(window)) return;
  const Uint64 now = SDL_GetTicks64();
  if (now < turnAt_) return;
  UITextField::setCaretLit(!UITextField::isCaretLit());
  // Counted from now, not from the time missed, so a long sleep causes one turn and not a burst of
  // them.
  turnAt_ = now + kBlinkMs;
}

}  // namespace ui::detail
