// Windows: root controller, touches, rendering, snapshots and the tree dump.
#include "ui/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

#include "foundation/MainLoop.h"
#include "graphics/CGContext.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIControl.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/detail/Appearance.h"
#include "ui/detail/Text.h"

UIWindow::UIWindow() : UIView(UIScreen::mainScreen().bounds()) {}
UIWindow::UIWindow(const CGRect& frame) : UIView(frame) {}
UIWindow::~UIWindow() = default;

// Setting the same controller again changes nothing, and null leaves the window without a root
// once the old view is detached.
void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
  ui::AssertMainThread();
  if (root_ == controller) return;
  // isViewLoaded is asked first because view() loads the view on demand: an old root that was
  // never shown would otherwise load its view only to have it removed.
  if (root_ && root_->isViewLoaded()) root_->view()->removeFromSuperview();
  root_ = std::move(controller);
  if (!root_) return;
  auto view = root_->view();
  view->setFrame(bounds());
  addSubview(view);
}

void UIWindow::makeKeyAndVisible() {
  ui::AssertMainThread();
  // shared_from_this needs the window to be owned by a shared_ptr already; a window on the stack
  // cannot be made key.
  auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
  UIApplication::sharedApplication().windowBecameKey(self);
  // Each call makes the window key again, but the appearance calls go out only the first time.
  // visible_ is set before them, so IsInVisibleWindow already answers true inside a controller's
  // will-call.
  if (visible_) return;
  visible_ = true;
  ui::detail::EndTransitions(ui::detail::BeginAppearance(*this, false));
}

bool UIWindow::isKeyWindow() const {
  return UIApplication::sharedApplication().keyWindow().get() == this;
}

namespace {
// Lists a view before its subviews, which is the drawing order. A hidden or nearly transparent
// view drops its whole subtree. A view that is internal or off the screen is only left out itself:
// its subviews are still visited, since they may reach into the window.
void CollectShown(const std::shared_ptr<UIView>& view, const CGRect& screen,
                  std::vector<std::shared_ptr<UIView>>& out) {
  if (view->isHidden() || view->alpha() <= 0.01) return;
  // Comes before the frame is measured and the subviews are copied, since preparing a view may lay
  // it out.
  view->prepareForDisplay();
  CGRect r = view->convertRectToView(view->bounds(), nullptr);
  if (!view->isInternal() && r.Intersects(screen)) out.push_back(view);
  for (auto& sub : std::vector(view->subviews())) CollectShown(sub, screen, out);
}
}  // namespace

std::vector<std::shared_ptr<UIView>> UIWindow::shownViews() {
  std::vector<std::shared_ptr<UIView>> out;
  CollectShown(shared_from_this(), bounds(), out);
  return out;
}

std::shared_ptr<UIView> UIWindow::sendTouch(CGPoint point) {
  auto hit = pressAt(point);
  releaseAt(point);
  return hit;
}

namespace {
// Alerts count only for the key window; in another window touches reach the views as if no alert
// were up. The last alert in the list is the top one.
std::shared_ptr<UIAlertView> TopAlert(const UIWindow& window) {
  auto& alerts = UIApplication::sharedApplication().visibleAlerts();
  if (!window.isKeyWindow() || alerts.empty()) return nullptr;
  return alerts.back();
}
}  // namespace

std::shared_ptr<UIView> UIWindow::pressAt(CGPoint point) {
  ui::AssertMainThread();
  auto self = shared_from_this();
  touch_ = {};
  touch_.active = true;
  touch_.pressPoint = point;
  if (auto alert = TopAlert(*this)) {
    // Places the alert's buttons for the window's present size before the point is tested against
    // them. releaseAt does the same, so a resize between press and release is accounted for.
    alert->layoutForWindow(bounds().size);
    touch_.alert = alert;
    touch_.alertButton = alert->buttonIndexAtPoint(point);
    return nullptr;
  }
  UIEvent event;
  auto hit = hitTest(point, &event);
  touch_.view = hit;
  return hit;
}

