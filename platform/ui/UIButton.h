#pragma once

#include "ui/UIControl.h"
#include "ui/UIImage.h"

#include <map>

class UIFont;
class UIImageView;
class UILabel;

enum class UIButtonType {
  Custom = 0,
  System = 1,
  DetailDisclosure = 2,
  InfoLight = 3,
  InfoDark = 4,
  ContactAdd = 5
};

// A button with a title and an image per state. Layout: image and title side by side, centred
// in the bounds; each is then moved by half the difference of its edge insets (left - right,
// top - bottom), and the title may use the width left by the image minus its own left and right
// insets. So a title inset of -imageWidth on the left lets the title take the whole width; this
// is what "title under the image" layouts rely on. The title label and image view frames are
// always up to date when read.
class UIButton : public UIControl {
 public:
  UIButton();
  explicit UIButton(const CGRect& frame);
  static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
  static std::shared_ptr<UIButton> buttonWithType(int type) {
    return buttonWithType(static_cast<UIButtonType>(type));
  }

  UIButtonType buttonType() const { return type_; }
  void setTitle(std::optional<std::string> title, UIControlState state);
  std::optional<std::string> titleForState(UIControlState state) const;
  std::optional<std::string> currentTitle() const;
  void setTitleColor(const UIColor& color, UIControlState state);
  UIColor titleColorForState(UIControlState state) const;
  void setImage(std::shared_ptr<UIImage> image, UIControlState state);
  std::shared_ptr<UIImage> imageForState(UIControlState state) const;
  std::shared_ptr<UIImage> currentImage() const;
  // The title label's font.
  void setFont(std::shared_ptr<UIFont> font);

  const std::shared_ptr<UILabel>& titleLabel();
  const std::shared_ptr<UIImageView>& imageView();
  UIEdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const UIEdgeInsets& insets);
  UIEdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const UIEdgeInsets& insets);

  void setEnabled(bool enabled) override;
  void layoutSubviews() override;
  std::string dumpDetails() const override;
  std::optional<std::string> displayedText() const override { return currentTitle(); }

 protected:
  void subviewContentDidChange(UIView& subview) override;

 private:
  template <class T>
  static T forState(const std::map<UIControlState, T>& values, UIControlState state);
  void refresh();

  UIButtonType type_ = UIButtonType::Custom;
  std::map<UIControlState, std::optional<std::string>> titles_;
  std::map<UIControlState, UIColor> titleColors_;
  std::map<UIControlState, std::shared_ptr<UIImage>> images_;
  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UIImageView> imageView_;
  UIEdgeInsets titleInsets_;
  UIEdgeInsets imageInsets_;
  bool layingOut_ = false;
};
