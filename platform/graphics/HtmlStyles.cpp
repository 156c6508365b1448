#include "graphics/HtmlStyles.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace gfx {
namespace {

constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;

std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kSaturated / b ? kSaturated : a * b;
}

std::uint64_t Plus(std::uint64_t a, std::uint64_t b) {
  return std::min(kSaturated, a + b);
}

bool IsSheetSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool IsCombinator(char c) {
  return c == ' ' || c == '\t' || c == '>' || c == '+' || c == '~';
}

// The index of the bracket closing the one at `open`, counting only that kind; npos if none.
size_t CloseBracket(std::string_view text, size_t open, char opening, char closing) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == opening) ++depth;
    if (text[i] == closing && --depth == 0) return i;
  }
  return std::string_view::npos;
}

size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size() && IsSheetSpace(text[at])) ++at;
  return at;
}

// A selector's parts as the engine splits it: compounds, and each combinator character on its
// own. Brackets and parentheses hold no combinators; one left open holds the rest.
std::vector<std::string_view> SelectorTokens(std::string_view selector) {
  std::vector<std::string_view> tokens;
  size_t start = 0;
  for (size_t i = 0; i < selector.size(); ++i) {
    const char c = selector[i];
    if (c == '(' || c == '[') {
      const size_t close = CloseBracket(selector, i, c, c == '(' ? ')' : ']');
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    if (!IsCombinator(c)) continue;
    if (i > start) tokens.push_back(selector.substr(start, i - start));
    tokens.push_back(selector.substr(i, 1));
    start = i + 1;
  }
  if (start < selector.size()) tokens.push_back(selector.substr(start));
  return tokens;
}

// The sum of C(n, i) for i up to k: the ways to pick at most k of n ancestors, in order.
std::uint64_t AncestorChains(std::uint64_t n, std::uint64_t k) {
  std::uint64_t sum = 1, term = 1;
  for (std::uint64_t i = 1; i <= k && i <= n; ++i) {
    term = Times(term, n - i + 1) / i;  // C(n, i) from C(n, i - 1); exact until it saturates
    sum = Plus(sum, term);
    if (sum >= kSaturated) return kSaturated;
  }
  return sum;
}

std::string_view Trimmed(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSheetSpace(text[begin])) ++begin;
  while (end > begin && IsSheetSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The selectors of a rule's prelude, split at commas outside double quotes as the engine
// splits them.
std::vector<std::string_view> Selectors(std::string_view prelude) {
  std::vector<std::string_view> selectors;
  size_t start = 0;
  for (size_t i = 0; i < prelude.size(); ++i) {
    if (prelude[i] == '"') {
      const size_t close = prelude.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (prelude[i] == ',') {
      selectors.push_back(prelude.substr(start, i - start));
      start = i + 1;
    }
  }
  selectors.push_back(prelude.substr(start));
  return selectors;
}

// A sheet without comments: what the engine would read as one is dropped, and so is a '/' that
// would start one once the comments around it are gone.
std::string WithoutComments(std::string_view sheet) {
  std::string text;
  text.reserve(sheet.size());
  for (size_t i = 0; i < sheet.size(); ++i) {
    if (sheet.compare(i, 2, "/*") == 0) {
      const size_t end = sheet.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    text += sheet[i];
  }
  std::string out;
  out.reserve(text.size());
  // From the end, so that a run of slashes before a '*' goes whole.
  char next = 0;
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '/' && next == '*') continue;
    out += text[i];
    next = text[i];
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The named character references that stand for characters a style sheet's structure or its
// selectors' combinators are made of; any other reference is a character that is neither.
struct NamedCharacter {
  std::string_view name;  // with its ';', or one of the few the parser takes without
  char character;
};
constexpr NamedCharacter kNamedCharacters[] = {
    {"Tab;", '\t'},   {"NewLine;", '\n'}, {"gt;", '>'},     {"GT;", '>'},   {"gt", '>'},
    {"GT", '>'},      {"plus;", '+'},     {"comma;", ','},  {"lcub;", '{'}, {"lbrace;", '{'},
    {"rcub;", '}'},   {"rbrace;", '}'},   {"lpar;", '('},   {"rpar;", ')'}, {"lsqb;", '['},
    {"lbrack;", '['}, {"rsqb;", ']'},     {"rbrack;", ']'}, {"quot;", '"'}, {"QUOT;", '"'},
    {"quot", '"'},    {"QUOT", '"'},      {"sol;", '/'},    {"ast;", '*'},  {"midast;", '*'},
    {"commat;", '@'}, {"lt;", '<'},       {"lt", '<'},      {"amp;", '&'},  {"amp", '&'},
};

// A text with its character references decoded as far as a style sheet's reading goes: numeric
// ones to their character when it is ASCII, the named ones above to theirs, and any other to a
// letter that means nothing to a selector.
std::string WithCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    size_t at = i + 1;
    if (at < text.size() && text[at] == '#') {
      const bool hex = at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X');
      const size_t digitsAt = at + (hex ? 2 : 1);
      size_t end = digitsAt;
      long code = 0;
      auto digit = [hex](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (!hex) return -1;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      };
      for (; end < text.size() && digit(text[end]) >= 0; ++end)
        code = std::min(code * (hex ? 16 : 10) + digit(text[end]), 0x110000L);
      if (end == digitsAt) {
        out += '&';
        continue;
      }
      if (end < text.size() && text[end] == ';') ++end;
      out += code > 0 && code < 0x80 ? static_cast<char>(code) : 'x';
      i = end - 1;
      continue;
    }
    const NamedCharacter* found = nullptr;
    for (const auto& named : kNamedCharacters)
      if (text.compare(at, named.name.size(), named.name) == 0 &&
          (!found || named.name.size() > found->name.size()))
        found = &named;
    if (found) {
      out += found->character;
      i = at + found->name.size() - 1;
      continue;
    }
    size_t end = at;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
    if (end < text.size() && text[end] == ';' && end > at) {
      out += 'x';
      i = end;
      continue;
    }
    out += '&';
  }
  return out;
}

// @media inside @media deeper than this is dropped: the engine reads each level's rules again.
constexpr int kMaxAtRuleNesting = 4;

// Walks a comment-free sheet's rules as the engine reads them, writing it out again. For each
// rule `keep` tells from its selectors whether to keep them; a dropped rule keeps its block, so
// that the braces balance as before and the engine reads what follows as it would have.
class SheetWalker {
 public:
  template <typename KeepRule>
  static std::string Walk(std::string_view sheet, KeepRule&& keep) {
    std::string out;
    out.reserve(sheet.size());
    WalkPart(sheet, out, keep, 0);
    return out;
  }

 private:
  template <typename KeepRule>
  static void WalkPart(std::string_view text, std::string& out, KeepRule& keep, int nesting) {
    size_t copied = 0;  // text before this is in `out`
    auto copyTo = [&](size_t to) {
      out.append(text.substr(copied, to - copied));
      copied = to;
    };
    size_t pos = SkipSpace(text, 0);
    while (pos < text.size()) {
      while (pos < text.size() && text[pos] == '@') {
        const size_t open = text.find('{', pos);
        size_t close = std::string_view::npos;
        if (open != std::string_view::npos) close = CloseBracket(text, open, '{', '}');
        const size_t end = close == std::string_view::npos ? text.size() : close + 1;
        if (nesting >= kMaxAtRuleNesting) {
          copyTo(pos);
          copied = end;
        } else if (open != std::string_view::npos) {
          // The engine reads the rules between the first '{' and the last '}'.
          const std::string_view rule = text.substr(pos, end - pos);
          size_t last = rule.rfind('}');
          if (last == std::string_view::npos || last <= open - pos) last = rule.size();
          copyTo(open + 1);
          WalkPart(rule.substr(open - pos + 1, last - (open - pos + 1)), out, keep, nesting + 1);
          copied = pos + last;
        }
        pos = SkipSpace(text, end);
      }
      if (pos >= text.size()) break;
      const size_t open = text.find('{', pos);
      const size_t end = text.find('}', pos);
      if (open == std::string_view::npos || end == std::string_view::npos) break;
      // A block that ends before it starts (a '}' among the selectors) cannot lose its selectors
      // without the engine reading what follows differently: such a rule stays, and the check of
      // the whole sheet decides.
      if (!keep(text.substr(pos, open - pos)) && open < end) {
        copyTo(pos);
        copied = open;
      }
      pos = SkipSpace(text, end + 1);
    }
    copyTo(text.size());
  }
};

}  // namespace

PageShape ShapeOf(const std::string& html) {
  PageShape shape;
  // The parse errors are not wanted, only the tree (which they do not change).
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.c_str(), html.size());
  if (!output) return shape;
  // Walked without recursion: the tree is as deep as the parser made it.
  std::vector<std::pair<const GumboNode*, size_t>> stack{{output->root, 1}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
    ++shape.elements;
    shape.depth = std::max(shape.depth, depth);
    const GumboVector& children = node->v.element.children;
    // The engine makes an element of every word and every space of a text, and passes them all
    // looking for a sibling; a text's bytes bound them.
    size_t siblings = 0;
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
        ++siblings;
        stack.push_back({child, depth + 1});
      } else if (child->type != GUMBO_NODE_COMMENT) {
        siblings += std::max<size_t>(1, std::char_traits<char>::length(child->v.text.text));
      }
    }
    shape.siblings = std::max(shape.siblings, siblings);
  }
  gumbo_destroy_output(&options, output);
  return shape;
}

