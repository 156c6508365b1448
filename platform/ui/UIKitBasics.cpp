// Colours, fonts, strings, images and the current drawing context.
#include <filesystem>
#include <vector>

#include "foundation/NSData.h"
#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "ui/NSBundle.h"
#include "ui/NSString.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/UIImage.h"

namespace {

// The stack is made on first use, so it is ready even for code that runs during static
// initialization. It holds plain pointers and does not own the contexts: whoever pushes one must
// keep it alive until it is popped.
std::vector<CGContext*>& ContextStack() {
  static std::vector<CGContext*> stack;
  return stack;
}

}  // namespace

CGContext* UIGraphicsGetCurrentContext() {
  auto& stack = ContextStack();
  return stack.empty() ? nullptr : stack.back();
}

void UIGraphicsPushContext(CGContext* context) {
  ContextStack().push_back(context);
}

void UIGraphicsPopContext() {
  // A pop with nothing pushed is ignored, since pop_back on an empty vector is undefined.
  auto& stack = ContextStack();
  if (!stack.empty()) stack.pop_back();
}

// Sets both colours on the top context. With no current context neither call has an effect, and
// the colour is not remembered for a later one.
void UIColor::set() const {
  setFill();
  setStroke();
}

void UIColor::setFill() const {
  if (auto* ctx = UIGraphicsGetCurrentContext()) ctx->SetFillColor(color_);
}

void UIColor::setStroke() const {
  if (auto* ctx = UIGraphicsGetCurrentContext()) ctx->SetStrokeColor(color_);
}

// Fonts.

namespace {
constexpr const char* SystemFontName = "System";
constexpr const char* BoldSystemFontName = "System-Bold";
}  // namespace

UIFont::UIFont(std::string name, double pointSize) : name_(std::move(name)) {
  // Written so that NaN, like zero and negative sizes, falls back to 17.
  spec_.pointSize = pointSize > 0 ? pointSize : 17;
  // Boldness comes from the name alone, which is how the bold system font gets it.
  spec_.bold = name_.find("Bold") != std::string::npos || name_.find("bold") != std::string::npos;
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(double pointSize) {
  return std::make_shared<UIFont>(SystemFontName, pointSize);
}

std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(double pointSize) {
  return std::make_shared<UIFont>(BoldSystemFontName, pointSize);
}

std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& name, double pointSize) {
  return std::make_shared<UIFont>(name, pointSize);
}

double UIFont::lineHeight() const {
  return gfx::MeasureText("", spec_).height;
}

// Strings.

size_t NSString::length() const {
  // Counts UTF-16 units from the UTF-8 bytes without converting the text.
  size_t units = 0;
  for (unsigned char c : text_) {
    // Bytes of the form 10xxxxxx continue a character already counted at its lead byte.
    if ((c & 0xC0) == 0x80) continue;
    // A lead byte from 0xF0 starts a four-byte character, which UTF-16 writes as a surrogate pair.
    // The bytes C3 A9 F0 9F 98 80 hold two characters and count 1 + 2 = 3.
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

namespace {
// Returns a reference either to the caller's own pointer or to the shared fallback, so the result
// must not outlive the argument.
const std::shared_ptr<UIFont>& OrSystem(const std::shared_ptr<UIFont>& font) {
  static const auto fallback = UIFont::systemFontOfSize(17);
  return font ? font : fallback;
}
}  // namespace

CGSize NSString::sizeWithFont(const std::shared_ptr<UIFont>& font) const {
  return gfx::MeasureText(text_, OrSystem(font)->Spec());
}

CGSize NSString::drawInRect(const CGRect& rect, const std::shared_ptr<UIFont>& font) const {
  gfx::TextOptions options;
  options.wrap = gfx::TextWrap::Word;
  options.width = rect.Width();
  // Measured before the context is looked up, so callers get the size even when nothing can be
  // drawn.
  auto size = gfx::MeasureText(text_, OrSystem(font)->Spec(), options);
  if (auto* ctx = UIGraphicsGetCurrentContext()) {
    // The saved state is restored after drawing, or the clip would also cut whatever is drawn
    // next.
    ctx->SaveState();
    ctx->ClipToRect(rect);
    gfx::DrawText(*ctx, text_, OrSystem(font)->Spec(), rect, options);
    ctx->RestoreState();
  }
  // Reports the part inside the rectangle: text that wraps to 90 x 60 in a 100 x 40 rectangle
  // returns 90 x 40.
  return {std::min(size.width, rect.Width()), std::min(size.height, rect.Height())};
}

CGSize NSString::drawAtPoint(CGPoint point, const std::shared_ptr<UIFont>& font) const {
  auto size = sizeWithFont(font);
  // The rectangle is exactly the measured size, and no wrap width or clip is set, unlike in
  // drawInRect.
  if (auto* ctx = UIGraphicsGetCurrentContext())
    gfx::DrawText(*ctx, text_, OrSystem(font)->Spec(), {point, size});
  return size;
}

// Images.

std::shared_ptr<UIImage> UIImage::imageWithCGImage(std::shared_ptr<::CGImage> image) {
  if (!image) return nullptr;
  return std::make_shared<UIImage>(std::move(image));
}

std::shared_ptr<UIImage> UIImage::imageWithData(const NSData& data) {
  return imageWithCGImage(::CGImage::FromEncoded(data.bytes(), data.length()));
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::shared_ptr<NSData>& data) {
  return data ? imageWithData(*data) : nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
  if (path.empty()) return nullptr;
  std::filesystem::path file(path);
  // Relative paths start at the bundle folder and not at the working directory.
  if (file.is_relative()) file = std::filesystem::path(NSBundle::mainBundle()->bundlePath()) / file;
  return imageWithCGImage(::CGImage::FromFile(file.string()));
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  auto bundle = NSBundle::mainBundle();
  for (const char* folder : {"", "images/"}) {
    for (const char* type : {"", ".png"}) {
      // The plain name is tried before ".png", and the bundle's top folder before images. A file
      // that fails to decode lets the search go on.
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
  if (auto* ctx = UIGraphicsGetCurrentContext()) ctx->DrawImageUpright(rect, *image_);
}
