// The current drawing context: a stack, drawing code reads the top.
#include "ui/UIGraphics.h"

#include <vector>

namespace {

std::vector<CGContext*>& ContextStack() {
  static std::vector<CGContext*> stack;
  return stack;
}

}  // namespace

CGContext* UIGraphicsGetCurrentContext() {
  auto& stack = ContextStack();
  return stack.empty() ? nullptr : stack.back();
}

void UIGraphicsPushContext(CGContext* context) {
  ContextStack().push_back(context);
}

void UIGraphicsPopContext() {
  auto& stack = ContextStack();
  if (!stack.empty()) stack.pop_back();
}
