#pragma once

#include <string>

namespace ui::detail {

// The plain text of an HTML document: tags dropped (script, style, head and title with their
// content), entities decoded, white space collapsed, block ends as line breaks, empty lines gone.
std::string TextOfHtml(const std::string& html);

}  // namespace ui::detail
