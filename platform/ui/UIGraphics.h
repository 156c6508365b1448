#pragma once

class CGContext;

// The current drawing context: set while a view draws (drawRect:), null otherwise. Main thread.
CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext* context);
void UIGraphicsPopContext();
