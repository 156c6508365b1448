#pragma once

#include <memory>
#include <vector>

class UIView;
class UIViewController;

// Appearance calls for controllers whose views enter or leave a visible window. Begin* sends the
// will-calls to every controller in the subtree (pre-order) whose state changes, and returns
// them; EndTransitions then sends the did-calls in the same order.
namespace ui::detail {

using ControllerList = std::vector<std::shared_ptr<UIViewController>>;
ControllerList BeginAppearance(UIView& subtree, bool animated);
ControllerList BeginDisappearance(UIView& subtree, bool animated);
void EndTransitions(const ControllerList& controllers);
bool IsInVisibleWindow(const UIView& view);

}  // namespace ui::detail