void UIWindow::moveTouchTo(CGPoint point) {
  if (!touch_.active) return;
  const double dx = point.x - touch_.pressPoint.x, dy = point.y - touch_.pressPoint.y;
  // The distance is measured from the press point, not from the last move, so a slow drift adds
  // up. Moving by (2, 3) is about 3.6 points and stays a tap; (0, 4) is exactly the slop and
  // cancels it.
  if (std::hypot(dx, dy) >= TouchSlop) cancelTouch();
}

void UIWindow::cancelTouch() {
  touch_ = {};
}

bool UIWindow::releaseAt(CGPoint point) {
  ui::AssertMainThread();
  auto self = shared_from_this();
  // The release point counts as a last move: a release far from the press cancels the touch even
  // if no move was reported between them.
  moveTouchTo(point);
  // Takes the touch out of the window before any handler runs, so an alert button's action finds
  // no touch under way and may start a new one.
  Touch touch = std::exchange(touch_, {});
  if (!touch.active) return false;
  auto top = TopAlert(*this);
  if (auto pressed = touch.alert.lock()) {
    // Only the button pressed, still under the finger, on the alert still on top.
    if (pressed != top || !touch.alertButton) return false;
    top->layoutForWindow(bounds().size);
    if (top->buttonIndexAtPoint(point) != touch.alertButton) return false;
    top->clickButtonAtIndex(*touch.alertButton);
    return true;
  }
  // An alert that came up while the finger was down takes the screen; the touch is off.
  if (top) return false;
  auto view = touch.view.lock();
  // The touch holds its view weakly. A view destroyed, taken out of the window or moved to another
  // one since the press gets nothing.
  if (!view || view->window() != this) return false;
  UIEvent event;
  if (!view->pointInside(view->convertPointFromView(point, nullptr), &event)) return false;
  // The view keeps the touch while it is delivered (a map asks which of its views it went to).
  touch_.view = view;
  // Offers the release to the view, then to each superview, with the point converted to that
  // view's own coordinates. The result is true even if none of them takes it.
  for (auto v = view; v; v = v->superview()) {
    if (v->touchEnded(v->convertPointFromView(point, nullptr))) break;
  }
  touch_ = {};
  return true;
}

std::unique_ptr<gfx::Bitmap> UIWindow::renderBitmap(int scale) {
  return renderBitmapAt(nullptr, scale);
}

std::unique_ptr<gfx::Bitmap> UIWindow::renderPresentationBitmap() {
  return renderPresentationBitmap(fdn::MainLoop::Main().Now());
}

std::unique_ptr<gfx::Bitmap> UIWindow::renderPresentationBitmap(double now, int scale) {
  return renderBitmapAt(&now, scale);
}

std::unique_ptr<gfx::Bitmap> UIWindow::renderPresentationBitmap(double now, int scale,
                                                                const CGRect& part) {
  return renderBitmapAt(&now, scale, &part);
}

// A null `now` draws the model, otherwise the animations as they stand at that time; a null `part`
// means the whole window.
std::unique_ptr<gfx::Bitmap> UIWindow::renderBitmapAt(const double* now, int scale,
                                                      const CGRect* part) {
  ui::AssertMainThread();
  auto self = shared_from_this();
  CGSize size = bounds().size;
  scale = std::max(1, scale);
  const CGRect area = part ? *part : CGRect{{0, 0}, size};
  // Points are rounded up before scaling: a width of 100.5 at scale 2 gives 101 * 2 = 202 pixels.
  // An empty area still gets a bitmap of one pixel.
  auto bitmap = std::make_unique<gfx::Bitmap>(
      std::max(1, static_cast<int>(std::ceil(area.Width())) * scale),
      std::max(1, static_cast<int>(std::ceil(area.Height())) * scale));
  bitmap->Fill({1, 1, 1, 1});
  // Drawn at the pixels' scale, not scaled up afterwards: text and pages stay sharp.
  bitmap->Context().ScaleCTM(scale, scale);
  // Moves the part's corner to the bitmap's origin: with a part at (10, 20), window point (10, 20)
  // lands on pixel (0, 0). The clip is set after the move, so it is given in window coordinates
  // like the drawing.
  if (part) {
    bitmap->Context().TranslateCTM(-area.X(), -area.Y());
    bitmap->Context().ClipToRect(area);
  }
  auto draw = [now, &bitmap](UIView& view) {
    if (now) {
      view.renderPresentation(bitmap->Context(), *now);
    } else {
      view.render(bitmap->Context());
    }
  };
  draw(*this);
  // Alerts are drawn after the tree and in list order, so the last one, which takes the touches,
  // is also drawn on top.
  if (isKeyWindow()) {
    for (auto& alert : UIApplication::sharedApplication().visibleAlerts()) {
      alert->layoutForWindow(size);
      draw(*alert);
    }
  }
  return bitmap;
}

