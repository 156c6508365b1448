#include "map/MKMapView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <thread>
#include <unordered_set>
#include <utility>

#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "map/BaseMap.h"
#include "map/BaseMapTiles.h"
#include "system/Exceptions.h"
#include "ui/UIGraphics.h"
#include "ui/UIStoryboard.h"
#include "ui/UIWindow.h"
#include "ui/detail/Text.h"

namespace {

// Before the app sets a region, a map shows the contiguous United States.
constexpr MKCoordinateRegion kDefaultRegion{{39.5, -98.35}, {30, 60}};
// The closest a map zooms in: two screen points per map point.
constexpr double kMaxZoomScale = 2;
// Views kept per reuse identifier once their annotations left the map.
constexpr size_t kMaxPooledViews = 256;

const CGColor kBackground{0.87, 0.91, 0.82, 1};

// Holds the annotation views. It never takes a touch itself: a touch between pins belongs to the
// map.
class AnnotationContainer : public UIView {
 public:
  std::shared_ptr<UIView> hitTest(CGPoint point, UIEvent* event) override {
    auto hit = UIView::hitTest(point, event);
    return hit.get() == this ? nullptr : hit;
  }
};

double Finite(double v, double fallback) {
  return std::isfinite(v) ? v : fallback;
}

double MercatorY(double latitude) {
  return MKMapPointForCoordinate({latitude, 0}).y;
}

std::string Number(double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
  if (std::abs(v) < 1e-9) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string DescribeRegion(const MKCoordinateRegion& r) {
  return Number(r.center.latitude) + " " + Number(r.center.longitude) + " span " +
         Number(r.span.latitudeDelta) + " " + Number(r.span.longitudeDelta);
}

}  // namespace

MKMapView::MKMapView() : MKMapView(CGRectZero) {}

MKMapView::MKMapView(const CGRect& frame) : UIView(frame), region_(kDefaultRegion) {
  setClipsToBounds(true);
}

MKMapView::~MKMapView() = default;

void MKMapView::makeContainer() {
  if (container_) return;
  container_ = std::make_shared<AnnotationContainer>();
  container_->markInternal();
  insertSubview(container_, 0);
}

// Region.

void MKMapView::setRegion(const MKCoordinateRegion& region, bool animated) {
  ui::AssertMainThread();
  if (!MKCoordinateRegionIsValid(region))
    throw sys::ArgumentException("Invalid region: center " + Number(region.center.latitude) + ", " +
                                 Number(region.center.longitude) + ", span " +
                                 Number(region.span.latitudeDelta) + ", " +
                                 Number(region.span.longitudeDelta));
  region_ = region;
  setNeedsDisplay();
  std::weak_ptr<UIView> weak = weak_from_this();
  fdn::MainLoop::Main().Post([weak, animated] {
    auto self = std::static_pointer_cast<MKMapView>(weak.lock());
    if (!self) return;
    if (auto delegate = self->delegate_) delegate->regionDidChangeAnimated(*self, animated);
  });
}

MKCoordinateRegion MKMapView::regionThatFits(const MKCoordinateRegion& region) const {
  MKCoordinateRegion r;
  r.center.latitude = std::clamp(Finite(region.center.latitude, 0), -90.0, 90.0);
  double lon = Finite(region.center.longitude, 0);
  if (lon < -180 || lon > 180) lon = std::remainder(lon, 360.0);
  r.center.longitude = lon;
  auto span = [](double v, double max) { return std::isnan(v) || v < 0 ? 0 : std::min(v, max); };
  r.span.latitudeDelta = span(region.span.latitudeDelta, 180);
  r.span.longitudeDelta = span(region.span.longitudeDelta, 360);

  const CGSize size = bounds().size;
  if (!(size.width > 0 && size.height > 0)) return r;
  const double lat = r.center.latitude;
  // The region's height in map points for a latitude span around the centre (as
  // MKMapRectForCoordinateRegion measures it); grows with the span until both edges pass the
  // Mercator limit.
  auto heightFor = [lat](double span) {
    return MercatorY(lat - span / 2) - MercatorY(lat + span / 2);
  };
  double width = r.span.longitudeDelta / 360 * MKMapWorldSide;
  double height = heightFor(r.span.latitudeDelta);
  if (width <= 0 && height <= 0) return r;
  const double aspect = size.width / size.height;
  if (height > 0 && width / height < aspect) {
    r.span.longitudeDelta = std::min(height * aspect / MKMapWorldSide * 360, 360.0);
    return r;
  }
  // The latitude span whose height is width / aspect: bisection, as the height has no inverse
  // in closed form once an edge is pressed onto the world's.
  const double wanted = width / aspect;
  double low = r.span.latitudeDelta, high = 180;
  if (heightFor(high) <= wanted) {
    r.span.latitudeDelta = high;
    return r;
  }
  for (int i = 0; i < 100 && high - low > 1e-13; ++i) {
    double mid = (low + high) / 2;
    (heightFor(mid) < wanted ? low : high) = mid;
  }
  r.span.latitudeDelta = (low + high) / 2;
  return r;
}

MKMapRect MKMapView::visibleMapRect() const {
  MKMapRect r = MKMapRectForCoordinateRegion(region_);
  const CGSize size = bounds().size;
  if (!(size.width > 0 && size.height > 0)) return r;
  MKMapPoint centre = MKMapPointForCoordinate(region_.center);
  double width = r.size.width, height = r.size.height;
  const double aspect = size.width / size.height;
  width = std::max(width, size.width / kMaxZoomScale);
  height = std::max(height, size.height / kMaxZoomScale);
  if (width / height >= aspect)
    height = width / aspect;
  else
    width = height * aspect;
  return {{centre.x - width / 2, centre.y - height / 2}, {width, height}};
}

CGPoint MKMapView::pointForMapPoint(MKMapPoint p) const {
  MKMapRect visible = visibleMapRect();
  double scale = bounds().size.width / visible.size.width;
  return {(p.x - visible.origin.x) * scale, (p.y - visible.origin.y) * scale};
}

CGPoint MKMapView::convertCoordinateToPointToView(CLLocationCoordinate2D coordinate,
                                                  const UIView* view) const {
  CGPoint p = pointForMapPoint(MKMapPointForCoordinate(coordinate));
  if (view == this) return p;
  CGPoint inWindow = convertPointToView(p, nullptr);
  return view ? view->convertPointFromView(inWindow, nullptr) : inWindow;
}

CLLocationCoordinate2D MKMapView::convertPointToCoordinateFromView(CGPoint point,
                                                                   const UIView* view) const {
  CGPoint p = view == this ? point : convertPointFromView(point, view);
  MKMapRect visible = visibleMapRect();
  double scale = visible.size.width / bounds().size.width;
  return MKCoordinateForMapPoint({visible.origin.x + p.x * scale, visible.origin.y + p.y * scale});
}

void MKMapView::userDidMoveToRegion(const MKCoordinateRegion& region) {
  setRegion(regionThatFits(region), false);
}

void MKMapView::userIsMovingToRegion(const MKCoordinateRegion& region) {
  ui::AssertMainThread();
  // regionThatFits would make something of anything; a gesture's frame that is no region is
  // dropped instead, so the map never jumps.
  if (!MKCoordinateRegionIsValid(region)) return;
  region_ = regionThatFits(region);
  setNeedsDisplay();  // the pins follow in the display pass (prepareForDisplay)
}

void MKMapView::userMovedToMapRect(MKMapRect rect, bool done) {
  if (!(rect.size.width > 0 && rect.size.height > 0)) return;
  const double over = std::max(rect.size.width, rect.size.height) / MKMapWorldSide;
  if (over > 1) rect.size = {rect.size.width / over, rect.size.height / over};
  double midX = std::fmod(MKMapRectGetMidX(rect), MKMapWorldSide);
  if (midX < 0) midX += MKMapWorldSide;
  const double midY = std::clamp(MKMapRectGetMidY(rect), rect.size.height / 2,
                                 MKMapWorldSide - rect.size.height / 2);
  rect.origin = {midX - rect.size.width / 2, midY - rect.size.height / 2};
  MKCoordinateRegion region = MKCoordinateRegionForMapRect(rect);
  region.center.longitude = std::clamp(region.center.longitude, -180.0, 180.0);
  if (!MKCoordinateRegionIsValid(region)) return;
  if (done)
    userDidMoveToRegion(region);
  else
    userIsMovingToRegion(region);
}

void MKMapView::beginDrag(CGPoint at) {
  panning_ = true;
  panStart_ = visibleMapRect();
  panFrom_ = at;
}

void MKMapView::panTo(CGPoint to, bool done) {
  const double width = bounds().size.width;
  if (!(width > 0)) return;
  const CGPoint a = convertPointFromView(panFrom_, nullptr);
  const CGPoint b = convertPointFromView(to, nullptr);
  const double perPoint = panStart_.size.width / width;
  MKMapRect rect = panStart_;
  rect.origin.x -= (b.x - a.x) * perPoint;
  rect.origin.y -= (b.y - a.y) * perPoint;
  userMovedToMapRect(rect, done);
}

void MKMapView::moveDrag(CGPoint to) {
  if (panning_) panTo(to, false);
}

void MKMapView::endDrag(CGPoint at) {
  if (!std::exchange(panning_, false)) return;
  panTo(at, true);
}

void MKMapView::zoomAt(CGPoint at, double factor) {
  const double width = bounds().size.width;
  if (!(factor > 0) || !(width > 0)) return;
  const CGPoint p = convertPointFromView(at, nullptr);
  const MKMapRect visible = visibleMapRect();
  const double perPoint = visible.size.width / width;
  const MKMapPoint fixed{visible.origin.x + p.x * perPoint, visible.origin.y + p.y * perPoint};
  const double shrink = 1 / factor;
  userMovedToMapRect({{fixed.x + (visible.origin.x - fixed.x) * shrink,
                       fixed.y + (visible.origin.y - fixed.y) * shrink},
                      {visible.size.width * shrink, visible.size.height * shrink}},
                     true);
}

// Annotations.

std::vector<std::shared_ptr<MKAnnotation>> MKMapView::annotations() const {
  std::vector<std::shared_ptr<MKAnnotation>> list;
  list.reserve(annotations_.size());
  for (auto& e : annotations_) list.push_back(e.annotation);
  return list;
}

const MKMapView::AnnotationEntry* MKMapView::find(const MKAnnotation* annotation) const {
  const auto at = indexOf(annotation);
  return at ? &annotations_[*at] : nullptr;
}

std::optional<size_t> MKMapView::indexOf(const MKAnnotation* annotation) const {
  const auto it = annotationIndex_.find(annotation);
  if (it == annotationIndex_.end()) return std::nullopt;
  return it->second;
}

void MKMapView::reindexAnnotations(size_t from) {
  for (size_t i = from; i < annotations_.size(); ++i)
    annotationIndex_[annotations_[i].annotation.get()] = i;
}

void MKMapView::addAnnotation(const std::shared_ptr<MKAnnotation>& entry) {
  ui::AssertMainThread();
  const std::shared_ptr<MKAnnotation> annotation = entry;
  if (!annotation || find(annotation.get())) return;
  makeContainer();
  annotationIndex_[annotation.get()] = annotations_.size();
  annotations_.push_back({annotation, nullptr});
  auto self = std::static_pointer_cast<MKMapView>(shared_from_this());
  std::shared_ptr<MKAnnotationView> view;
  if (delegate_) view = delegate_->viewForAnnotation(*this, annotation);
  if (!view && annotation == userLocation_) view = std::make_shared<MKUserLocationView>(annotation);
  // The delegate may have removed the annotation again meanwhile.
  const auto at = indexOf(annotation.get());
  if (!at || !view) return;
  annotations_[*at].view = view;
  view->setAnnotation(annotation);
  container_->addSubview(view);
  if (layoutDeferred_ == 0) layoutAnnotationViews();
}

void MKMapView::addAnnotationList(const std::vector<std::shared_ptr<MKAnnotation>>& annotations) {
  ui::AssertMainThread();
  auto self = shared_from_this();
  struct Deferral {
    int& depth;
    explicit Deferral(int& d) : depth(++d) {}
    ~Deferral() { --depth; }
  };
  {
    Deferral deferral(layoutDeferred_);
    for (const auto& annotation : annotations) addAnnotation(annotation);
  }
  if (layoutDeferred_ == 0) layoutAnnotationViews();
}

void MKMapView::removeAnnotation(const std::shared_ptr<MKAnnotation>& entry) {
  ui::AssertMainThread();
  const std::shared_ptr<MKAnnotation> annotation = entry;
  if (!annotation || !find(annotation.get())) return;
  if (selected_ == annotation) deselectCurrent();
  const auto at = indexOf(annotation.get());
  if (!at) return;
  auto view = annotations_[*at].view;
  annotations_.erase(annotations_.begin() + static_cast<std::ptrdiff_t>(*at));
  annotationIndex_.erase(annotation.get());
  reindexAnnotations(*at);
  retireView(view);
}

void MKMapView::removeAnnotationList(
    const std::vector<std::shared_ptr<MKAnnotation>>& annotations) {
  ui::AssertMainThread();
  auto self = shared_from_this();
  std::unordered_set<const MKAnnotation*> leaving;
  for (const auto& annotation : annotations)
    if (annotation && find(annotation.get())) leaving.insert(annotation.get());
  if (leaving.empty()) return;
  if (selected_ && leaving.contains(selected_.get())) deselectCurrent();
  // One pass over the entries, in their order; the views leave in the order given.
  std::unordered_map<const MKAnnotation*, std::shared_ptr<MKAnnotationView>> viewOf;
  std::erase_if(annotations_, [&](const AnnotationEntry& e) {
    if (!leaving.contains(e.annotation.get())) return false;
    viewOf[e.annotation.get()] = e.view;
    return true;
  });
  annotationIndex_.clear();
  reindexAnnotations(0);
  std::vector<std::shared_ptr<MKAnnotationView>> views;
  for (const auto& annotation : annotations) {
    const auto it = viewOf.find(annotation.get());
    if (it == viewOf.end()) continue;
    if (it->second) views.push_back(it->second);
    viewOf.erase(it);
  }
  // Stacked so that each view to go is the front one when it goes: taking a view off is then
  // immediate instead of a search through all the others.
  if (container_ && !views.empty()) {
    std::unordered_set<const UIView*> going;
    for (const auto& view : views) going.insert(view.get());
    std::vector<std::shared_ptr<UIView>> order;
    for (const auto& view : container_->subviews())
      if (!going.contains(view.get())) order.push_back(view);
    for (auto it = views.rbegin(); it != views.rend(); ++it)
      if ((*it)->superview() == container_) order.push_back(*it);
    container_->arrangeSubviews(std::move(order));
  }
  for (const auto& view : views) retireView(view);
}

void MKMapView::retireView(const std::shared_ptr<MKAnnotationView>& view) {
  if (!view) return;
  view->selected_ = false;
  view->removeFromSuperview();
  if (view->reuseIdentifier().empty()) return;
  auto& pool = reusePool_[view->reuseIdentifier()];
  if (pool.size() >= kMaxPooledViews) pool.erase(pool.begin());
  view->prepareForReuse();
  pool.push_back(view);
}

std::shared_ptr<MKAnnotationView> MKMapView::viewForAnnotation(
    const std::shared_ptr<MKAnnotation>& annotation) const {
  auto* e = find(annotation.get());
  return e ? e->view : nullptr;
}

std::shared_ptr<MKAnnotationView> MKMapView::dequeueReusableAnnotationViewWithIdentifier(
    const std::string& identifier) {
  auto found = reusePool_.find(identifier);
  if (found == reusePool_.end() || found->second.empty()) return nullptr;
  auto view = found->second.back();
  found->second.pop_back();
  return view;
}

void MKMapView::deselectCurrent() {
  auto annotation = std::move(selected_);
  selected_.reset();
  auto* e = find(annotation.get());
  if (!e || !e->view) return;
  auto view = e->view;
  view->selected_ = false;
  if (delegate_) delegate_->didDeselectAnnotationView(*this, view);
  layoutAnnotationViews();
}

void MKMapView::selectAnnotation(const std::shared_ptr<MKAnnotation>& entry, bool) {
  ui::AssertMainThread();
  const std::shared_ptr<MKAnnotation> annotation = entry;
  if (!annotation || !find(annotation.get()) || selected_ == annotation) return;
  auto self = shared_from_this();
  if (selected_) deselectCurrent();
  selected_ = annotation;
  auto* e = find(annotation.get());
  if (!e || !e->view) return;
  auto view = e->view;
  view->selected_ = true;
  if (delegate_) delegate_->didSelectAnnotationView(*this, view);
  layoutAnnotationViews();
  std::weak_ptr<UIView> weak = weak_from_this();
  fdn::MainLoop::Main().Post([weak] {
    if (auto self = std::static_pointer_cast<MKMapView>(weak.lock())) self->revealSelected();
  });
}

void MKMapView::revealSelected() {
  auto* e = selected_ ? find(selected_.get()) : nullptr;
  if (!e || !e->view || e->view->isHidden()) return;
  const CGSize size = bounds().size;
  if (!(size.width > 0 && size.height > 0)) return;
  layoutAnnotationViews();
  const CGRect content = e->view->selectedContentRect();
  const CGRect frame = e->view->frame();
  const CGPoint at = frame.origin;
  // A pin the map does not show whole was placed there by the app's own region: left as it is.
  if (frame.X() < 0 || frame.Y() < 0 || frame.MaxX() > size.width || frame.MaxY() > size.height)
    return;
  // The shift (view points) that brings [low, high] inside [0, limit]: none when it fits, else
  // its low edge first.
  auto shift = [](double low, double high, double limit) {
    if (!std::isfinite(low) || !std::isfinite(high)) return 0.0;
    if (high - low > limit || low < 0) return -low;
    if (high > limit) return limit - high;
    return 0.0;
  };
  // Inside what the margins leave free; margins that leave nothing free are not kept.
  UIEdgeInsets m = layoutMargins_;
  if (!(size.width - m.left - m.right > 0)) m.left = m.right = 0;
  if (!(size.height - m.top - m.bottom > 0)) m.top = m.bottom = 0;
  const double dx = shift(at.x + content.X() - m.left, at.x + content.MaxX() - m.left,
                          size.width - m.left - m.right);
  const double dy = shift(at.y + content.Y() - m.top, at.y + content.MaxY() - m.top,
                          size.height - m.top - m.bottom);
  if (dx == 0 && dy == 0) return;
  MKMapRect visible = visibleMapRect();
  const double perPoint = visible.size.width / size.width;
  visible.origin.x -= dx * perPoint;
  visible.origin.y -= dy * perPoint;
  MKCoordinateRegion region = MKCoordinateRegionForMapRect(visible);
  if (!MKCoordinateRegionIsValid(region)) return;  // past a pole: stays as it is
  setRegion(regionThatFits(region), true);
}

void MKMapView::deselectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool) {
  ui::AssertMainThread();
  if (!annotation || selected_ != annotation) return;
  auto self = shared_from_this();
  deselectCurrent();
}

