#pragma once

#include <memory>
#include <string>

#include "graphics/TextRenderer.h"

// A font: a name and a point size. Every font is set in DejaVu Sans (bold when the name says
// so), so measured sizes are equal on every machine; the name is kept for what the app asked.
class UIFont {
 public:
  UIFont(std::string name, double pointSize);

  static std::shared_ptr<UIFont> systemFontOfSize(double pointSize);
  static std::shared_ptr<UIFont> boldSystemFontOfSize(double pointSize);
  static std::shared_ptr<UIFont> fontWithName(const std::string& name, double pointSize);

  const std::string& fontName() const { return name_; }
  double pointSize() const { return spec_.pointSize; }
  double lineHeight() const;
  const gfx::FontSpec& Spec() const { return spec_; }

 private:
  std::string name_;
  gfx::FontSpec spec_;
};
