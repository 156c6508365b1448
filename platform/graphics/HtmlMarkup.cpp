#include "graphics/HtmlMarkup.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace gfx {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsVoid(std::string_view name) {
  return OneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                      "param", "source", "track", "wbr", "basefont", "bgsound", "frame", "keygen"});
}

// Their content is text up to their own end tag, whatever it holds.
bool IsRawText(std::string_view name) {
  return OneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                      "noframes", "noscript"});
}

// The parser closes an open one of these when a sibling opens, so they do not pile up.
bool ClosesImplicitly(std::string_view name) {
  return OneOf(name, {"p", "option", "optgroup", "colgroup", "caption", "rb", "rt", "rp"});
}

// List items and table parts do pile up through the lists and tables in them (ul li ul li ...),
// so they count as nesting: one opening closes the open one of its own list or table (and what
// is open inside it), as the parser does.
bool ClosesItsSibling(std::string_view name) {
  return OneOf(name, {"li", "dt", "dd", "td", "th", "tr", "thead", "tbody", "tfoot"});
}

// Pops the innermost open element named in `names`, and all inside it, unless one of
// `boundaries` comes first.
void CloseOpen(std::vector<std::string>& open, std::initializer_list<std::string_view> names,
               std::initializer_list<std::string_view> boundaries) {
  for (auto at = open.rbegin(); at != open.rend(); ++at) {
    if (OneOf(*at, names)) {
      open.erase(std::prev(at.base()), open.end());
      return;
    }
    if (OneOf(*at, boundaries)) return;
  }
}

void CloseOpenSibling(std::vector<std::string>& open, std::string_view name) {
  if (OneOf(name, {"li", "dt", "dd"})) {
    CloseOpen(open, {"li", "dt", "dd"}, {"ul", "ol", "menu", "dir", "dl", "table"});
    return;
  }
  CloseOpen(open, {"td", "th"}, {"table"});
  if (OneOf(name, {"td", "th"})) return;
  CloseOpen(open, {"tr"}, {"table"});
  if (name == "tr") return;
  CloseOpen(open, {"thead", "tbody", "tfoot"}, {"table"});
}

// The parser keeps these open across blocks and cells and opens them again where text goes on.
bool IsFormatting(std::string_view name) {
  return OneOf(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike",
                      "strong", "tt", "u"});
}

// A table's own parts: inside a table too deep to keep, they go with it.
bool IsTablePart(std::string_view name) {
  return OneOf(
      name, {"table", "caption", "colgroup", "col", "thead", "tbody", "tfoot", "tr", "td", "th"});
}

// The formatting elements the parser keeps to open again where text goes on, as it keeps them:
// a table cell starts a scope of its own, and its end forgets what opened inside it. Stray end
// tags forget nothing, so they cannot make room for more.
class ActiveFormatting {
 public:
  size_t Size() const { return count_; }
  void Open(const std::string& name) {
    entries_.push_back({name, 0});
    ++count_;
  }
  // An end tag forgets the latest of its name in the innermost cell.
  void Close(const std::string& name) {
    for (auto at = entries_.rbegin(); at != entries_.rend() && !at->name.empty(); ++at) {
      if (at->name == name) {
        entries_.erase(std::prev(at.base()));
        --count_;
        return;
      }
    }
  }
  // A cell opens in the table `table` levels deep.
  void BeginCell(size_t table) { entries_.push_back({"", table}); }
  // The cells of the table `table` levels deep, and of any deeper, end.
  void EndCellsFrom(size_t table) {
    for (;;) {
      auto marker = std::find_if(entries_.rbegin(), entries_.rend(),
                                 [](const Entry& e) { return e.name.empty(); });
      if (marker == entries_.rend() || marker->table < table) return;
      count_ -= static_cast<size_t>(marker - entries_.rbegin());
      entries_.erase(std::prev(marker.base()), entries_.end());
    }
  }

 private:
  struct Entry {
    std::string name;  // empty: a cell's start
    size_t table;      // for a cell's start: how deep its table is
  };
  std::vector<Entry> entries_;
  size_t count_ = 0;  // the entries that are no cell's start
};

bool IsCell(std::string_view name) {
  return OneOf(name, {"td", "th", "caption"});
}

// Their start or end closes the open cell of their table.
bool EndsACell(std::string_view name) {
  return OneOf(name, {"td", "th", "caption", "tr", "thead", "tbody", "tfoot"});
}

