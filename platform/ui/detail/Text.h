#pragma once

#include <string>

namespace ui::detail {

// A text as a dump prints it: in double quotes, with quotes, backslashes and line breaks escaped.
std::string Quoted(const std::string& text);
// The first `count` characters (code points) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count);
size_t CharacterCount(const std::string& text);

}  // namespace ui::detail
