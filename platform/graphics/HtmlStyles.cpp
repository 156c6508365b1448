#include "graphics/HtmlStyles.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "graphics/HtmlEngineCosts.h"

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
      const std::string_view block =
          open < end ? text.substr(open + 1, end - open - 1) : std::string_view();
      if (!keep(text.substr(pos, open - pos), block) && open < end) {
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
    const GumboElement& element = node->v.element;
    std::string tag;
    if (element.tag != GUMBO_TAG_UNKNOWN) {
      tag = gumbo_normalized_tagname(element.tag);
    } else {
      // The original text of the start tag ("<my-tag a=b>"): its name, as the engine takes it.
      GumboStringPiece name = element.original_tag;
      gumbo_tag_from_original_text(&name);
      tag.assign(name.data ? name.data : "", name.data ? name.length : 0);
      for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    ++shape.tags[tag];
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      const std::string_view value = attribute->value;
      shape.attributeBytes = std::max(shape.attributeBytes, value.size());
      if (std::string_view(attribute->name) == "class")
        shape.classes = std::max<size_t>(
            shape.classes, 1 + static_cast<size_t>(std::count(value.begin(), value.end(), ' ')));
    }
    const GumboVector& children = element.children;
    // The engine makes an element of every word and every space of a text, and passes them all
    // looking for a sibling; a text's bytes bound them.
    size_t siblings = 0, elementChildren = 0;
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
        ++siblings;
        ++elementChildren;
        stack.push_back({child, depth + 1});
      } else if (child->type != GUMBO_NODE_COMMENT) {
        siblings += std::max<size_t>(1, std::char_traits<char>::length(child->v.text.text));
      }
    }
    shape.siblings = std::max(shape.siblings, siblings);
    shape.siblingWalk = Plus(shape.siblingWalk, Times(elementChildren, siblings));
  }
  gumbo_destroy_output(&options, output);
  return shape;
}