// Index of the first case-insensitive occurrence of `needle` (lower case) at or after `from`.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from) {
  if (needle.empty() || text.size() < needle.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (Lower(text[i]) != needle[0]) continue;
    size_t k = 1;
    while (k < needle.size() && Lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// The index just past the '>' closing a tag that starts at `start`, skipping quoted values;
// the end of the text when the tag is never closed.
size_t TagEnd(std::string_view text, size_t start) {
  char quote = 0;
  for (size_t i = start + 1; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      // Only a quote that opens an attribute value quotes; one inside a name does not.
      if (i > 0 && text[i - 1] == '=') quote = c;
      if (i > 1 && text[i - 1] == ' ' && text[i - 2] == '=') quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return text.size();
}

// The UTF-8 prefix of at most `limit` bytes that does not split a character.
size_t CharacterBoundary(std::string_view text, size_t limit) {
  if (limit >= text.size()) return text.size();
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

BoundedMarkup BoundMarkup(std::string_view page, const MarkupLimits& limits) {
  BoundedMarkup out;
  const size_t end = CharacterBoundary(page, limits.maxBytes);
  out.cut = end < page.size();
  page = page.substr(0, end);
  const std::string_view html = page;
  out.html.reserve(html.size());

  std::vector<std::string> open;          // counted open elements, innermost last
  std::map<std::string, size_t> dropped;  // start tags dropped, by name, awaiting their end
  size_t elements = 0;
  size_t tables = 0;            // tables kept and open
  size_t flatTables = 0;        // tables dropped and open: their parts go too
  ActiveFormatting formatting;  // formatting elements kept and not yet ended
  // A dropped tag that kept words apart leaves one space; a run of them leaves no more, as the
  // layout would make every one a box of its own.
  auto separate = [&out] {
    if (!out.html.empty() && !IsSpace(out.html.back())) out.html += ' ';
  };
  size_t i = 0;
  while (i < html.size()) {
    size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) lt = html.size();
    out.html.append(html.substr(i, lt - i));
    i = lt;
    if (i >= html.size()) break;

    if (html.compare(i, 4, "<!--") == 0) {
      size_t close = html.find("-->", i + 4);
      size_t stop = close == std::string_view::npos ? html.size() : close + 3;
      out.html.append(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    const bool endTag = i + 1 < html.size() && html[i + 1] == '/';
    const size_t nameAt = i + (endTag ? 2 : 1);
    if (nameAt >= html.size() || (!IsLetter(html[nameAt]) && !endTag)) {
      if (nameAt < html.size() && (html[nameAt] == '!' || html[nameAt] == '?')) {
        size_t stop = TagEnd(html, i);
        out.html.append(html.substr(i, stop - i));
        i = stop;
        continue;
      }
      out.html += '<';  // a lone '<' is text
      ++i;
      continue;
    }
    size_t nameEnd = nameAt;
    while (nameEnd < html.size() && !IsSpace(html[nameEnd]) && html[nameEnd] != '/' &&
           html[nameEnd] != '>')
      ++nameEnd;
    std::string name;
    for (size_t k = nameAt; k < nameEnd; ++k) name += Lower(html[k]);
    const size_t tagEnd = TagEnd(html, i);
    const std::string_view tag = html.substr(i, tagEnd - i);

    if (endTag) {
      if (flatTables > 0 && IsTablePart(name)) {
        if (name == "table") --flatTables;
        separate();  // the cells' words stay apart
      } else if (auto d = dropped.find(name); d != dropped.end() && d->second > 0) {
        // Dropped start tags were the innermost when they came, so their ends come first.
        --d->second;
      } else {
        auto match = std::find(open.rbegin(), open.rend(), name);
        if (match != open.rend()) {
          tables -= static_cast<size_t>(std::count(match.base() - 1, open.end(), "table"));
          open.erase(std::prev(match.base()), open.end());
          formatting.EndCellsFrom(tables + 1);
        }
        if (EndsACell(name) && tables > 0) formatting.EndCellsFrom(tables);
        if (IsFormatting(name)) formatting.Close(name);
        out.html.append(tag);
      }
      i = tagEnd;
      continue;
    }

    const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    if (flatTables > 0 && IsTablePart(name)) {
      if (name == "table") ++flatTables;
      separate();
      i = tagEnd;
      continue;
    }
    if (name == "table" && tables >= limits.maxTableDepth) {
      ++flatTables;
      out.flattened = true;
      separate();
      i = tagEnd;
      continue;
    }
    if (ClosesItsSibling(name)) CloseOpenSibling(open, name);
    const bool nests = ClosesItsSibling(name) || (!IsRawText(name) && !IsVoid(name) &&
                                                  !selfClosing && !ClosesImplicitly(name));
    const bool tooDeep = nests && open.size() >= limits.maxDepth;
    const bool tooManyOpen = IsFormatting(name) && formatting.Size() >= limits.maxOpenFormatting;
    if (tooDeep || tooManyOpen) {
      ++dropped[name];
      out.flattened = true;
      // A block or cell kept its words apart from the ones before; inline tags never did.
      if (!IsFormatting(name) && name != "span") separate();
      i = tagEnd;
      continue;
    }
    // Only the elements kept cost the layout anything.
    if (++elements > limits.maxElements) {
      out.cut = true;
      break;
    }
    if (IsRawText(name)) {
      size_t close = FindNoCase(html, "</" + name, tagEnd);
      size_t stop = close == std::string_view::npos ? html.size() : TagEnd(html, close);
      out.html.append(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (nests) open.push_back(name);
    if (name == "table") ++tables;
    if (EndsACell(name) && tables > 0) formatting.EndCellsFrom(tables);
    if (IsCell(name) && tables > 0) formatting.BeginCell(tables);
    if (IsFormatting(name) && !selfClosing) formatting.Open(name);
    out.html.append(tag);
    i = tagEnd;
  }
  return out;
}

}  // namespace gfx
