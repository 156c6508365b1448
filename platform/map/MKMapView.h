#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "map/MKAnnotation.h"
#include "map/MKAnnotationView.h"
#include "map/MKMapViewDelegate.h"
#include "ui/UIView.h"

namespace map {
class BaseMapTiles;
}

// A map: a region of the Web Mercator world drawn at the view's size (base map, then overlays,
// then annotation views with their subviews, then the user's position; subviews the app adds
// stand above all of these and take touches first). Main thread only; owns its delegate,
// annotations, overlays and their views.
//
// - setRegion:animated: keeps the region exactly as given and posts one
//   regionDidChangeAnimated: to the main loop; an invalid region (see MKCoordinateRegionIsValid)
//   throws sys::ArgumentException and keeps the old one. What is drawn is that region widened to
//   the view's aspect around its centre.
// - Adding an annotation asks the delegate for its view at once (nil: the map's own view for the
//   user location, no view otherwise), sets the view's annotation and places it. Removing one
//   puts its view into the reuse pool; removing the selected one deselects it first.
// - selectAnnotation: tells the delegate didDeselect for the view selected before, then
//   didSelect for the new one, before it returns. Once the work under way is done (the app may
//   still move the map), a selected view shown whole whose content (selectedContentRect: its
//   callout) does not fit the map's bounds pans the map, animated, until it shows whole (its top
//   and left first where it is larger than the map). Where the app's views cover edges of the
//   map (setLayoutMargins:), the content is brought inside the rest.
// - A touch goes through hit testing once; the map's own tap then selects the annotation whose
//   view the touch went to (a callout inside it included), else the one whose view's frame holds
//   the touch, or deselects when the touch hit no annotation view.
// - A drag pans the map as a person's pan does: the ground under the pointer follows it, live
//   and untold, with one region change where the drag ends; a zoom keeps the ground under its
//   point in place. Both keep the map on the globe (no larger than the world, wrapped east-west,
//   held between the poles).
class MKMapView : public UIView {
 public:
  MKMapView();
  explicit MKMapView(const CGRect& frame);
  ~MKMapView() override;

  const std::shared_ptr<MKMapViewDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<MKMapViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Region.
  MKCoordinateRegion region() const { return region_; }
  void setRegion(const MKCoordinateRegion& region, bool animated);
  // The region widened in its smaller span to the view's aspect (in map points) around the same
  // centre; always valid for setRegion, whatever it is given.
  MKCoordinateRegion regionThatFits(const MKCoordinateRegion& region) const;
  CLLocationCoordinate2D centerCoordinate() const { return region_.center; }
  // How far views the app put over the map cover its edges (buttons along its top): a selected
  // view's content is revealed inside the rest. None by default.
  UIEdgeInsets layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(UIEdgeInsets margins) { layoutMargins_ = margins; }
  // The map rectangle the view shows.
  MKMapRect visibleMapRect() const;
  CGPoint convertCoordinateToPointToView(CLLocationCoordinate2D coordinate,
                                         const UIView* view) const;
  CLLocationCoordinate2D convertPointToCoordinateFromView(CGPoint point, const UIView* view) const;

  // Annotations, in the order added (the user location where it was added).
  std::vector<std::shared_ptr<MKAnnotation>> annotations() const;
  void addAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
  void removeAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
  // As addAnnotation and removeAnnotation for each, in order, with the views placed and
  // stacked once at the end: many pins cost about n log n, not the square of their number.
  template <class A>
  void addAnnotations(const std::vector<std::shared_ptr<A>>& annotations) {
    static_assert(std::is_base_of_v<MKAnnotation, A>);
    addAnnotationList({annotations.begin(), annotations.end()});
  }
  template <class A>
  void removeAnnotations(const std::vector<std::shared_ptr<A>>& annotations) {
    static_assert(std::is_base_of_v<MKAnnotation, A>);
    removeAnnotationList({annotations.begin(), annotations.end()});
  }
  // The view the map holds for the annotation, if any.
  std::shared_ptr<MKAnnotationView> viewForAnnotation(
      const std::shared_ptr<MKAnnotation>& annotation) const;
  std::shared_ptr<MKAnnotationView> dequeueReusableAnnotationViewWithIdentifier(
      const std::string& identifier);

