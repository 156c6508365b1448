// Fonts.
#include "ui/UIFont.h"

namespace {
constexpr const char* SystemFontName = "System";
constexpr const char* BoldSystemFontName = "System-Bold";
}  // namespace

UIFont::UIFont(std::string name, double pointSize) : name_(std::move(name)) {
  // Zero, negative and NaN sizes all fail the comparison and become 17.
  spec_.pointSize = pointSize > 0 ? pointSize : 17;
  // The match is on part of the name, so "Semibold" counts as bold, while "BOLD" does not.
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

// Measures an empty text, so the result depends on the font's spec alone and not on any
// characters.
double UIFont::lineHeight() const {
  return gfx::MeasureText("", spec_).height;
}
