// The plain text of an HTML document, as the web view shows it.
#include "ui/detail/HtmlText.h"

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace ui::detail {
namespace {

// The farthest an entity's ';' lies from its '&'.
constexpr size_t kMaxEntityReach = 10;

std::string DecodeEntity(const std::string& name) {
  static const std::pair<const char*, const char*> named[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  for (auto [n, v] : named)
    if (name == n) return v;
  if (name.size() > 1 && name[0] == '#') {
    long code = name[1] == 'x' || name[1] == 'X' ? std::strtol(name.c_str() + 2, nullptr, 16)
                                                 : std::strtol(name.c_str() + 1, nullptr, 10);
    if (code <= 0 || code > 0x10FFFF) return {};
    std::string out;
    auto cp = static_cast<unsigned long>(code);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
  }
  return "&" + name + ";";
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string TextOfHtml(const std::string& html) {
  std::string raw;
  const std::string lowered = Lower(html);  // for finding the closing tags of skipped elements
  size_t i = 0;
  while (i < html.size()) {
    char c = html[i];
    if (c == '<') {
      if (html.compare(i, 4, "<!--") == 0) {
        auto end = html.find("-->", i + 4);
        i = end == std::string::npos ? html.size() : end + 3;
        continue;
      }
      auto end = html.find('>', i);
      if (end == std::string::npos) break;
      std::string tag = Lower(html.substr(i + 1, end - i - 1));
      if (tag.empty()) {
        i = end + 1;
        continue;
      }
      std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/", tag[0] == '/' ? 1 : 0));
      i = end + 1;
      for (const char* skipped : {"script", "style", "head", "title"}) {
        if (name == skipped) {
          auto close = lowered.find(std::string("</") + skipped, i);
          i = close == std::string::npos ? html.size() : html.find('>', close) + 1;
          if (i == 0) i = html.size();
          break;
        }
      }
      static const char* breaking[] = {"br",  "p",   "/p",  "div", "/div", "tr",  "/tr",    "li",
                                       "/h1", "/h2", "/h3", "/h4", "/h5",  "/h6", "/table", "hr"};
      for (const char* b : breaking)
        if (name == b) raw += '\n';
      // Table cells read as words on their row, as a browser lays them out side by side.
      if (name == "td" || name == "th") raw += ' ';
      continue;
    }
    if (c == '&') {
      // Only a name of a few letters makes an entity: the ';' is looked for that far and no
      // further, so a page of '&' reads in linear time.
      auto end = std::string_view(html).substr(i, kMaxEntityReach + 1).find(';');
      if (end != std::string_view::npos) {
        end += i;
        raw += DecodeEntity(html.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
    }
    raw += c;
    ++i;
  }
  // Collapse white space within lines; drop empty lines.
  std::string out, line;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) {
      if (!out.empty()) out += '\n';
      out += line;
    }
    line.clear();
  };
  for (char c : raw) {
    if (c == '\n') {
      flush();
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  flush();
  return out;
}

}  // namespace ui::detail