namespace {

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A :not() nested deeper than this is not matched: the engine recurses once per level.
constexpr int kMaxNotNesting = 16;

// What trying one compound selector ("td.price:nth-child(2n)") on one element costs: its steps,
// and the structural pseudo-classes in it, each a walk over the element's siblings. Read as the
// engine reads a compound: its tag up to the first of ".#[:", then each feature up to the next.
struct CompoundCost {
  std::uint64_t steps = 1;  // the tag
  std::uint64_t walks = 0;
  bool pseudoClass = false;
  bool pseudoElement = false;  // ::before or ::after, which make the element a child
};

CompoundCost CostOfCompound(std::string_view compound, const PageShape& shape, int nesting) {
  CompoundCost cost;
  if (nesting > kMaxNotNesting) {
    cost.steps = kSaturated;
    return cost;
  }
  constexpr std::string_view kFeatures = ".#[:";
  size_t at = compound.find_first_of(kFeatures);
  while (at != std::string_view::npos) {
    size_t next = std::string_view::npos;
    const char c = compound[at];
    if (c == '.') {
      next = compound.find_first_of(kFeatures, at + 1);
      cost.steps = Plus(cost.steps, std::max<std::uint64_t>(1, shape.classes));
    } else if (c == '#') {
      next = compound.find_first_of(kFeatures, at + 1);
      cost.steps = Plus(cost.steps, 1);
    } else if (c == '[') {
      const size_t close = compound.find(']', at + 1);
      next = close == std::string_view::npos ? close : close + 1;
      cost.steps = Plus(cost.steps, 1 + shape.attributeBytes / engine::kBytesPerStep);
    } else if (at + 1 < compound.size() && compound[at + 1] == ':') {
      next = compound.find_first_of(kFeatures, at + 2);
      const std::string name = Lowered(compound.substr(at + 2, next - std::min(next, at + 2)));
      cost.steps = Plus(cost.steps, 1);
      cost.pseudoElement = cost.pseudoElement || name == "before" || name == "after";
    } else {
      next = compound.find_first_of(".#[:(", at + 1);
      std::string_view argument;
      if (next != std::string_view::npos && compound[next] == '(') {
        const size_t close = CloseBracket(compound, next, '(', ')');
        argument = compound.substr(
            next + 1, close == std::string_view::npos ? std::string_view::npos : close - next - 1);
        const size_t nameEnd = next;
        next = close == std::string_view::npos ? close : close + 1;
        const std::string name = Lowered(Trimmed(compound.substr(at + 1, nameEnd - at - 1)));
        const std::uint64_t textSteps =
            1 + (std::min(next, compound.size()) - at) / engine::kBytesPerStep;
        cost.steps = Plus(cost.steps, textSteps);
        cost.pseudoClass = true;
        for (const auto& known : engine::kPseudoClasses) {
          if (known.name != name) continue;
          if (known.cost == engine::PseudoClassCost::kSiblings) ++cost.walks;
          if (known.cost == engine::PseudoClassCost::kArgument) {
            const auto inner = CostOfCompound(argument, shape, nesting + 1);
            cost.steps = Plus(cost.steps, inner.steps);
            cost.walks += inner.walks;
          }
        }
      } else {
        const std::string name = Lowered(compound.substr(at + 1, next - std::min(next, at + 1)));
        if (name == "before" || name == "after") {
          cost.pseudoElement = true;
          cost.steps = Plus(cost.steps, 1);
        } else {
          cost.pseudoClass = true;
          cost.steps = Plus(cost.steps, 1 + name.size() / engine::kBytesPerStep);
          for (const auto& known : engine::kPseudoClasses)
            if (known.name == name && known.cost == engine::PseudoClassCost::kSiblings)
              ++cost.walks;
        }
      }
    }
    at = next == std::string_view::npos ? next : compound.find_first_of(kFeatures, next);
  }
  return cost;
}

// What trying a selector on one element costs: `steps` wherever its compounds are tried, and
// `walks` over the element's own siblings (its rightmost compound's structural pseudo-classes,
// tried once on each element).
struct SelectorCost {
  std::uint64_t steps = 0;
  std::uint64_t walks = 0;
  std::string tag;  // the rightmost compound's, lower case; empty or "*" for any
  bool pseudoElement = false;
};

SelectorCost CostOfSelector(std::string_view selector, const PageShape& shape) {
  SelectorCost cost;
  // The engine adds no selector for an empty one.
  if (Trimmed(selector).empty()) return cost;
  auto tokens = SelectorTokens(Trimmed(selector));
  std::uint64_t descendant = 0, sibling = 0, compounds = 0;
  bool pseudoClass = false;
  char rightCombinator = 0;  // the combinator to the right of the compound being read
  auto isCombinatorToken = [](std::string_view t) { return t.size() == 1 && IsCombinator(t[0]); };
  while (!tokens.empty()) {
    // The compound on the right (or what the engine takes for one).
    const std::string_view compound = tokens.back();
    tokens.pop_back();
    const auto compoundCost = CostOfCompound(compound, shape, 0);
    pseudoClass = pseudoClass || compoundCost.pseudoClass;
    if (compounds++ == 0) {
      cost.steps = compoundCost.steps;
      cost.walks = compoundCost.walks;
      cost.pseudoElement = compoundCost.pseudoElement;
      cost.tag = Lowered(compound.substr(0, compound.find_first_of(".#[:")));
    } else {
      // Tried on ancestors or siblings, whose own siblings are walked; '+' walks the element's
      // siblings to find the one before it.
      std::uint64_t steps = Plus(compoundCost.steps, Times(compoundCost.walks, shape.siblings));
      if (rightCombinator == '+') steps = Plus(steps, shape.siblings);
      cost.steps = Plus(cost.steps, steps);
    }
    char combinator = 0;
    while (!tokens.empty() && isCombinatorToken(tokens.back())) {
      if (combinator == ' ' || combinator == 0) combinator = tokens.back()[0];
      tokens.pop_back();
    }
    const bool leftIsEmpty = std::all_of(tokens.begin(), tokens.end(),
                                         [](std::string_view t) { return t == " " || t == "\t"; });
    if (leftIsEmpty) break;
    rightCombinator = combinator;
    if (combinator == '~')
      ++sibling;
    else if (combinator != '>' && combinator != '+')
      ++descendant;
  }
  std::uint64_t tries = AncestorChains(shape.depth, descendant);
  for (std::uint64_t k = 0; k < sibling && tries < kSaturated; ++k)
    tries = Times(tries, shape.siblings + 1);
  cost.steps = Times(cost.steps, tries);
  if (pseudoClass) cost.steps = Times(cost.steps, engine::kPseudoClassPasses);
  return cost;
}

// The declarations of a rule's block, split at ';' outside quotes as the engine splits them.
std::vector<std::string_view> Declarations(std::string_view block) {
  std::vector<std::string_view> declarations;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    if (quote) {
      if (block[i] == quote) quote = 0;
    } else if (block[i] == '"' || block[i] == '\'') {
      quote = block[i];
    } else if (block[i] == ';') {
      declarations.push_back(block.substr(start, i - start));
      start = i + 1;
    }
  }
  declarations.push_back(block.substr(start));
  return declarations;
}

