#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gfx::engine {

// What the layout engine reads from a page and what each thing it evaluates costs, read from the
// source of the engine the app builds with: litehtml 0.6 (Debian's liblitehtml-dev 0.6-1;
// html_tag.cpp, css_selector.cpp, style.cpp, table.cpp, document.cpp). The page budgets
// (HtmlStyles, HtmlMarkup) count with these figures and nothing else, so an upgrade of the engine
// is checked against this list: every entry, and whether the new version reads or evaluates
// anything not in it.
inline constexpr std::string_view kVersion = "litehtml 0.6";

// --- Selector matching (html_tag::apply_stylesheet, html_tag::select) ---
// Every rule's selector is tried on every element (not on the words and spaces of a text), right
// to left, without remembering what failed. A "step" is one element tried against one compound
// selector's tag; what a compound holds adds to it:
//
//   tag, '*', '#id', '::before', '::after'      1 step
//   '.class'                                   the element's class values, each compared
//   '[attr]' '[attr=v]' '[attr~=v]' '[attr|=v]' '[attr^=v]' '[attr$=v]' '[attr*=v]'
//                                              1 step and the attribute's value, compared or
//                                              searched byte by byte (kBytesPerStep a step)
//   a pseudo-class                             its text, cut out, split and named again at every
//                                              try (kBytesPerStep a step), and then by name:
inline constexpr std::size_t kBytesPerStep = 32;

enum class PseudoClassCost {
  // Walks the element's parent's children, every one of them (the words and spaces of a text
  // too, which it steps over), from the first or the last to the element, or all of them.
  kSiblings,
  // Its argument parsed again as a compound selector at every try, and then tried: the argument's
  // own features count, a structural one inside as outside.
  kArgument,
  // Compared against the document's language, or the element's few dynamic states.
  kOne,
};

struct PseudoClass {
  std::string_view name;
  PseudoClassCost cost;
};

// The pseudo-classes the engine knows by name (pseudo_class_strings); any other name is looked up
// among the element's dynamic states (hover, active, link...), which are a handful.
inline constexpr PseudoClass kPseudoClasses[] = {
    {"only-child", PseudoClassCost::kSiblings},
    {"only-of-type", PseudoClassCost::kSiblings},
    {"first-child", PseudoClassCost::kSiblings},
    {"first-of-type", PseudoClassCost::kSiblings},
    {"last-child", PseudoClassCost::kSiblings},
    {"last-of-type", PseudoClassCost::kSiblings},
    {"nth-child", PseudoClassCost::kSiblings},
    {"nth-of-type", PseudoClassCost::kSiblings},
    {"nth-last-child", PseudoClassCost::kSiblings},
    {"nth-last-of-type", PseudoClassCost::kSiblings},
    {"not", PseudoClassCost::kArgument},
    {"lang", PseudoClassCost::kOne},
};

// A selector with any pseudo-class is tried twice on an element its other parts match: once
// without its pseudo-classes, then with them.
inline constexpr std::uint64_t kPseudoClassPasses = 2;

// Combinators, as the engine splits a selector (runs of ' ', '\t', '>', '+', '~' outside
// parentheses and brackets; a run is one combinator, the first that is not a space):
//   'a b'   the left part tried on every ancestor in turn, each try a whole match again
//   'a > b' the left part tried on the parent
//   'a + b' the parent's children walked to the element's previous sibling (every child before
//           it, words and spaces too), the left part tried on that one
//   'a ~ b' the left part tried on every sibling before the element
inline constexpr std::string_view kCombinators = " \t>+~";

// --- What matching leaves behind ---
// Every rule whose selector matches an element without its pseudo-classes leaves a record of it
// on the element, kept for the page's life (used_selector: a shared pointer in an allocation of
// its own, and its slot in the element's list).
inline constexpr std::uint64_t kBytesPerMatch = 50;
// And takes its time: the allocations and the copy of the rule's properties take as long as
// about this many steps (a few microseconds a match against tens of nanoseconds a step, as measured
// here).
inline constexpr std::uint64_t kStepsPerMatch = 100;
// Every rule that matches copies its declarations, as the engine expanded them, into the element's
// own style: a map node with the property's name and its value as text.
inline constexpr std::uint64_t kBytesPerProperty = 96;
// A rule with ::before or ::after gives the element a child of its own, whose 'content' becomes
// an element for every word and every space.
inline constexpr std::uint64_t kBytesPerElement = 400;

struct Shorthand {
  std::string_view name;
  std::uint64_t properties;  // the longhand properties it is expanded into, at most
};

// The declarations the engine expands (style::add_property); any other is kept as one property,
// known to it or not.
inline constexpr Shorthand kShorthands[] = {
    {"border", 12},
    {"background", 10},
    {"border-radius", 8},
    {"border-radius-x", 4},
    {"border-radius-y", 4},
    {"font", 6},
    {"margin", 4},
    {"padding", 4},
    {"border-width", 4},
    {"border-style", 4},
    {"border-color", 4},
    {"list-style", 4},
    {"border-left", 3},
    {"border-right", 3},
    {"border-top", 3},
    {"border-bottom", 3},
    {"border-spacing", 2},
    {"border-top-left-radius", 2},
    {"border-top-right-radius", 2},
    {"border-bottom-left-radius", 2},
    {"border-bottom-right-radius", 2},
    {"background-image", 2},
    {"list-style-image", 2},
};

// --- var() (style::subst_vars, called by style::add_property for every declaration an element
// takes, from a matched rule or its style attribute) ---
// The engine finds the first "var(" in the value, takes the name up to the first ')' after it,
// trimmed and as it stands (declared names are lower case), and looks it up among the properties
// of the element and of its ancestors, whatever declared them; the reference is replaced by what
// it finds, and the search starts again from the value's start. It stops at a name not found, at a
// "var(" with a letter or digit before it, or at one with no ')' after it: a value that names
// itself, or properties that name each other, never stop, and each reference to a value of two
// references doubles what a page of a few bytes makes. A fallback ("var(--a, red)") is part of the
// name. Each substitution searches and moves the whole value (kBytesPerStep a step). A value is
// expanded to at most this many bytes; a declaration whose expansion could go past it, or could
// go on for ever, is not given to the engine.
inline constexpr std::string_view kVarFunction = "var(";
inline constexpr std::uint64_t kMaxVarBytes = 64 * 1024;

// --- Attributes ---
// colspan and rowspan are read (as atoi reads them) from every element that is a table cell by
// its style, whatever its tag (table_grid::add_cell); the grid keeps a slot for every row and
// column, every row as wide as the widest. An element is a table part by the display its style
// gives it (table, inline-table, table-row-group, table-header-group, table-footer-group,
// table-row, table-cell); parts missing around one are made up (document::fix_tables_layout),
// so cells make a grid wherever they are.
inline constexpr std::string_view kSpanAttributes[] = {"colspan", "rowspan"};
// Besides these, the engine reads: style, class and id (and any attribute a selector names);
// width, height, bgcolor, border, cellspacing, cellpadding, align and valign on tables, rows and
// cells; width, height and src on images; color, face and size on font; align on div and p;
// href on a and base; rel, href, media and type on link; media on style; the text of title.
// None of these costs more than its own length.

}  // namespace gfx::engine
