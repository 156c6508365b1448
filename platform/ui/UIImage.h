#pragma once

#include "graphics/CGGeometry.h"

#include <memory>
#include <string>

class CGImage;
class NSData;
class PixelBudget;
namespace fdn {
class CancelToken;
}

// A picture. Constructors that decode return nullptr for bytes or files that are no picture
// (PNG, JPEG or GIF); a default-made UIImage is the empty image (no content, size 0 x 0).
// Immutable; any thread may make one, drawing happens on the main thread.
class UIImage {
 public:
  UIImage() = default;
  explicit UIImage(std::shared_ptr<::CGImage> image) : image_(std::move(image)) {}

  // With a budget, the picture draws on it for as long as it lives, and is not made when it does
  // not fit in what remains (see PixelBudget). With a cancel token (a download's), decoding
  // ends soon after it is cancelled, and no picture is made.
  static std::shared_ptr<UIImage> imageWithData(
      const NSData& data, const std::shared_ptr<PixelBudget>& budget = {},
      const std::shared_ptr<const fdn::CancelToken>& cancel = {});
  static std::shared_ptr<UIImage> imageWithData(
      const std::shared_ptr<NSData>& data, const std::shared_ptr<PixelBudget>& budget = {},
      const std::shared_ptr<const fdn::CancelToken>& cancel = {});
  // A relative path is taken from the main bundle's folder, where the app's files live.
  static std::shared_ptr<UIImage> imageWithContentsOfFile(
      const std::string& path, const std::shared_ptr<PixelBudget>& budget = {});
  // A bundle image by name: the file itself, or with ".png", in the bundle or its images folder.
  static std::shared_ptr<UIImage> imageNamed(const std::string& name);
  static std::shared_ptr<UIImage> imageWithCGImage(std::shared_ptr<::CGImage> image);

  const std::shared_ptr<::CGImage>& CGImage() const { return image_; }
  CGSize size() const;
  // Upright, scaled to the rectangle, in the current context.
  void drawInRect(const CGRect& rect) const;

 private:
  std::shared_ptr<::CGImage> image_;
};
