/*
 * Computes where a pin's speech bubble lies and paints it. TipFor places the arrow's point,
 * BubbleFor sets the content rectangle above it, and MakeBubblePath traces the outline that
 * DrawBubble fills. BubbleRect must be set before drawing or measuring, as both read it as it
 * stands.
 */
#include "pins/Callout.h"

#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "ui/UIColor.h"

Callout::Callout() = default;

std::shared_ptr<CGPath> Callout::MakeBubblePath(const CGRect& a, const CGRect& b,
                                                CGPoint tip) const {
  const double pad = Padding;
  auto path = CGPathCreateMutable();
  path->MoveToPoint(a.Width() / 2, a.Height() / 2 - 10);
  // The arrow's base lies on the padded bottom edge: with the tip at (200, 190) and a 100 x 60
  // bubble at (150, 120), both are at y 182.5.
  path->AddLineToPoint(tip.x - ArrowWidth / 2, tip.y - ArrowHeight + pad);
  path->AddLineToPoint(b.X() - pad, b.MaxY() + pad);
  path->AddLineToPoint(b.X() - pad, b.Y() - pad);
  path->AddLineToPoint(b.MaxX() + pad, b.Y() - pad);
  path->AddLineToPoint(b.MaxX() + pad, b.MaxY() + pad);
  path->AddLineToPoint(tip.x + ArrowWidth / 2, tip.y - ArrowHeight + pad);
  path->AddLineToPoint(tip.x, tip.y);
  return path;
}

CGPoint Callout::TipFor(const CGRect& rect) const {
  return {rect.Width() / 2, rect.Height() / 2 - Margin};
}

CGRect Callout::BubbleFor(CGPoint tip, double width, double height) const {
  return CGRectMake(tip.x - width / 2, tip.y - height - ArrowHeight, width, height);
}

CGRect Callout::ShownRectInOwner() const {
  // The padding around the content, and the outline's stroke beyond it.
  const double grow = Padding + 1;
  const CGPoint at = frame().origin;
  const CGRect bubble{{at.x + BubbleRect.X() - grow, at.y + BubbleRect.Y() - grow},
                      {BubbleRect.Width() + 2 * grow, BubbleRect.Height() + 2 * grow}};
  const CGPoint tip = TipFor(bounds());
  // The empty rectangle stretches the union down to the arrow's point, below the padded bubble.
  return CGRectUnion(bubble, {{at.x + tip.x, at.y + tip.y}, {0, 0}});
}

CGRect Callout::ContentRectOf(const UIView& pin, const Callout* callout) {
  // A callout now on another pin must not enlarge this one.
  if (!callout || callout->isHidden() || callout->superview().get() != &pin) return pin.bounds();
  return CGRectUnion(pin.bounds(), callout->ShownRectInOwner());
}

void Callout::DrawBubble(CGContext& context, const CGRect& rect, CGPoint tip) const {
  context.AddPath(*MakeBubblePath(rect, BubbleRect, tip));
  context.SetFillColor(UIColor::whiteColor().CGColor());
  context.SetStrokeColor(UIColor::lightGrayColor().CGColor());
  context.DrawPath(CGPathDrawingMode::FillStroke);
}
