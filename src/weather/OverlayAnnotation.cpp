#include "weather/OverlayAnnotation.h"

#include "graphics/CGContext.h"
#include "ui/UIColor.h"
#include "ui/UIGraphics.h"
#include "ui/UIImage.h"

OverlayAnnotationView::OverlayAnnotationView(std::shared_ptr<MKAnnotation> annotation,
                                             std::string reuseIdentifier)
    : MKAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
  setFrame({frame().origin, {20, 20}});
  setCanShowCallout(false);
  setBackgroundColor(UIColor::clearColor());
  setCenterOffset({10, 10});
  // The picture lies over the whole map: touches go through it to the pins and the map, the
  // pins and their callouts stand in front of it, and the map's names do not give way to it.
  setUserInteractionEnabled(false);
  setZPriority(MKAnnotationViewZPriorityMin);
  setCollisionMode(MKAnnotationViewCollisionMode::None);
}

void OverlayAnnotationView::setAnnotation(std::shared_ptr<MKAnnotation> annotation) {
  MKAnnotationView::setAnnotation(std::move(annotation));
  setNeedsDisplay();
}

void OverlayAnnotationView::drawRect(const CGRect& /*rect*/) {
  if (!std::dynamic_pointer_cast<OverlayAnnotation>(annotation())) return;
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  context->SaveState();
  if (Image && Image->CGImage()) {
    const CGRect f = frame();
    context->SetAlpha(Alpha);
    // The picture's rows run top down; the flip puts its first row at the top.
    context->ScaleCTM(1, -1);
    context->TranslateCTM(-f.size.width / 100, -f.size.height);
    context->DrawImage(f, *Image->CGImage());
    Image.reset();
  }
  context->RestoreState();
}