std::vector<std::shared_ptr<MKAnnotation>> MKMapView::selectedAnnotations() const {
  if (!selected_) return {};
  return {selected_};
}

void MKMapView::userDidTapAnnotation(const std::shared_ptr<MKAnnotation>& annotation) {
  selectAnnotation(annotation, true);
}

void MKMapView::setShowsUserLocation(bool on) {
  if (on == showsUserLocation_) return;
  showsUserLocation_ = on;
  if (on)
    addAnnotation(userLocation_);
  else
    removeAnnotation(userLocation_);
}

// Places each view at its annotation's point plus its centre offset; by z-priority, then lower
// on screen in front, the selected one (with its callout) in front of those and the user's
// position in front of all.
void MKMapView::layoutAnnotationViews() {
  if (!container_) return;
  container_->setFrame({{0, 0}, bounds().size});
  struct Placed {
    std::shared_ptr<MKAnnotationView> view;
    double y;
    bool user;
    bool selected;
    MKAnnotationViewZPriority z;
  };
  std::vector<Placed> placed;
  for (auto& e : annotations_) {
    if (!e.view || e.view->superview() != container_) continue;
    CGPoint p = pointForMapPoint(MKMapPointForCoordinate(e.annotation->coordinate()));
    // A coordinate that is no number has no place: keep the view far off screen.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) p = {-1e6, -1e6};
    CGPoint offset = e.view->centerOffset();
    e.view->setCenter({p.x + offset.x, p.y + offset.y});
    placed.push_back({e.view, p.y, e.annotation == userLocation_, e.annotation == selected_,
                      e.view->zPriority()});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.z != b.z) return a.z < b.z;
    if (a.user != b.user) return b.user;
    if (a.selected != b.selected) return b.selected;
    return a.y < b.y;
  });
  const auto& current = container_->subviews();
  bool inOrder = current.size() == placed.size() &&
                 std::equal(placed.begin(), placed.end(), current.begin(),
                            [](const Placed& p, const auto& v) { return p.view == v; });
  if (inOrder) return;
  // One rearrangement: other views of the container stay behind the annotations' in their
  // order, as moving each placed view to the front one by one would leave them.
  std::unordered_set<const UIView*> isPlaced;
  for (const auto& p : placed) isPlaced.insert(p.view.get());
  std::vector<std::shared_ptr<UIView>> order;
  order.reserve(current.size());
  for (const auto& view : current)
    if (!isPlaced.contains(view.get())) order.push_back(view);
  for (const auto& p : placed) order.push_back(p.view);
  // A view that two annotations share is not one subview each: moved one at a time then.
  if (!container_->arrangeSubviews(std::move(order)))
    for (auto& p : placed) container_->bringSubviewToFront(p.view);
}

