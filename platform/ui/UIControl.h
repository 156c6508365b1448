#pragma once

#include "ui/UIView.h"

#include "system/Event.h"

// A view that sends actions for control events. Handlers run in the order they were added, on
// the main thread. A disabled control takes touches (they do not fall through) but sends nothing.
class UIControl : public UIView {
 public:
  using Handler = sys::Event<UIControl&>::Handler;
  using UIView::UIView;

  bool isEnabled() const { return enabled_; }
  // A disabled control is never highlighted: a press on it shows nothing.
  virtual void setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) highlighted_ = false;
  }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted && enabled_; }
  UIControlState state() const;

  // Adds the action for every event in the mask; keep the handler to remove it again.
  Handler addTarget(std::function<void(UIControl&)> action, UIControlEvents events);
  Handler addTarget(std::function<void()> action, UIControlEvents events);
  void removeTarget(const Handler& handler, UIControlEvents events);
  void sendActionsForControlEvents(UIControlEvents events);

  // The events themselves, for code that subscribes like `button->TouchUpInside.Add(h)`.
  sys::Event<UIControl&> TouchDown;
  sys::Event<UIControl&> TouchUpInside;
  sys::Event<UIControl&> ValueChanged;
  sys::Event<UIControl&> EditingDidBegin;
  sys::Event<UIControl&> EditingChanged;
  sys::Event<UIControl&> EditingDidEnd;

  bool touchEnded(CGPoint point) override;
  std::string dumpDetails() const override;

 private:
  template <class F>
  void forEachEvent(UIControlEvents events, F&& f);

  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
};
