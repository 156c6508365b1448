// Colours set on the current drawing context.
#include "ui/UIColor.h"

#include "graphics/CGContext.h"
#include "ui/UIGraphics.h"

void UIColor::set() const {
  setFill();
  setStroke();
}

void UIColor::setFill() const {
  // Without a current context the call does nothing and the colour is not remembered for later;
  // setStroke() works alike.
  if (auto* ctx = UIGraphicsGetCurrentContext()) ctx->SetFillColor(color_);
}

void UIColor::setStroke() const {
  if (auto* ctx = UIGraphicsGetCurrentContext()) ctx->SetStrokeColor(color_);
}
