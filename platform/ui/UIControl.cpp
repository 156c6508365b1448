// Controls: state, targets and actions per event.
#include "ui/UIControl.h"

UIControlState UIControl::state() const {
  // Flags add up: a control both disabled and selected reports both bits, and UIButton looks up
  // its titles by that exact combination.
  UIControlState s = UIControlStateNormal;
  if (!enabled_) s |= UIControlStateDisabled;
  if (selected_) s |= UIControlStateSelected;
  if (highlighted_) s |= UIControlStateHighlighted;
  return s;
}

// Events are visited in this fixed order, whatever the mask looks like; bits not listed here are
// ignored.
template <class F>
void UIControl::forEachEvent(UIControlEvents events, F&& f) {
  if (events & UIControlEventTouchDown) f(TouchDown);
  if (events & UIControlEventTouchUpInside) f(TouchUpInside);
  if (events & UIControlEventValueChanged) f(ValueChanged);
  if (events & UIControlEventEditingDidBegin) f(EditingDidBegin);
  if (events & UIControlEventEditingChanged) f(EditingChanged);
  if (events & UIControlEventEditingDidEnd) f(EditingDidEnd);
}

UIControl::Handler UIControl::addTarget(std::function<void(UIControl&)> action,
                                        UIControlEvents events) {
  // One handler is shared by all the chosen events, so the returned handle can later be removed
  // from some or all of them.
  auto handler = sys::Event<UIControl&>::MakeHandler(std::move(action));
  forEachEvent(events, [&](sys::Event<UIControl&>& e) { e.Add(handler); });
  return handler;
}

UIControl::Handler UIControl::addTarget(std::function<void()> action, UIControlEvents events) {
  return addTarget([action = std::move(action)](UIControl&) { action(); }, events);
}

void UIControl::removeTarget(const Handler& handler, UIControlEvents events) {
  forEachEvent(events, [&](sys::Event<UIControl&>& e) { e.Remove(handler); });
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
  ui::AssertMainThread();
  auto self = shared_from_this();  // a handler may drop the last other reference
  forEachEvent(events, [&](sys::Event<UIControl&>& e) { e.Raise(*this); });
}

bool UIControl::touchEnded(CGPoint) {
  // Both events are sent when the touch ends, touch down first by the order in forEachEvent().
  // enabled_ is read once, so a touch-down handler that disables the control does not stop the
  // second event. A disabled control sends nothing but still returns true.
  if (enabled_) sendActionsForControlEvents(UIControlEventTouchDown | UIControlEventTouchUpInside);
  return true;
}

std::string UIControl::dumpDetails() const {
  return {};
}