void MKMapView::prepareForDisplay() {
  layoutAnnotationViews();
}

// Overlays.

std::vector<std::shared_ptr<MKOverlay>> MKMapView::overlays() const {
  std::vector<std::shared_ptr<MKOverlay>> list;
  for (auto& e : overlays_) list.push_back(e.overlay);
  return list;
}

void MKMapView::addOverlay(const std::shared_ptr<MKOverlay>& entry) {
  ui::AssertMainThread();
  const std::shared_ptr<MKOverlay> overlay = entry;
  if (!overlay) return;
  overlays_.push_back({overlay, nullptr});
  std::shared_ptr<MKOverlayView> view;
  if (delegate_) view = delegate_->viewForOverlay(*this, overlay);
  for (auto& e : overlays_)
    if (e.overlay == overlay && !e.view) e.view = view;
  setNeedsDisplay();
}

void MKMapView::removeOverlay(const std::shared_ptr<MKOverlay>& overlay) {
  ui::AssertMainThread();
  auto it = std::find_if(overlays_.begin(), overlays_.end(),
                         [&](auto& e) { return e.overlay == overlay; });
  if (it == overlays_.end()) return;
  overlays_.erase(it);
  setNeedsDisplay();
}

std::shared_ptr<MKOverlayView> MKMapView::viewForOverlay(
    const std::shared_ptr<MKOverlay>& overlay) const {
  for (auto& e : overlays_)
    if (e.overlay == overlay) return e.view;
  return nullptr;
}

