#pragma once

#include "ui/UIView.h"

class UIAlertView;

class UIAlertViewDelegate {
 public:
  virtual ~UIAlertViewDelegate() = default;
  virtual void clickedButtonAtIndex(UIAlertView& /*alert*/, long /*buttonIndex*/) {}
};

// A modal alert. show() hands it to the application, which records it, keeps it on screen
// (drawn over the key window, taking every touch) until a button dismisses it. The delegate is a
// non-owning reference. Buttons are the cancel button (index 0, when given) then the others.
class UIAlertView : public UIView {
 public:
  // Messages come from outside too (a server's fault text): a longer one keeps this many
  // characters and ends in an ellipsis.
  static constexpr size_t kMaxMessageCharacters = 500;

  UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles = {});
  static std::shared_ptr<UIAlertView> initWithTitle(
      std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
      std::optional<std::string> cancelButtonTitle,
      std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  const std::vector<std::string>& buttonTitles() const { return buttons_; }
  long cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
  // The button the desktop's Return presses: the first button that is not the cancel button,
  // or the cancel button when it is the only one; -1 for an alert without buttons.
  long defaultButtonIndex() const;
  bool isVisible() const { return visible_; }

  void show();
  void dismissWithClickedButtonIndex(long buttonIndex, bool animated);
  // As the user does it: the delegate hears of the button, then the alert goes away.
  void clickButtonAtIndex(long buttonIndex);

  // Places the box for a window of this size (the application does it when showing).
  void layoutForWindow(CGSize windowSize);
  std::optional<long> buttonIndexAtPoint(CGPoint pointInWindow) const;
  void drawRect(const CGRect& rect) override;
  std::string describe() const;

 private:
  std::string title_;
  std::string message_;
  std::weak_ptr<UIAlertViewDelegate> delegate_;
  std::vector<std::string> buttons_;
  std::vector<CGRect> buttonRects_;
  CGRect box_{};
  std::optional<CGSize> laidOutFor_;
  bool hasCancel_ = false;
  bool visible_ = false;
};