// What one match of a rule with this block leaves on its element: the record of the match and
// the block's properties as the engine expands them; for ::before and ::after, an element and
// one for each character its content may make one of.
std::uint64_t BytesPerMatch(std::string_view block, bool pseudoElement) {
  std::uint64_t bytes = engine::kBytesPerMatch;
  std::uint64_t content = 0;
  for (auto declaration : Declarations(block)) {
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = Lowered(Trimmed(declaration.substr(0, colon)));
    const std::string_view value = Trimmed(declaration.substr(colon + 1));
    if (name.empty() || value.empty()) continue;
    std::uint64_t properties = 1;
    for (const auto& shorthand : engine::kShorthands)
      if (shorthand.name == name) properties = shorthand.properties;
    bytes = Plus(bytes, Times(properties, engine::kBytesPerProperty + name.size() + value.size()));
    if (name == "content") content += value.size();
  }
  if (pseudoElement) bytes = Plus(bytes, Times(engine::kBytesPerElement, 1 + content));
  return bytes;
}

}  // namespace

bool MakesTablePart(std::string_view declarations) {
  for (auto declaration : Declarations(declarations)) {
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    if (Lowered(Trimmed(declaration.substr(0, colon))) != "display") continue;
    const std::string value = Lowered(declaration.substr(colon + 1));
    if (value.find("table") != std::string::npos) return true;
  }
  return false;
}

namespace {

// The declarations of a block, split both as the engine splits them and at every ';' (whether
// quotes hold a ';' depends on the quote): what either reading gives.
std::vector<std::string_view> EitherDeclarations(std::string_view block) {
  auto declarations = Declarations(block);
  if (block.find_first_of("\"'") == std::string_view::npos) return declarations;
  size_t start = 0;
  for (size_t i = 0; i <= block.size(); ++i) {
    if (i < block.size() && block[i] != ';') continue;
    declarations.push_back(block.substr(start, i - start));
    start = i + 1;
  }
  return declarations;
}

// A declaration's name, as the engine keys it, and its value; no name when it has no ':'.
std::pair<std::string, std::string_view> NameAndValue(std::string_view declaration) {
  const size_t colon = declaration.find(':');
  if (colon == std::string_view::npos) return {};
  return {Lowered(Trimmed(declaration.substr(0, colon))), Trimmed(declaration.substr(colon + 1))};
}

bool IsCustomName(std::string_view name) {
  return name.size() > 2 && name.substr(0, 2) == "--";
}

// Whether a value, put before the rest of the one that names it, could make a "var(" of its end
// and what follows it: one ending in "v", "va" or "var" (before a '!' too, where the engine may cut
// the value).
bool EndsInPartOfVar(std::string_view value) {
  auto ends = [](std::string_view part) {
    part = Trimmed(part);
    for (std::string_view start : {"v", "va", "var"})
      if (part.size() >= start.size() && part.substr(part.size() - start.size()) == start)
        return true;
    return false;
  };
  if (ends(value)) return true;
  for (size_t bang = value.find('!'); bang != std::string_view::npos;
       bang = value.find('!', bang + 1))
    if (ends(value.substr(0, bang))) return true;
  return false;
}

// Past this many names naming each other in a chain, a value is taken for unbounded.
constexpr int kMaxVarChain = 256;

}  // namespace