// Drawing.

void MKMapView::drawRect(const CGRect&) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGSize size = bounds().size;
  if (!(size.width > 0 && size.height > 0)) return;
  MKMapRect visible = visibleMapRect();
  cairo_t* cairo = context->Cairo();
  cairo_save(cairo);
  if (!baseTiles_) baseTiles_ = std::make_unique<map::BaseMapTiles>();
  baseTiles_->Draw(cairo, visible, size, kBackground);
  cairo_restore(cairo);
  drawOverlays(*context, visible);
  // Names stand above the overlays (a radar picture), as MapKit's labels do, and give way to
  // the pins, which stand above them; not to a view that takes part in no collision (one that
  // lies over the whole map would leave no name).
  std::vector<CGRect> pins;
  if (container_) {
    for (const auto& view : container_->subviews()) {
      auto annotationView = std::dynamic_pointer_cast<MKAnnotationView>(view);
      if (view->isHidden() || (annotationView && annotationView->collisionMode() ==
                                                     MKAnnotationViewCollisionMode::None))
        continue;
      pins.push_back(view->frame());
    }
  }
  map::DrawBaseMapLabels(
      cairo, map::PlaceBaseMapLabels(visible.origin.x, visible.origin.y, visible.size.width,
                                     visible.size.height, size.width, size.height, pins));
}

