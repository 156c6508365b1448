// Image views.
#include "ui/UIImageView.h"

#include "ui/UIImage.h"

// The frame takes the image's pixel size at the origin; a null image leaves the frame alone.
UIImageView::UIImageView(std::shared_ptr<UIImage> image) : image_(std::move(image)) {
  if (image_) setFrame({{0, 0}, image_->size()});
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
  // The frame keeps its size here, unlike in the constructor.
  image_ = std::move(image);
  notifyContentChanged();
}

void UIImageView::drawRect(const CGRect& rect) {
  if (image_) image_->drawInRect(rect);
}
