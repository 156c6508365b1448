/*
 * Works out where annotations and overlays lie and draws the user's dot. An overlay's bounding
 * rectangle gives the origin its view's drawing coordinates are measured from. For the user's
 * position, the display pass compares the present location state with the one last drawn and asks
 * for a redraw when they differ.
 */
#include "map/MKAnnotationView.h"

#include "graphics/CGContext.h"
#include "location/CLLocationManager.h"
#include "ui/UIGraphics.h"

CLLocationCoordinate2D MKUserLocation::coordinate() const {
  CLLocationManager manager;
  auto location = manager.location();
  return location ? location->coordinate() : CLLocationCoordinate2D{};
}

bool MKUserLocation::isLocated() const {
  return CLLocationManager().location() != nullptr;
}

MKMapRect MKCircle::boundingMapRect() const {
  MKMapPoint centre = MKMapPointForCoordinate(center_);
  // The scale at the centre's latitude serves the whole circle: 1000 m at the equator is about
  // 6698 map points, giving a square about 13397 a side, and twice that at 60 degrees.
  double r = radius_ * MKMapPointsPerMeterAtLatitude(center_.latitude);
  return {{centre.x - r, centre.y - r}, {2 * r, 2 * r}};
}

MKAnnotationView::MKAnnotationView() = default;

MKAnnotationView::MKAnnotationView(std::shared_ptr<MKAnnotation> annotation,
                                   std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

void MKAnnotationView::setAnnotation(std::shared_ptr<MKAnnotation> annotation) {
  annotation_ = std::move(annotation);
}

CGRect MKAnnotationView::selectedContentRect() const {
  CGRect r = bounds();
  for (const auto& sub : subviews()) {
    if (sub->isHidden()) continue;
    const CGRect f = sub->frame();
    const double left = std::min(r.X(), f.X()), top = std::min(r.Y(), f.Y());
    // Bounds of 30 by 40 and a callout at (-50, -40) sized 130 by 35 give a rectangle at (-50,
    // -40) sized 130 by 80.
    r = {{left, top}, {std::max(r.MaxX(), f.MaxX()) - left, std::max(r.MaxY(), f.MaxY()) - top}};
  }
  return r;
}

MKOverlayView::MKOverlayView() = default;

MKOverlayView::MKOverlayView(std::shared_ptr<MKOverlay> overlay) : overlay_(std::move(overlay)) {
  if (overlay_) origin_ = overlay_->boundingMapRect().origin;
}

CGRect MKOverlayView::rectForMapRect(const MKMapRect& r) const {
  return {{r.origin.x - origin_.x, r.origin.y - origin_.y}, {r.size.width, r.size.height}};
}

MKMapRect MKOverlayView::mapRectForRect(const CGRect& r) const {
  return {{r.origin.x + origin_.x, r.origin.y + origin_.y}, {r.size.width, r.size.height}};
}

void MKOverlayView::drawMapRect(const MKMapRect&, MKZoomScale, CGContext*) {}

namespace {
constexpr double kUserDot = 16;
}

MKUserLocationView::MKUserLocationView(std::shared_ptr<MKAnnotation> annotation)
    : MKAnnotationView(std::move(annotation), "") {
  setFrame({{0, 0}, {kUserDot, kUserDot}});
}

bool MKUserLocationView::located() const {
  auto* user = dynamic_cast<MKUserLocation*>(annotation().get());
  // An annotation of another class counts as located, so its dot is drawn.
  return !user || user->isLocated();
}

void MKUserLocationView::prepareForDisplay() {
  if (located() != drawnLocated_) setNeedsDisplay();
}

void MKUserLocationView::drawRect(const CGRect&) {
  // Recorded before the early return, so that a dot left out also counts as the last state and
  // prepareForDisplay asks for no redraw until it changes.
  drawnLocated_ = located();
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || !drawnLocated_) return;
  // A blue dot in a white ring, as the phone shows the user.
  context->SetFillColor({1, 1, 1, 1});
  context->AddRect({{0, 0}, {kUserDot, kUserDot}});
  context->FillPath();
  context->SetFillColor({0.1, 0.45, 0.95, 1});
  context->FillRect({{3, 3}, {kUserDot - 6, kUserDot - 6}});
}