// Each overlay view draws on a drawing thread, as MapKit's do; the main loop keeps running posted
// work meanwhile, so a view that hands its drawing to the main thread and waits gets it done.
void MKMapView::drawOverlays(CGContext& context, const MKMapRect& visible) {
  std::vector<OverlayEntry> entries;
  for (auto& e : overlays_)
    if (e.view) entries.push_back(e);
  if (entries.empty()) return;
  const CGSize size = bounds().size;
  const double zoomScale = size.width / visible.size.width;
  // MapKit asks an overlay view only for the tiles its overlay's bounding rectangle covers, so
  // nothing it draws lands far outside that rectangle: each view is clipped to it.
  std::vector<CGRect> clips;
  for (auto& e : entries) {
    auto& own = e.view->overlay_;
    const MKMapRect bounds = (own ? own : e.overlay)->boundingMapRect();
    e.view->origin_ = bounds.origin;
    // In view points, cut to the view so cairo's fixed-point coordinates never overflow (a
    // rectangle that is no number clips everything away).
    auto cut = [](double v, double limit) {
      return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, limit);
    };
    const double left = cut((bounds.origin.x - visible.origin.x) * zoomScale, size.width);
    const double top = cut((bounds.origin.y - visible.origin.y) * zoomScale, size.height);
    const double right = cut((MKMapRectGetMaxX(bounds) - visible.origin.x) * zoomScale, size.width);
    const double bottom =
        cut((MKMapRectGetMaxY(bounds) - visible.origin.y) * zoomScale, size.height);
    clips.push_back({{left, top}, {right - left, bottom - top}});
  }
  std::atomic<bool> done{false};
  auto& loop = fdn::MainLoop::Main();
  std::thread drawer([&] {
    for (size_t i = 0; i < entries.size(); ++i) {
      auto& e = entries[i];
      const size_t outer = context.SavedStates();
      context.SaveState();
      try {
        context.ClipToRect(clips[i]);
        context.TranslateCTM((e.view->origin_.x - visible.origin.x) * zoomScale,
                             (e.view->origin_.y - visible.origin.y) * zoomScale);
        context.ScaleCTM(zoomScale, zoomScale);
        e.view->drawMapRect(visible, zoomScale, &context);
      } catch (const std::exception& error) {
        // One overlay that cannot draw must not take the map with it.
        std::cerr << e.view->className() << " could not draw: " << error.what() << '\n';
      }
      context.RestoreStateTo(outer);
    }
    done = true;
    loop.Post([] {});  // wakes the main loop, which may be waiting for posted work
  });
  loop.RunPostedWorkUntil([&] { return done.load(); });
  drawer.join();
}