std::uint64_t SelectorWork(std::string_view selector, const PageShape& shape) {
  // The engine adds no selector for an empty one.
  if (Trimmed(selector).empty()) return 0;
  auto tokens = SelectorTokens(Trimmed(selector));
  std::uint64_t descendant = 0, sibling = 0, steps = 1;
  auto isCombinatorToken = [](std::string_view t) { return t.size() == 1 && IsCombinator(t[0]); };
  while (!tokens.empty()) {
    tokens.pop_back();  // the compound on the right (or what the engine takes for one)
    char combinator = 0;
    while (!tokens.empty() && isCombinatorToken(tokens.back())) {
      if (combinator == ' ' || combinator == 0) combinator = tokens.back()[0];
      tokens.pop_back();
    }
    const bool leftIsEmpty = std::all_of(tokens.begin(), tokens.end(),
                                         [](std::string_view t) { return t == " " || t == "\t"; });
    if (leftIsEmpty) break;
    ++steps;
    if (combinator == '~')
      ++sibling;
    else if (combinator != '>' && combinator != '+')
      ++descendant;
  }
  std::uint64_t work = Times(steps, AncestorChains(shape.depth, descendant));
  for (std::uint64_t k = 0; k < sibling && work < kSaturated; ++k)
    work = Times(work, shape.siblings + 1);
  return work;
}