void UIWindow::snapshot(const std::string& path) {
  renderBitmap()->WritePng(path);
}

namespace {

// At most 6 significant digits, never in exponent form; -0 prints as 0.
std::string Number(double v) {
  if (std::abs(v) < 1e-9) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  std::string s = buf;
  // "%.6g" turns to exponent form for large and very small values, which are printed again in
  // plain digits. 1234567 has magnitude 6, so it is rounded to a multiple of 10 and gives
  // "1234570"; 0.00001234 has magnitude -5, so it gets 10 decimals and gives "0.00001234" once
  // trimmed.
  if (s.find('e') != std::string::npos) {
    int magnitude = static_cast<int>(std::floor(std::log10(std::abs(v))));
    int decimals = std::max(0, 5 - magnitude);
    double scale = std::pow(10.0, magnitude - 5);
    double rounded = decimals > 0 ? v : std::round(v / scale) * scale;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    s = buf;
    // Zeros are trimmed only after a decimal point; without this test "1234570" would lose its
    // last digit.
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
  }
  if (s == "-0") s = "0";
  return s;
}

void DumpView(UIView& view, int depth, std::ostringstream& out,
              std::vector<std::shared_ptr<UINavigationController>>& navigations) {
  view.prepareForDisplay();
  if (auto nav = std::dynamic_pointer_cast<UINavigationController>(view.viewController()))
    navigations.push_back(nav);
  CGRect f = view.frame();
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << view.className();
  if (!view.outletName().empty()) out << " #" << view.outletName();
  out << " (" << Number(f.X()) << ", " << Number(f.Y()) << ", " << Number(f.Width()) << ", "
      << Number(f.Height()) << ")";
  if (auto details = view.dumpDetails(); !details.empty()) out << ' ' << details;
  if (view.isHidden()) out << " hidden";
  if (auto* control = dynamic_cast<UIControl*>(&view); control && !control->isEnabled())
    out << " disabled";
  out << '\n';
  // A hidden view keeps its own line, but its extra lines and subviews are left out, and with them
  // the navigation controllers further down.
  if (view.isHidden()) return;
  for (auto& line : view.dumpLines())
    out << std::string(static_cast<size_t>(depth + 1) * 2, ' ') << line << '\n';
  for (auto& sub : std::vector(view.subviews()))
    if (!sub->isInternal()) DumpView(*sub, depth + 1, out, navigations);
}

}  // namespace

std::string UIWindow::dumpTree() {
  ui::AssertMainThread();
  auto self = shared_from_this();
  std::ostringstream out;
  std::vector<std::shared_ptr<UINavigationController>> navigations;
  DumpView(*this, 0, out, navigations);
  for (auto& nav : navigations) {
    out << "navigation:";
    // Gives a line such as "navigation: A > B", with the bottom of the stack first.
    const char* separator = " ";
    for (auto& c : nav->viewControllers()) {
      out << separator << c->className();
      separator = " > ";
    }
    out << '\n';
  }
  if (isKeyWindow())
    for (auto& alert : UIApplication::sharedApplication().visibleAlerts())
      out << alert->describe() << '\n';
  return out.str();
}