// Touches.

bool MKMapView::touchEnded(CGPoint point) {
  // The view the touch went to, not one found again: hit testing only finds.
  auto* window = this->window();
  auto hit = window ? window->touchView() : nullptr;
  std::shared_ptr<MKAnnotationView> hitView;
  for (auto v = hit; v && v.get() != this; v = v->superview())
    if (v->superview() == container_) hitView = std::dynamic_pointer_cast<MKAnnotationView>(v);
  const bool onAnnotationView = hitView != nullptr;
  bool onMap = hit.get() == this;
  // A touch that a subview of the app's (a panel over the map) did not take is not the map's.
  if (!onAnnotationView && !onMap) return false;
  // The annotation view the touch went to (also through a subview of its own that reaches
  // beyond its frame, such as a callout) is the one tapped.
  if (hitView && !hitView->isHidden()) {
    selectAnnotation(hitView->annotation(), true);
    return true;
  }
  if (container_) {
    auto views = container_->subviews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
      auto view = std::dynamic_pointer_cast<MKAnnotationView>(*it);
      if (!view || view->isHidden() || !view->isUserInteractionEnabled() ||
          !view->frame().Contains(point))
        continue;
      selectAnnotation(view->annotation(), true);
      return true;
    }
  }
  if (!onAnnotationView && selected_) deselectAnnotation(selected_, true);
  return true;
}

