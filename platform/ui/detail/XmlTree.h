#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui::detail {

// A parsed XML element with its line, for files whose faults must be reported by place.
struct XmlElement {
  std::string name;
  int line = 0;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;
  std::string text;

  std::optional<std::string> attribute(const std::string& key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return v;
    return std::nullopt;
  }
};

// Reads and parses a file. Throws UIStoryboardException "<file>: <what>" when the file is
// missing or unreadable and "<file>, line N: not well-formed XML (...)" when it does not parse.
XmlElement ParseXmlFile(const std::string& path);

}  // namespace ui::detail