namespace {

std::uint64_t RuleWork(std::string_view prelude, const PageShape& shape) {
  std::uint64_t work = 0;
  for (auto selector : Selectors(prelude))
    work = Plus(work, Times(SelectorWork(selector, shape), std::max<size_t>(shape.elements, 1)));
  return work;
}

}  // namespace

std::uint64_t StyleSheetWork(std::string_view sheet, const PageShape& shape) {
  std::uint64_t work = 0;
  SheetWalker::Walk(WithoutComments(sheet), [&](std::string_view prelude) {
    work = Plus(work, RuleWork(prelude, shape));
    return true;
  });
  return work;
}

std::string BoundStyleSheet(std::string_view sheet, const PageShape& shape, std::uint64_t& budget,
                            bool& dropped) {
  const std::string text = WithoutComments(sheet);
  std::uint64_t left = budget;
  std::string bounded = SheetWalker::Walk(text, [&](std::string_view prelude) {
    const std::uint64_t work = RuleWork(prelude, shape);
    if (work > left) {
      dropped = true;
      return false;
    }
    left -= work;
    return true;
  });
  // What is left is read again as the engine will read it, and as it reads a style element's
  // text inside SVG or MathML, where the parser decodes character references: should either
  // still cost too much (a dropped rule's block read differently, references spelling
  // combinators), the sheet goes.
  std::uint64_t work = StyleSheetWork(bounded, shape);
  if (bounded.find('&') != std::string::npos)
    work = std::max(work, StyleSheetWork(WithCharacterReferences(bounded), shape));
  if (work > budget) {
    dropped = true;
    return {};
  }
  budget -= work;
  return bounded;
}

}  // namespace gfx