std::vector<std::string> MKMapView::dumpLines() const {
  std::vector<std::string> lines;
  lines.push_back("region " + DescribeRegion(region_));
  for (auto& e : annotations_) {
    // Appends, not "literal" + string: GCC 12 at -O3 reports a false -Wrestrict on the latter.
    std::string line = "annotation ";
    line += ui::ClassNameOf(typeid(*e.annotation));
    if (auto title = e.annotation->title()) {
      line += ' ';
      line += ui::detail::Quoted(*title);
    }
    CLLocationCoordinate2D c = e.annotation->coordinate();
    line += ' ';
    line += Number(c.latitude);
    line += ' ';
    line += Number(c.longitude);
    if (!e.view) line += " no-view";
    if (e.annotation == selected_) line += " selected";
    lines.push_back(std::move(line));
    // Where the selected view's callout shows, in the map's points (whole ones): whether it is
    // in view.
    if (e.annotation == selected_ && e.view && !e.view->isHidden() &&
        e.view->selectedContentRect() != e.view->bounds()) {
      const CGRect c = e.view->selectedContentRect();
      const CGPoint at = e.view->frame().origin;
      lines.push_back("callout (" + Number(std::round(at.x + c.X())) + ", " +
                      Number(std::round(at.y + c.Y())) + ", " + Number(std::round(c.Width())) +
                      ", " + Number(std::round(c.Height())) + ")");
    }
  }
  for (auto& e : overlays_) {
    CLLocationCoordinate2D c = e.overlay->coordinate();
    std::string line = "overlay " + ui::ClassNameOf(typeid(*e.overlay)) + " " + Number(c.latitude) +
                       " " + Number(c.longitude);
    if (!e.view) line += " no-view";
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace map {

void RegisterMapClasses() {
  ui::RegisterView<MKMapView>("MKMapView");
  RegisterScriptCommands();
}

}  // namespace map
