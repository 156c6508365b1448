#pragma once

#include "ui/UIColor.h"
#include "ui/UIKitTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CGContext;
namespace gfx {
class Picture;
}
class UIGestureRecognizer;
class UIViewController;
class UIWindow;

// One recorded animation: the model values changed at once when it was committed; this is what
// it would have shown. `end` is on the main loop's clock.
struct UIViewAnimation {
  std::string identifier;
  double duration = 0;
  UIViewAnimationCurve curve = UIViewAnimationCurve::EaseInOut;
  double repeatCount = 0;
  const void* delegate = nullptr;
  double start = 0;
  double end = 0;
};

// A rectangle in a tree of views. Owns its subviews (in back-to-front order); the superview and
// the owning controller are non-owning back references. A view lives in a std::shared_ptr (it
// hands itself to its subviews as their superview). Main thread only (asserted in debug builds).
//
// Geometry: the frame is in the superview's coordinates, the bounds in the view's own (their
// origin is the scroll offset of a scroll view); the centre is the frame's middle. A size change
// resizes the subviews by their autoresizing masks (the flexible parts of each axis share the
// change in proportion to their current lengths; evenly when those are all 0).
class UIView : public std::enable_shared_from_this<UIView> {
 public:
  UIView();
  explicit UIView(const CGRect& frame);
  virtual ~UIView();
  UIView(const UIView&) = delete;
  UIView& operator=(const UIView&) = delete;

  // Geometry.
  CGRect frame() const { return frame_; }
  void setFrame(const CGRect& frame);
  CGRect bounds() const { return {boundsOrigin_, frame_.size}; }
  void setBounds(const CGRect& bounds);
  CGPoint center() const { return frame_.Center(); }
  void setCenter(CGPoint center);

  // Hierarchy.
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  std::shared_ptr<UIView> superview() const { return superview_.lock(); }
  // Adding a view that has another superview moves it (the old superview gets willRemoveSubview:).
  // Adding one of this view's ancestors (a cycle) is refused with InvalidOperationException.
  void addSubview(const std::shared_ptr<UIView>& view);
  void insertSubview(const std::shared_ptr<UIView>& view, size_t index);
  void removeFromSuperview();
  void bringSubviewToFront(const std::shared_ptr<UIView>& view);
  void sendSubviewToBack(const std::shared_ptr<UIView>& view);
  // Puts the subviews into this back-to-front order in one step (moving many one at a time takes
  // time in the square of their number). `order` must hold each subview exactly once; otherwise
  // nothing changes and the answer is false.
  bool arrangeSubviews(std::vector<std::shared_ptr<UIView>> order);
  // Called before a subview leaves this view. App code may also call it as a notification.
  virtual void willRemoveSubview(const std::shared_ptr<UIView>& subview);
  virtual void didAddSubview(const std::shared_ptr<UIView>& subview);
  bool isDescendantOfView(const UIView* view) const;
  std::shared_ptr<UIView> viewWithTag(long tag);
  // The window at the root of the tree, if any.
  UIWindow* window() const;

