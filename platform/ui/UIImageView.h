#pragma once

#include "ui/UIImage.h"
#include "ui/UIView.h"

// Shows an image scaled to fill its bounds.
class UIImageView : public UIView {
 public:
  UIImageView() = default;
  explicit UIImageView(const CGRect& frame) : UIView(frame) {}
  // Sized to the image, as initWithImage: does.
  explicit UIImageView(std::shared_ptr<UIImage> image);

  const std::shared_ptr<UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<UIImage> image);

  void drawRect(const CGRect& rect) override;

 private:
  std::shared_ptr<UIImage> image_;
};