void CustomProperties::Declare(std::string_view declarations) {
  for (auto declaration : EitherDeclarations(declarations)) {
    auto [name, value] = NameAndValue(declaration);
    if (!IsCustomName(name) || value.empty()) continue;
    values_[name].emplace_back(value);
  }
  resolved_.clear();
}

void CustomProperties::DeclareStyle(std::string_view declarations) {
  Declare(declarations);
  if (declarations.find('&') != std::string_view::npos)
    Declare(WithCharacterReferences(declarations));
}

void CustomProperties::DeclareSheet(std::string_view sheet) {
  auto declare = [this](const std::string& text) {
    SheetWalker::Walk(text, [this](std::string_view, std::string_view block) {
      Declare(block);
      return true;
    });
  };
  const std::string text = WithoutComments(sheet);
  declare(text);
  if (text.find('&') != std::string::npos) declare(WithCharacterReferences(text));
}

// A value with its references expanded as the engine expands them, each to the most a value of
// its name may take: a reference has a name that has a value only when it starts with "--" (any
// other could be a property the engine makes itself), and ends at its first ')'.
CustomProperties::Resolved CustomProperties::ResolveValue(std::string_view value, int depth) const {
  Resolved out;
  out.bytes = value.size();
  for (size_t at = value.find(engine::kVarFunction); at != std::string_view::npos;
       at = value.find(engine::kVarFunction, at)) {
    const size_t close = value.find(')', at + engine::kVarFunction.size());
    if (close == std::string_view::npos) return {kSaturated, kSaturated, false};
    const std::string name = Lowered(Trimmed(
        value.substr(at + engine::kVarFunction.size(), close - at - engine::kVarFunction.size())));
    if (!IsCustomName(name)) return {kSaturated, kSaturated, false};
    const auto named = Resolve(name, depth + 1);
    if (!named.bounded) return named;
    if (values_.count(name) != 0) {
      out.bytes = Plus(out.bytes - (close + 1 - at), named.bytes);
      out.substitutions = Plus(out.substitutions, Plus(1, named.substitutions));
    }
    at = close + 1;
  }
  out.bounded = out.bytes <= engine::kMaxVarBytes;
  return out;
}

CustomProperties::Resolved CustomProperties::Resolve(const std::string& name, int depth) const {
  const auto values = values_.find(name);
  if (values == values_.end()) return {};
  if (depth > kMaxVarChain) return {kSaturated, kSaturated, false};
  if (const auto known = resolved_.find(name); known != resolved_.end()) {
    // Met again while resolving it: a cycle, which the engine follows for ever.
    if (known->second.first == State::kResolving) return {kSaturated, kSaturated, false};
    return known->second.second;
  }
  resolved_[name] = {State::kResolving, {}};
  Resolved most;
  for (const auto& value : values->second) {
    auto resolved = ResolveValue(value, depth);
    if (EndsInPartOfVar(value)) resolved.bounded = false;
    most = {std::max(most.bytes, resolved.bytes),
            std::max(most.substitutions, resolved.substitutions), most.bounded && resolved.bounded};
  }
  resolved_[name] = {State::kResolved, most};
  return most;
}

CustomProperties::Expansion CustomProperties::Expand(std::string_view declarations) const {
  Expansion out;
  if (declarations.find(engine::kVarFunction) == std::string_view::npos &&
      declarations.find('&') == std::string_view::npos)
    return out;
  auto expand = [&](std::string_view text) {
    for (auto declaration : EitherDeclarations(text)) {
      auto [name, value] = NameAndValue(declaration);
      if (value.find(engine::kVarFunction) == std::string_view::npos) continue;
      auto resolved = ResolveValue(value, 0);
      if (IsCustomName(name) && !Resolve(name, 0).bounded) resolved.bounded = false;
      if (!resolved.bounded) {
        out.bounded = false;
        return;
      }
      std::uint64_t properties = 1;
      for (const auto& shorthand : engine::kShorthands)
        if (shorthand.name == name) properties = shorthand.properties;
      out.bytes = Plus(out.bytes, Times(properties, resolved.bytes));
      // Each substitution searches and moves the value as far as it has grown.
      out.steps = Plus(out.steps,
                       Times(resolved.substitutions, 1 + resolved.bytes / engine::kBytesPerStep));
    }
  };
  expand(declarations);
  if (declarations.find('&') != std::string_view::npos)
    expand(WithCharacterReferences(declarations));
  return out;
}

