#include "graphics/HtmlMarkup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "graphics/HtmlStyles.h"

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

// Their start or end closes the open row of their table; the next cell starts a row.
bool EndsARow(std::string_view name) {
  return OneOf(name, {"tr", "thead", "tbody", "tfoot", "caption"});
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

// An attribute of a tag as the tokenizer reads it: its name in lower case and where its value
// lies in the markup (empty when it has none).
struct Attribute {
  std::string name;
  size_t valueAt = 0;
  size_t valueEnd = 0;
};

// Reads the tag that starts at `start` the way an HTML tokenizer does (a quote opens a value only
// where a value starts, after '=' and any space), so that the attributes found here are the ones
// the parser finds. Returns the index just past its closing '>', or the end of the text when it
// is never closed.
size_t ScanTag(std::string_view text, size_t start, std::vector<Attribute>* attributes = nullptr) {
  const size_t n = text.size();
  size_t i = start + 1;
  if (i < n && text[i] == '/') ++i;
  while (i < n && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
  for (;;) {
    while (i < n && (IsSpace(text[i]) || text[i] == '/')) ++i;
    if (i >= n) return n;
    if (text[i] == '>') return i + 1;
    Attribute attribute;
    const size_t nameAt = i++;  // a name may start with '='
    while (i < n && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=') ++i;
    for (size_t k = nameAt; k < i; ++k) attribute.name += Lower(text[k]);
    size_t after = i;
    while (after < n && IsSpace(text[after])) ++after;
    if (after < n && text[after] == '=') {
      i = after + 1;
      while (i < n && IsSpace(text[i])) ++i;
      if (i < n && (text[i] == '"' || text[i] == '\'')) {
        const size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos) return n;
        attribute.valueAt = i + 1;
        attribute.valueEnd = close;
        i = close + 1;
      } else {
        attribute.valueAt = i;
        while (i < n && !IsSpace(text[i]) && text[i] != '>') ++i;
        attribute.valueEnd = i;
      }
    }
    if (attributes) attributes->push_back(std::move(attribute));
  }
}

// A cell's spans as HTML bounds them: past these a browser takes the bound.
constexpr long kMaxColspan = 1000;
constexpr long kMaxRowspan = 65534;

// The span a colspan or rowspan value gives, read as the layout engine reads it (a number after
// any space, what follows ignored, no number or none above 0 taken as 1), and the value to write
// instead when the engine would read it past `max`. A character reference could spell any
// number, so a value with one is taken as 1.
struct CellSpan {
  long span = 1;
  std::optional<std::string> rewritten;
};

CellSpan ReadSpan(std::string_view value, long max) {
  if (value.find('&') != std::string_view::npos) return {1, "1"};
  size_t k = 0;
  while (k < value.size() && IsSpace(value[k])) ++k;
  if (k < value.size() && (value[k] == '+' || value[k] == '-')) {
    if (value[k] == '-') return {};
    ++k;
  }
  long span = 0;
  for (; k < value.size() && value[k] >= '0' && value[k] <= '9'; ++k)
    span = std::min(span * 10 + (value[k] - '0'), max + 1);
  if (span > max) return {max, std::to_string(max)};
  return {std::max(span, 1L), std::nullopt};
}

// The slots a table's grid takes: the layout engine keeps one for every row and column, each
// row as wide as the widest (a cell spanning rows takes a column in the rows below it).
class TableGrid {
 public:
  size_t Slots() const { return rows_ * (widest_ + spanningRows_); }
  void BeginRow() {
    ++rows_;
    rowWidth_ = 0;
    inRow_ = true;
  }
  void EndRow() { inRow_ = false; }
  void AddCell(long colspan, long rowspan) {
    if (!inRow_) BeginRow();
    rowWidth_ += static_cast<size_t>(colspan);
    widest_ = std::max(widest_, rowWidth_);
    if (rowspan > 1) ++spanningRows_;
  }

 private:
  size_t rows_ = 0;
  size_t widest_ = 0;
  size_t rowWidth_ = 0;
  size_t spanningRows_ = 0;
  bool inRow_ = false;
};

// A start tag with its spans within `maxColspan` and `maxRowspan` (unchanged when they are), and
// its spans as the layout will take them.
std::string BoundSpans(std::string_view tag, const std::vector<Attribute>& attributes,
                       long maxColspan, long maxRowspan, long& colspan, long& rowspan) {
  std::string bounded(tag);
  colspan = rowspan = 1;
  // From the last, so that the earlier values' places hold.
  for (auto at = attributes.rbegin(); at != attributes.rend(); ++at) {
    const bool isColspan = at->name == "colspan";
    if (!isColspan && at->name != "rowspan") continue;
    const auto span = ReadSpan(tag.substr(at->valueAt, at->valueEnd - at->valueAt),
                               isColspan ? maxColspan : maxRowspan);
    if (span.rewritten) bounded.replace(at->valueAt, at->valueEnd - at->valueAt, *span.rewritten);
    // The parser keeps the first of a name; the last one read here is it.
    (isColspan ? colspan : rowspan) = span.span;
  }
  return bounded;
}

// What the selectors' costs depend on, read from the start tags kept: the longest attribute value
// (a character reference may decode to more bytes than it takes) and the most class values.
struct AttributeShape {
  size_t bytes = 0;
  size_t classes = 1;
  void Add(std::string_view tag, const std::vector<Attribute>& attributes) {
    for (const auto& attribute : attributes) {
      const std::string_view value =
          tag.substr(attribute.valueAt, attribute.valueEnd - attribute.valueAt);
      bytes = std::max(bytes, 2 * value.size());
      if (attribute.name == "class")
        classes = std::max<size_t>(
            classes, 1 + static_cast<size_t>(std::count_if(value.begin(), value.end(), [](char c) {
                       return c == ' ' || c == '&';
                     })));
    }
  }
};

// Whether a start tag's style attribute may make its element a table part; one with a character
// reference in it is taken to.
bool StyleMakesTablePart(std::string_view tag, const std::vector<Attribute>& attributes) {
  for (const auto& attribute : attributes) {
    if (attribute.name != "style") continue;
    const std::string_view value =
        tag.substr(attribute.valueAt, attribute.valueEnd - attribute.valueAt);
    if (value.find('&') != std::string_view::npos || MakesTablePart(value)) return true;
  }
  return false;
}

// The slots a grid of n table parts made by styles may take: rows and cells, with the parts
// made up around them, are at most 3n each way.
size_t StyledSlots(size_t parts) {
  return 9 * parts * parts;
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
  struct Sheet {
    size_t at, end;  // a style element's text in out.html
  };
  std::vector<Sheet> sheets;
  std::vector<Sheet> styles;     // style attributes' values that may declare or use var()
  size_t tables = 0;             // tables kept and open
  size_t flatTables = 0;         // tables dropped and open: their parts go too
  ActiveFormatting formatting;   // formatting elements kept and not yet ended
  std::vector<TableGrid> grids;  // of the tables kept and open, innermost last
  size_t closedSlots = 0;        // the grid slots of the tables kept and ended
  size_t styledParts = 0;        // elements made table parts by an inline style or their tag
  AttributeShape attributeShape;
  auto gridSlots = [&] {
    size_t slots = closedSlots + StyledSlots(styledParts);
    for (const auto& grid : grids) slots += grid.Slots();
    return slots;
  };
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
        size_t stop = ScanTag(html, i);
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
    const size_t tagEnd = ScanTag(html, i);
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
          for (; grids.size() > tables; grids.pop_back()) closedSlots += grids.back().Slots();
          formatting.EndCellsFrom(tables + 1);
        }
        if (EndsACell(name) && tables > 0) formatting.EndCellsFrom(tables);
        if (IsFormatting(name)) formatting.Close(name);
        if (EndsARow(name) && tables > 0) grids.back().EndRow();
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
      size_t stop = close == std::string_view::npos ? html.size() : ScanTag(html, close);
      if (name == "style") {
        const size_t at = out.html.size() + (tagEnd - i);
        sheets.push_back({at, at + (std::min(close, html.size()) - tagEnd)});
      }
      out.html.append(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    std::vector<Attribute> attributes;
    ScanTag(tag, 0, &attributes);
    attributeShape.Add(tag, attributes);
    // Inside SVG or MathML these tags are no table's, but the default styles make them parts.
    if (StyleMakesTablePart(tag, attributes) ||
        (tables == 0 && OneOf(name, {"td", "th", "tr", "thead", "tbody", "tfoot"})))
      ++styledParts;
    long colspan = 1, rowspan = 1;
    const bool isCell = tables > 0 && (name == "td" || name == "th");
    std::string cellTag = BoundSpans(tag, attributes, isCell ? kMaxColspan : 1,
                                     isCell ? kMaxRowspan : 1, colspan, rowspan);
    if (cellTag == tag) cellTag.clear();
    if (isCell) {
      grids.back().AddCell(colspan, rowspan);
    } else if (tables > 0 && name == "tr") {
      grids.back().BeginRow();
    } else if (tables > 0 && EndsARow(name)) {
      grids.back().EndRow();
    }
    // The grid's slots cost the layout as elements do.
    if (gridSlots() > limits.maxTableSlots) {
      out.cut = true;
      break;
    }
    if (nests) open.push_back(name);
    if (name == "table") {
      ++tables;
      grids.emplace_back();
    }
    if (EndsACell(name) && tables > 0) formatting.EndCellsFrom(tables);
    if (IsCell(name) && tables > 0) formatting.BeginCell(tables);
    if (IsFormatting(name) && !selfClosing) formatting.Open(name);
    const std::string_view kept = cellTag.empty() ? tag : std::string_view(cellTag);
    if (!cellTag.empty()) {
      attributes.clear();
      ScanTag(kept, 0, &attributes);
    }
    for (const auto& attribute : attributes) {
      const std::string_view value =
          kept.substr(attribute.valueAt, attribute.valueEnd - attribute.valueAt);
      if (attribute.name == "style" && value.find_first_of("-&(") != std::string_view::npos)
        styles.push_back(
            {out.html.size() + attribute.valueAt, out.html.size() + attribute.valueEnd});
    }
    out.html.append(kept);
    i = tagEnd;
  }

  // var() in a style attribute is substituted with the values the page declares anywhere: one
  // that could go on for ever or past its bytes goes, and what the rest take comes out of the
  // budget of the style sheets.
  CustomProperties vars;
  for (const auto& sheet : sheets)
    vars.DeclareSheet(std::string_view(out.html).substr(sheet.at, sheet.end - sheet.at));
  for (const auto& style : styles)
    vars.DeclareStyle(std::string_view(out.html).substr(style.at, style.end - style.at));
  StyleCost inlineWork;
  for (const auto& style : styles) {
    const auto expansion =
        vars.Expand(std::string_view(out.html).substr(style.at, style.end - style.at));
    const StyleCost work{inlineWork.steps + expansion.steps, inlineWork.bytes + expansion.bytes, 0};
    if (expansion.bounded && work.steps <= limits.maxStyleWork &&
        work.bytes <= limits.maxStyleBytes) {
      inlineWork = work;
      continue;
    }
    // Declarations of nothing, whether the value is quoted or not.
    std::fill(out.html.begin() + static_cast<std::ptrdiff_t>(style.at),
              out.html.begin() + static_cast<std::ptrdiff_t>(style.end), ';');
    out.flattened = true;
  }
  if (sheets.empty()) return out;

  // Every selector is tried on every element: the style sheets' rules are bounded by what
  // matching them on this page's elements would cost.
  // Reading the parser's tree costs several times the rest of this pass. Rules without a
  // combinator that tries ancestors or siblings cost what the elements do, and the tree holds at
  // most the markup's elements each with the formatting elements the parser opens again after
  // it, and a few implied ones: within the budget on that bound, the tree is not needed.
  const size_t mostElements = (elements + 1) * (limits.maxOpenFormatting + 1) + 16;
  PageShape shape;
  shape.elements = shape.depth = mostElements;
  shape.siblings = mostElements + out.html.size();
  shape.siblingWalk = static_cast<std::uint64_t>(shape.elements) * shape.siblings;
  shape.classes = attributeShape.classes;
  shape.attributeBytes = attributeShape.bytes;
  // Style-made table parts share what the grids left of the slots.
  const size_t slots = gridSlots();
  const size_t gridsAlone = slots - StyledSlots(styledParts);
  size_t mostParts = static_cast<size_t>(std::sqrt(
      static_cast<double>(limits.maxTableSlots - std::min(limits.maxTableSlots, gridsAlone)) / 9));
  while (mostParts > 0 && StyledSlots(mostParts) + gridsAlone > limits.maxTableSlots) --mostParts;
  const StyleCost limit{limits.maxStyleWork - inlineWork.steps,
                        limits.maxStyleBytes - inlineWork.bytes,
                        mostParts > styledParts ? mostParts - styledParts : 0};
  StyleCost work;
  bool fits = true;
  for (size_t k = 0; k < sheets.size() && fits; ++k) {
    const auto& sheet = sheets[k];
    const auto cost = StyleSheetWork(
        std::string_view(out.html).substr(sheet.at, sheet.end - sheet.at), shape, &vars);
    work = {work.steps + cost.steps, work.bytes + cost.bytes, work.tableParts + cost.tableParts};
    fits = work.steps <= limit.steps && work.bytes <= limit.bytes &&
           work.tableParts <= limit.tableParts;
  }
  if (!fits) shape = ShapeOf(out.html);
  StyleCost budget = limit;
  bool rulesDropped = false;
  std::string bounded;
  bounded.reserve(out.html.size());
  size_t copied = 0;
  for (const auto& sheet : sheets) {
    bounded.append(out.html, copied, sheet.at - copied);
    bounded += BoundStyleSheet(std::string_view(out.html).substr(sheet.at, sheet.end - sheet.at),
                               shape, budget, rulesDropped, &vars);
    copied = sheet.end;
  }
  bounded.append(out.html, copied);
  out.html = std::move(bounded);
  if (rulesDropped) out.flattened = true;
  return out;
}

}  // namespace gfx
