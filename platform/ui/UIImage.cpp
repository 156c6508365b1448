// Images: decoding, bundle look-up and drawing.
#include "ui/UIImage.h"

#include <filesystem>

#include "foundation/HttpClient.h"
#include "foundation/NSData.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "ui/NSBundle.h"
#include "ui/UIGraphics.h"

// Null in gives null out, so a failed decode reaches the caller as nullptr and not as an empty
// image.
std::shared_ptr<UIImage> UIImage::imageWithCGImage(std::shared_ptr<::CGImage> image) {
  if (!image) return nullptr;
  return std::make_shared<UIImage>(std::move(image));
}

std::shared_ptr<UIImage> UIImage::imageWithData(
    const NSData& data, const std::shared_ptr<PixelBudget>& budget,
    const std::shared_ptr<const fdn::CancelToken>& cancel) {
  ::CGImage::Decoding decoding;
  // The lambda refers to the cancel parameter and decoding is a local passed by address, so both
  // are valid only until this call returns.
  if (cancel) decoding.cancelled = [&cancel] { return cancel->IsCancelled(); };
  return imageWithCGImage(::CGImage::FromEncoded(data.bytes(), data.length(), budget, &decoding));
}

std::shared_ptr<UIImage> UIImage::imageWithData(
    const std::shared_ptr<NSData>& data, const std::shared_ptr<PixelBudget>& budget,
    const std::shared_ptr<const fdn::CancelToken>& cancel) {
  return data ? imageWithData(*data, budget, cancel) : nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(
    const std::string& path, const std::shared_ptr<PixelBudget>& budget) {
  if (path.empty()) return nullptr;
  std::filesystem::path file(path);
  // Joined to the bundle folder so that the result does not depend on the process's working
  // directory.
  if (file.is_relative()) file = std::filesystem::path(NSBundle::mainBundle()->bundlePath()) / file;
  return imageWithCGImage(::CGImage::FromFile(file.string(), budget));
}

// Tries name, name.png, images/name and images/name.png, in that order. A file that is found but
// does not decode does not end the search; the next candidate is tried.
std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  auto bundle = NSBundle::mainBundle();
  for (const char* folder : {"", "images/"}) {
    for (const char* type : {"", ".png"}) {
      if (auto path = bundle->pathForResource(folder + name, type))
        if (auto image = imageWithContentsOfFile(*path)) return image;
    }
  }
  return nullptr;
}

CGSize UIImage::size() const {
  if (!image_) return {};
  return {static_cast<double>(image_->Width()), static_cast<double>(image_->Height())};
}

void UIImage::drawInRect(const CGRect& rect) const {
  if (!image_) return;
  // Outside a view's drawing there is no current context, and the call does nothing.
  if (auto* ctx = UIGraphicsGetCurrentContext()) ctx->DrawImageUpright(rect, *image_);
}
