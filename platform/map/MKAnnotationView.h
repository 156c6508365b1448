#pragma once

#include "map/MKAnnotation.h"
#include "ui/UIView.h"

class CGContext;

// Where an annotation view stands among the others (higher in front); MapKit's values.
using MKAnnotationViewZPriority = float;
inline constexpr MKAnnotationViewZPriority MKAnnotationViewZPriorityMin = 0;
inline constexpr MKAnnotationViewZPriority MKAnnotationViewZPriorityDefaultUnselected = 500;
inline constexpr MKAnnotationViewZPriority MKAnnotationViewZPriorityMax = 1000;

// What the map's names keep clear of: the view's frame, or nothing (a view that lies over the
// whole map, such as a picture, is no place a name must give way to).
enum class MKAnnotationViewCollisionMode { Rectangle, None };

// The view of one annotation on a map. The map places it with its centre at the annotation's
// point plus centerOffset (the frame's size is the view's own), and keeps it in a reuse pool
// under its reuse identifier once its annotation leaves the map. Holds its annotation strongly.
// Main thread only.
class MKAnnotationView : public UIView {
 public:
  MKAnnotationView();
  // initWithAnnotation:reuseIdentifier:
  MKAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier);

  const std::shared_ptr<MKAnnotation>& annotation() const { return annotation_; }
  virtual void setAnnotation(std::shared_ptr<MKAnnotation> annotation);
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  CGPoint centerOffset() const { return centerOffset_; }
  void setCenterOffset(CGPoint offset) { centerOffset_ = offset; }
  bool canShowCallout() const { return canShowCallout_; }
  void setCanShowCallout(bool on) { canShowCallout_ = on; }
  // Views of a higher priority stand in front; among equals the map's own order holds (lower
  // on screen in front, the selected one in front of those, the user's position in front of
  // all).
  MKAnnotationViewZPriority zPriority() const { return zPriority_; }
  void setZPriority(MKAnnotationViewZPriority priority) { zPriority_ = priority; }
  MKAnnotationViewCollisionMode collisionMode() const { return collisionMode_; }
  void setCollisionMode(MKAnnotationViewCollisionMode mode) { collisionMode_ = mode; }
  bool isSelected() const { return selected_; }
  // What must show whole on the map while the view is selected, in its own coordinates: its
  // bounds and the frames of its shown subviews (a callout). A view whose callout draws in only
  // part of its frame says which part.
  virtual CGRect selectedContentRect() const;
  // Called by the map when the view goes into its reuse pool.
  virtual void prepareForReuse() {}

 private:
  friend class MKMapView;
  std::shared_ptr<MKAnnotation> annotation_;
  std::string reuseIdentifier_;
  CGPoint centerOffset_{};
  bool canShowCallout_ = false;
  bool selected_ = false;
  MKAnnotationViewZPriority zPriority_ = MKAnnotationViewZPriorityDefaultUnselected;
  MKAnnotationViewCollisionMode collisionMode_ = MKAnnotationViewCollisionMode::Rectangle;
};

// An overlay's view. The map calls drawMapRect:zoomScale:inContext: on a drawing thread, once
// for the visible map rectangle each time it draws, with the context set up so that
// rectForMapRect: gives the place to draw at; that call may hand work to the main thread and
// wait for it (the main loop keeps running meanwhile). A view made with the plain init has no
// overlay of its own; its coordinates are then those of the overlay the map asked it for.
class MKOverlayView : public UIView {
 public:
  MKOverlayView();
  // initWithOverlay:
  explicit MKOverlayView(std::shared_ptr<MKOverlay> overlay);

  const std::shared_ptr<MKOverlay>& overlay() const { return overlay_; }
  // Any thread: a map rectangle in the view's drawing coordinates and back. These are map points
  // measured from the top left of the overlay's bounding rectangle.
  CGRect rectForMapRect(const MKMapRect& mapRect) const;
  MKMapRect mapRectForRect(const CGRect& rect) const;
  // Called on a drawing thread; draws nothing by default.
  virtual void drawMapRect(const MKMapRect& mapRect, MKZoomScale zoomScale, CGContext* context);

 private:
  friend class MKMapView;
  std::shared_ptr<MKOverlay> overlay_;
  // Set when the map hands the view out: the origin of rectForMapRect's coordinates.
  MKMapPoint origin_{};
};

// The map's own view of the user's position: a blue dot, shown while the device is located.
class MKUserLocationView : public MKAnnotationView {
 public:
  explicit MKUserLocationView(std::shared_ptr<MKAnnotation> annotation);
  void drawRect(const CGRect& rect) override;
  // The device gaining or losing its fix redraws the dot.
  void prepareForDisplay() override;

 private:
  bool located() const;
  bool drawnLocated_ = false;
};
