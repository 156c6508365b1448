// Activity indicators: twelve spokes, hidden when stopped.
#include "ui/UIActivityIndicatorView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/CGContext.h"
#include "ui/UIGraphics.h"

// Static because the constructor needs the size for the base class frame before the view itself
// exists.
CGSize UIActivityIndicatorView::sizeForStyle(UIActivityIndicatorViewStyle style) {
  return style == UIActivityIndicatorViewStyle::WhiteLarge ? CGSize{37, 37} : CGSize{20, 20};
}

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRect{{0, 0}, sizeForStyle(style)}), style_(style) {
  // A new indicator is not animating and hidesWhenStopped_ starts true, so it stays hidden until
  // startAnimating().
  setHidden(true);
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
  style_ = style;
  setNeedsDisplay();
  setFrame({frame().origin, sizeForStyle(style)});
}

void UIActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool on) {
  hidesWhenStopped_ = on;
  // While animating only the flag changes, and stopAnimating() reads it later. When stopped it
  // applies at once, so passing false reveals the still spokes.
  if (!animating_) setHidden(on);
}

void UIActivityIndicatorView::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  double white = style_ == UIActivityIndicatorViewStyle::Gray ? 0.5 : 1.0;
  CGPoint c = rect.Center();
  // Spokes run from half the radius to the full radius. In a 20 x 20 rect that is 5 to 10, drawn
  // 10 / 6 = 1.67 wide; the 1.5 minimum applies when the radius is below 9.
  double outer = std::min(rect.Width(), rect.Height()) / 2, inner = outer / 2;
  ctx->SaveState();
  ctx->SetLineWidth(std::max(1.5, outer / 6));
  for (int i = 0; i < 12; ++i) {
    double a = i * std::numbers::pi / 6;
    // Opacity climbs from 0.25 at spoke 0 to 1 at spoke 11. The product is a double before the
    // division by 11, so no step is lost to integer rounding.
    ctx->SetStrokeColor(UIColor::colorWithWhite(white, 0.25 + 0.75 * i / 11).CGColor());
    ctx->MoveToPoint(c.x + inner * std::cos(a), c.y + inner * std::sin(a));
    ctx->AddLineToPoint(c.x + outer * std::cos(a), c.y + outer * std::sin(a));
    ctx->StrokePath();
  }
  ctx->RestoreState();
}