  // Appearance.
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const std::optional<UIColor>& color) { backgroundColor_ = color; }
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(UIViewAutoresizing mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
  bool clearsContextBeforeDrawing() const { return clearsContextBeforeDrawing_; }
  void setClearsContextBeforeDrawing(bool on) { clearsContextBeforeDrawing_ = on; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool on) { clipsToBounds_ = on; }

  // Drawing. drawRect runs once after each setNeedsDisplay (and when the size changes); its
  // picture is kept and shown until the next. The display pass draws what asked for it at the
  // end of each main-loop turn; a render draws what is still pending first.
  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  // Draws the view's own content in its bounds' coordinates into UIGraphicsGetCurrentContext().
  virtual void drawRect(const CGRect& rect);
  // Runs drawRect now if the view asked for display.
  void displayIfNeeded();
  // The display pass over every visible view of the application's windows (main thread).
  static void displayPendingViews();

  // Layout.
  virtual void layoutSubviews() {}
  void setNeedsLayout() { layoutSubviews(); }

  // Touches. pointInside: is in the view's bounds coordinates.
  virtual bool pointInside(CGPoint point, UIEvent* event);
  virtual std::shared_ptr<UIView> hitTest(CGPoint point, UIEvent* event);
  // A null view means the window (or the root of the tree).
  CGPoint convertPointToView(CGPoint point, const UIView* view) const;
  CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
  CGRect convertRectToView(const CGRect& rect, const UIView* view) const;

  void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

  // Animations: model values change at once; the animation is recorded and ends (running its
  // completion, if any) when the main loop's clock passes start + duration.
  static void beginAnimations(const std::string& animationId, void* context);
  static void setAnimationDuration(double seconds);
  static void setAnimationCurve(UIViewAnimationCurve curve);
  static void setAnimationCurve(int curve) {
    setAnimationCurve(static_cast<UIViewAnimationCurve>(curve));
  }
  static void setAnimationRepeatCount(double count);
  static void setAnimationDelegate(const void* delegate);
  static void commitAnimations();
  static void animateWithDuration(double seconds, const std::function<void()>& animations,
                                  std::function<void(bool finished)> completion = {});
  // Records an animation the platform runs itself (a navigation transition) without touching
  // an animation block the app may have open; returns the record with its start and end.
  static UIViewAnimation recordAnimation(UIViewAnimation animation,
                                         std::function<void(bool finished)> completion = {});
  static const std::vector<UIViewAnimation>& recordedAnimations();
  static void clearRecordedAnimations();
  static int animationsRunning();
  // Forgets every record, running count and open block (the main loop's timers were dropped).
  static void resetAnimationsForTesting();

  // What an animation shows now: while one runs, the frame, bounds origin and alpha it changed
  // move from their old values to the model's along its curve, on the main loop's clock. Equal
  // to the model values when nothing animates them. A change made outside an animation shows at
  // once; a new animation of a moving value starts from where it is shown.
  CGRect presentationFrame() const;
  double presentationAlpha() const;
  // Shows this view moving to its frame from `from` over a recorded animation's timing (the
  // platform's own transitions, which open no animation block).
  void animateFrameFrom(const CGRect& from, const UIViewAnimation& animation);

  // Platform: the class name shown in dumps, the outlet name a storyboard connected it under,
  // the controller whose view this is, and the details a dump line prints after the frame.
  std::string className() const;
  const std::string& outletName() const { return outletName_; }
  void setOutletName(std::string name) { outletName_ = std::move(name); }
  std::shared_ptr<UIViewController> viewController() const { return controller_.lock(); }
  virtual std::string dumpDetails() const { return {}; }
  // Further lines a dump prints under the view's own (a map's region, annotations, overlays).
  virtual std::vector<std::string> dumpLines() const { return {}; }
  // The text a script's expect and tap look for (labels, buttons, fields); nullopt otherwise.
  virtual std::optional<std::string> displayedText() const { return std::nullopt; }
  // Parts of a compound view (a button's title label) are drawn and hit but not dumped.
  bool isInternal() const { return internal_; }
  void markInternal() { internal_ = true; }
  // Brings derived state (a table's cells) up to date before drawing, dumping or hit testing.
  virtual void prepareForDisplay() {}
  // Touch delivery: a touch ended on this view or a subview that did not take it; true = taken.
  virtual bool touchEnded(CGPoint point);
  // A pointer's gestures (the desktop's mouse): a view says which it takes, and each goes to the
  // first view at or above the one under the pointer that takes it. Points are in the window's
  // coordinates. A drag begins at the press once the pointer has moved off it and ends where
  // the button is let go. A scroll is by wheel lines, positive towards the content's end (down,
  // right). A zoom magnifies by the factor (below 1 shrinks) about a point that stays put.
  virtual bool takesDrag() const { return false; }
  virtual void beginDrag(CGPoint /*at*/) {}
  virtual void moveDrag(CGPoint /*to*/) {}
  virtual void endDrag(CGPoint /*at*/) {}
  virtual bool takesScroll() const { return false; }
  virtual void scrollBy(CGPoint /*at*/, CGPoint /*lines*/) {}
  virtual bool takesZoom() const { return false; }
  virtual void zoomAt(CGPoint /*at*/, double /*factor*/) {}
  // Whether the view draws pixels rendered for the screen's scale (a PDF's pages): a host that
  // shows a picture drawn at one pixel a point, scaled up, draws this view at its scale.
  virtual bool drawsAtScreenScale() const { return false; }
  // Renders this view and its subtree into the context (the context's origin is the view's
  // frame origin); hidden views and their subtrees are skipped.
  void render(CGContext& context);
  // The same with every view where its animations show it at `now` on the main loop's clock.
  void renderPresentation(CGContext& context, double now);

 protected:
  // A subview's displayed content changed (a button re-lays out its title).
  virtual void subviewContentDidChange(UIView& /*subview*/) {}
  void notifyContentChanged();
  // Called after the frame's size changed and the subviews were resized.
  virtual void didResize() {}

 private:
  friend class UIViewController;
  void resizeSubviews(CGSize oldSize);
  void detachFromSuperview(bool notifyOldParent);
  // `now` null: the model values; else where animations show the views at that time.
  void renderAt(CGContext& context, const double* now);
  struct Presentation;
  Presentation& presentation();
  // Records a change of an animatable value for the animation block open now, if any.
  void willChangeFrame(const CGRect& to);
  void willChangeBoundsOrigin(CGPoint to);
  void willChangeAlpha(double to);

  CGRect frame_{};
  CGPoint boundsOrigin_{};
  std::weak_ptr<UIView> superview_;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::weak_ptr<UIViewController> controller_;
  std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
  std::optional<UIColor> backgroundColor_;
  std::string outletName_;
  double alpha_ = 1;
  long tag_ = 0;
  UIViewAutoresizing autoresizingMask_ = UIViewAutoresizingNone;
  bool hidden_ = false;
  bool autoresizesSubviews_ = true;
  bool userInteractionEnabled_ = true;
  bool clearsContextBeforeDrawing_ = true;
  bool clipsToBounds_ = false;
  bool needsDisplay_ = true;
  bool internal_ = false;
  std::shared_ptr<gfx::Picture> picture_;
  // Only views that were ever animated carry one.
  std::unique_ptr<Presentation> presentation_;
};

namespace ui {
// How far along its curve an animation is at `t`, the share of its duration gone (0..1): the
// usual cubic timing curves (ease-in-out 0.42,0 0.58,1; ease-in 0.42,0 1,1; ease-out 0,0
// 0.58,1) and the straight line.
double AnimationCurveFraction(UIViewAnimationCurve curve, double t);
// Demangled, namespace-free class name of an object (for dumps and error messages).
std::string ClassNameOf(const std::type_info& type);
void AssertMainThread();
}  // namespace ui