namespace {

StyleCost RuleCost(std::string_view prelude, std::string_view block, const PageShape& shape,
                   const CustomProperties* vars) {
  StyleCost cost;
  CustomProperties::Expansion expansion;
  if (vars) expansion = vars->Expand(block);
  if (!expansion.bounded) return {kSaturated, kSaturated, 0};
  const std::uint64_t elements = std::max<size_t>(shape.elements, 1);
  const bool tablePart = MakesTablePart(block);
  for (auto selector : Selectors(prelude)) {
    const auto selectorCost = CostOfSelector(selector, shape);
    if (selectorCost.steps == 0) continue;
    cost.steps = Plus(cost.steps, Plus(Times(selectorCost.steps, elements),
                                       Times(selectorCost.walks, shape.siblingWalk)));
    // A rule matches at most the elements of its tag.
    std::uint64_t matches = elements;
    if (!shape.tags.empty() && !selectorCost.tag.empty() && selectorCost.tag != "*") {
      const auto found = shape.tags.find(selectorCost.tag);
      matches = found == shape.tags.end() ? 0 : found->second;
    }
    cost.steps = Plus(cost.steps, Times(matches, engine::kStepsPerMatch));
    cost.steps = Plus(cost.steps, Times(matches, expansion.steps));
    cost.bytes = Plus(
        cost.bytes,
        Times(matches, Plus(expansion.bytes, BytesPerMatch(block, selectorCost.pseudoElement))));
    if (tablePart) cost.tableParts = Plus(cost.tableParts, matches);
  }
  return cost;
}

StyleCost Sum(StyleCost a, StyleCost b) {
  return {Plus(a.steps, b.steps), Plus(a.bytes, b.bytes), Plus(a.tableParts, b.tableParts)};
}

bool Fits(StyleCost cost, StyleCost budget) {
  return cost.steps <= budget.steps && cost.bytes <= budget.bytes &&
         cost.tableParts <= budget.tableParts;
}

void Spend(StyleCost& budget, StyleCost cost) {
  budget.steps -= cost.steps;
  budget.bytes -= cost.bytes;
  budget.tableParts -= cost.tableParts;
}

}  // namespace

std::uint64_t SelectorWork(std::string_view selector, const PageShape& shape) {
  const auto cost = CostOfSelector(selector, shape);
  return Plus(cost.steps, Times(cost.walks, shape.siblings));
}

StyleCost StyleSheetWork(std::string_view sheet, const PageShape& shape,
                         const CustomProperties* vars) {
  StyleCost cost;
  SheetWalker::Walk(WithoutComments(sheet), [&](std::string_view prelude, std::string_view block) {
    cost = Sum(cost, RuleCost(prelude, block, shape, vars));
    return true;
  });
  return cost;
}

std::string BoundStyleSheet(std::string_view sheet, const PageShape& shape, StyleCost& budget,
                            bool& dropped, const CustomProperties* vars) {
  const std::string text = WithoutComments(sheet);
  StyleCost left = budget;
  std::string bounded =
      SheetWalker::Walk(text, [&](std::string_view prelude, std::string_view block) {
        const auto cost = RuleCost(prelude, block, shape, vars);
        if (!Fits(cost, left)) {
          dropped = true;
          return false;
        }
        Spend(left, cost);
        return true;
      });
  // What is left is read again as the engine will read it, and as it reads a style element's
  // text inside SVG or MathML, where the parser decodes character references: should either
  // still cost too much (a dropped rule's block read differently, references spelling
  // combinators), the sheet goes.
  StyleCost cost = StyleSheetWork(bounded, shape, vars);
  if (bounded.find('&') != std::string::npos) {
    const auto decoded = StyleSheetWork(WithCharacterReferences(bounded), shape, vars);
    cost = {std::max(cost.steps, decoded.steps), std::max(cost.bytes, decoded.bytes),
            std::max(cost.tableParts, decoded.tableParts)};
  }
  if (!Fits(cost, budget)) {
    dropped = true;
    return {};
  }
  Spend(budget, cost);
  return bounded;
}

}  // namespace gfx
