#pragma once

#include <memory>
#include <optional>
#include <string>

#include "graphics/CGGeometry.h"
#include "ui/UIView.h"

class CGContext;
class CGPath;
class MKAnnotationView;
struct LocationRecord;

// The base of the map callouts: a speech bubble over the selected pin, drawn by a subclass in a
// 400 x 400 view centred on the pin (frame (-190, -190, 400, 400) in a 20 x 20 pin view), with
// the arrow's tip on the middle of the pin's top edge. Holds the bubble geometry and the touch
// areas that the pin view's hit test reads. One callout object serves every pin of a map; the
// map delegate attaches it to the selected pin view. Main thread.
class Callout : public UIView {
 public:
  // The callout's frame in its pin view once laid out.
  static constexpr CGRect StandardFrame{{-190, -190}, {400, 400}};

  Callout();

  // Measures the content and computes the rectangles; nothing in the base.
  virtual void UpdateLayout() {}

  // The bubble outline around content rectangle b (grown by the padding on every side) with an
  // arrow whose tip is at tip; a is the view's drawing rectangle. Not closed: filling closes it.
  std::shared_ptr<CGPath> MakeBubblePath(const CGRect& a, const CGRect& b, CGPoint tip) const;

  // The arrow's tip for the drawing rectangle: (width / 2, height / 2 - Margin).
  CGPoint TipFor(const CGRect& rect) const;
  // The content rectangle of the given size with its bottom ArrowHeight above the tip, centred.
  CGRect BubbleFor(CGPoint tip, double width, double height) const;
  // The bubble as drawn (outline and arrow) in the coordinates of the pin view that carries the
  // callout: what of the callout must show on the map.
  CGRect ShownRectInOwner() const;
  // What of a selected pin view must show: the pin and the bubble of its callout, if attached.
  static CGRect ContentRectOf(const UIView& pin, const Callout* callout);
  // White bubble with a light grey outline (filled, then stroked) around BubbleRect.
  void DrawBubble(CGContext& context, const CGRect& rect, CGPoint tip) const;

  std::weak_ptr<MKAnnotationView> OwnerView;
  std::shared_ptr<LocationRecord> Location;
  std::optional<std::string> Title;
  double Padding = 2.5;
  double ArrowWidth = 20;
  double ArrowHeight = 10;
  double Margin = 10;
  CGRect FrameRect{};
  CGRect BubbleRect{};
  CGRect PhoneArea{};
  CGRect DirectionsArea{};
  CGRect ForecastArea{};
  double ContentWidth = 0;
  double ContentHeight = 0;
  double FontSize = 15;
};
