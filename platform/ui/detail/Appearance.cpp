// Appearance calls for the controllers of a subtree entering or leaving a visible window.
#include "ui/detail/Appearance.h"

#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace ui::detail {

bool IsInVisibleWindow(const UIView& view) {
  auto* window = view.window();
  // A view outside a window has a null window and counts as not visible.
  return window && window->isVisible();
}

namespace {

void Collect(UIView& view, bool appearing, ControllerList& out) {
  if (auto controller = view.viewController()) {
    auto state = controller->appearance();
    bool shown = state == UIViewController::Appearance::Appeared ||
                 state == UIViewController::Appearance::Appearing;
    // A controller still Appearing counts as shown: it is skipped when appearing again but picked
    // up when leaving.
    if (appearing != shown) out.push_back(controller);
  }
  for (auto& sub : std::vector(view.subviews())) Collect(*sub, appearing, out);
}

ControllerList Begin(UIView& subtree, bool appearing, bool animated) {
  // The list is complete before the first will-call, so views a controller adds or removes in that
  // call do not disturb the walk. Only controllers that accepted the transition are returned, and
  // just those get the did-call.
  ControllerList found, started;
  Collect(subtree, appearing, found);
  for (auto& controller : found)
    if (controller->beginAppearanceTransition(appearing, animated)) started.push_back(controller);
  return started;
}

}  // namespace

ControllerList BeginAppearance(UIView& subtree, bool animated) {
  return Begin(subtree, true, animated);
}
ControllerList BeginDisappearance(UIView& subtree, bool animated) {
  return Begin(subtree, false, animated);
}

void EndTransitions(const ControllerList& controllers) {
  for (const auto& controller : controllers) controller->endAppearanceTransition();
}

}  // namespace ui::detail
