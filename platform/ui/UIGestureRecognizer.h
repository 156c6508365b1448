#pragma once

#include <functional>
#include <memory>

class UIView;
class UIGestureRecognizer;

class UIGestureRecognizerDelegate {
 public:
  virtual ~UIGestureRecognizerDelegate() = default;
  virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(
      UIGestureRecognizer& /*recognizer*/, UIGestureRecognizer& /*other*/) {
    return false;
  }
};

enum class UIGestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

// A gesture recognizer attached to one view. It owns its delegate (delegates made for it keep no
// strong reference back). Headless runs have no multi-touch input: a recognizer reports a gesture
// only when the app or a test feeds it one (UIPinchGestureRecognizer::pinch).
class UIGestureRecognizer {
 public:
  using Action = std::function<void(UIGestureRecognizer&)>;
  UIGestureRecognizer() = default;
  explicit UIGestureRecognizer(Action action) : action_(std::move(action)) {}
  virtual ~UIGestureRecognizer() = default;

  void addTarget(Action action) { action_ = std::move(action); }
  const std::shared_ptr<UIGestureRecognizerDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UIGestureRecognizerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  UIGestureRecognizerState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  UIView* view() const { return view_; }
  void attach(UIView* view) { view_ = view; }

 protected:
  void fire(UIGestureRecognizerState state) {
    state_ = state;
    if (enabled_ && action_) action_(*this);
  }

 private:
  Action action_;
  std::shared_ptr<UIGestureRecognizerDelegate> delegate_;
  UIView* view_ = nullptr;
  UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
  bool enabled_ = true;
};

class UIPinchGestureRecognizer : public UIGestureRecognizer {
 public:
  using UIGestureRecognizer::UIGestureRecognizer;
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }
  // Feeds one whole pinch: began, changed to `scale`, ended.
  void pinch(double scale) {
    scale_ = 1;
    fire(UIGestureRecognizerState::Began);
    scale_ = scale;
    fire(UIGestureRecognizerState::Changed);
    fire(UIGestureRecognizerState::Ended);
  }

 private:
  double scale_ = 1;
};