  void selectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated);
  void deselectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated);
  std::vector<std::shared_ptr<MKAnnotation>> selectedAnnotations() const;

  bool showsUserLocation() const { return showsUserLocation_; }
  void setShowsUserLocation(bool on);
  const std::shared_ptr<MKUserLocation>& userLocation() const { return userLocation_; }

  // Overlays, bottom to top.
  std::vector<std::shared_ptr<MKOverlay>> overlays() const;
  void addOverlay(const std::shared_ptr<MKOverlay>& overlay);
  void removeOverlay(const std::shared_ptr<MKOverlay>& overlay);
  std::shared_ptr<MKOverlayView> viewForOverlay(const std::shared_ptr<MKOverlay>& overlay) const;

  // Platform: what a person's pan and pinch do (the region they leave, fitted to the view, with
  // its region change), and the map's tap on one annotation.
  void userDidMoveToRegion(const MKCoordinateRegion& region);
  // Platform: a pan still under the finger. The map shows the region (fitted to the view) at
  // once and tells no one; userDidMoveToRegion ends the gesture with its one region change. An
  // invalid region is ignored.
  void userIsMovingToRegion(const MKCoordinateRegion& region);
  void userDidTapAnnotation(const std::shared_ptr<MKAnnotation>& annotation);

  void drawRect(const CGRect& rect) override;
  // A touch that went to the map, to one of its annotation views (or a subview of one, such as
  // a callout) selects or deselects; one that went to a view the app put over the map is not
  // the map's.
  bool touchEnded(CGPoint point) override;
  void prepareForDisplay() override;
  std::vector<std::string> dumpLines() const override;
  bool takesDrag() const override { return true; }
  void beginDrag(CGPoint at) override;
  void moveDrag(CGPoint to) override;
  void endDrag(CGPoint at) override;
  bool takesZoom() const override { return true; }
  void zoomAt(CGPoint at, double factor) override;

 private:
  struct AnnotationEntry {
    std::shared_ptr<MKAnnotation> annotation;
    std::shared_ptr<MKAnnotationView> view;
  };
  struct OverlayEntry {
    std::shared_ptr<MKOverlay> overlay;
    std::shared_ptr<MKOverlayView> view;
  };

  void makeContainer();
  const AnnotationEntry* find(const MKAnnotation* annotation) const;
  std::optional<size_t> indexOf(const MKAnnotation* annotation) const;
  // Renumbers annotationIndex_ from this position of annotations_ on.
  void reindexAnnotations(size_t from);
  void addAnnotationList(const std::vector<std::shared_ptr<MKAnnotation>>& annotations);
  void removeAnnotationList(const std::vector<std::shared_ptr<MKAnnotation>>& annotations);
  // Takes a removed annotation's view off the map into the reuse pool.
  void retireView(const std::shared_ptr<MKAnnotationView>& view);
  void deselectCurrent();
  // Pans the map, animated, so the selected view's content shows whole, if it does not.
  void revealSelected();
  void layoutAnnotationViews();
  CGPoint pointForMapPoint(MKMapPoint point) const;
  // A gesture leaves the map showing `rect`, kept on the globe; while it goes on (not `done`)
  // the map follows without telling anyone.
  void userMovedToMapRect(MKMapRect rect, bool done);
  // The pan of the drag under way to `to` (window points).
  void panTo(CGPoint to, bool done);
  void drawOverlays(CGContext& context, const MKMapRect& visible);

  std::shared_ptr<MKMapViewDelegate> delegate_;
  MKCoordinateRegion region_;
  std::vector<AnnotationEntry> annotations_;
  // Each annotation's position in annotations_.
  std::unordered_map<const MKAnnotation*, size_t> annotationIndex_;
  // Above zero while a batch adds annotations: the views are placed once at its end.
  int layoutDeferred_ = 0;
  std::vector<OverlayEntry> overlays_;
  // The base map's picture at the zoom shown, which a pan only moves.
  std::unique_ptr<map::BaseMapTiles> baseTiles_;
  std::map<std::string, std::vector<std::shared_ptr<MKAnnotationView>>> reusePool_;
  std::shared_ptr<MKAnnotation> selected_;
  std::shared_ptr<MKUserLocation> userLocation_ = std::make_shared<MKUserLocation>();
  // Holds the annotation views, below every subview the app adds.
  std::shared_ptr<UIView> container_;
  bool showsUserLocation_ = false;
  UIEdgeInsets layoutMargins_{};
  // Of the pan under way: what the map showed and where it was grabbed (window points).
  MKMapRect panStart_{};
  CGPoint panFrom_{};
  bool panning_ = false;
};

namespace map {
// Makes MKMapView known to storyboards, and the map's commands to the script driver
// (position, locationservices, authorize, region, pin, pintouch). Call before either is used.
void RegisterMapClasses();
void RegisterScriptCommands();
}  // namespace map
