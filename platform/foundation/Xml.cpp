/*
 * Wraps libxml2 so that XML text becomes a shared tree with value-like handles into it. ReadXml
 * first scans the raw text for markup limits, then parses it with document types refused and the
 * first fault recorded. XmlDocument puts the resulting tree under shared ownership, and each
 * XmlNode pairs that ownership with a raw pointer into the tree. Queries from documents and nodes
 * both end in Evaluate, which turns XPath failures into FormatException.
 */
#include "foundation/Xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <mutex>
#include <optional>

#include "foundation/XmlRead.h"

namespace fdn {

namespace detail {
// The one owner of a parsed tree, shared by the document and its nodes, so a node stays usable
// after its XmlDocument is gone. Copying is deleted because two owners would free the same tree
// twice.
struct XmlDocumentData {
  explicit XmlDocumentData(xmlDocPtr d) : doc(d) {}
  ~XmlDocumentData() { xmlFreeDoc(doc); }
  XmlDocumentData(const XmlDocumentData&) = delete;
  XmlDocumentData& operator=(const XmlDocumentData&) = delete;

  xmlDocPtr doc;
};
}  // namespace detail

namespace {

constexpr const char* kNotWellFormedMessage = "The XML document is not well-formed.";
constexpr const char* kBadXPathMessage = "The XPath expression is not valid.";
constexpr const char* kNotNodesMessage = "The XPath expression does not select nodes.";
constexpr const char* kDocumentTypeMessage = "a document type is not accepted";
constexpr const char* kTooManyAttributesMessage =
    "an element has more attributes or namespace declarations than accepted";

struct ParserCtxtFree {
  void operator()(xmlParserCtxtPtr parser) const { xmlFreeParserCtxt(parser); }
};

// The first fault is the one that names the real mistake; later ones follow from it.
void KeepFirstError(void* context, xmlErrorPtr error) {
  // The context is the optional that ReadXml keeps on its stack; once it holds a value, later
  // reports are dropped.
  auto* first = static_cast<std::optional<XmlParseError>*>(context);
  if (*first || !error) return;
  std::string message = error->message ? error->message : "unknown error";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  first->emplace(XmlParseError{error->line, std::move(message)});
}

void IgnoreXmlError(void*, xmlErrorPtr) {}

void IgnoreGenericError(void*, const char*, ...) {}

const xmlChar* Chars(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string ToText(const xmlChar* text) {
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// Takes ownership of a string libxml2 allocated.
std::string Adopt(xmlChar* text) {
  std::string result = ToText(text);
  xmlFree(text);
  return result;
}

xmlNodePtr AsNode(void* node) {
  return static_cast<xmlNodePtr>(node);
}

bool HasName(xmlNodePtr node) {
  return node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE;
}

// Gives the name as written in the markup: "x:item" with a prefix, plain "item" for an element in
// a default namespace.
std::string QualifiedName(xmlNodePtr node) {
  std::string local = ToText(node->name);
  if (node->ns && node->ns->prefix) return ToText(node->ns->prefix) + ":" + local;
  return local;
}

struct XPathContextDeleter {
  void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectDeleter {
  void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

// Runs the expression and returns pointers to nodes the document owns, so they outlive the XPath
// result freed here. An expression that yields a number or text, such as "count(//a)", throws just
// as a malformed one does; one that matches nothing gives an empty vector.
std::vector<xmlNodePtr> Evaluate(xmlDocPtr doc, xmlNodePtr context, std::string_view xpath,
                                 const XmlNamespaces& namespaces) {
  std::unique_ptr<xmlXPathContext, XPathContextDeleter> ctx(xmlXPathNewContext(doc));
  if (!ctx) throw std::bad_alloc();
  // Relative expressions start at this node.
  ctx->node = context;
  ctx->error = &IgnoreXmlError;
  for (const auto& [prefix, uri] : namespaces) {
    if (xmlXPathRegisterNs(ctx.get(), Chars(prefix), Chars(uri)) != 0)
      throw sys::FormatException(kBadXPathMessage);
  }
  std::string expression(xpath);
  std::unique_ptr<xmlXPathObject, XPathObjectDeleter> result(
      xmlXPathEvalExpression(Chars(expression), ctx.get()));
  if (!result) throw sys::FormatException(kBadXPathMessage);
  if (result->type != XPATH_NODESET) throw sys::FormatException(kNotNodesMessage);
  std::vector<xmlNodePtr> nodes;
  // libxml2 may represent an empty node set by a null pointer.
  if (!result->nodesetval) return nodes;
  for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
    xmlNodePtr node = result->nodesetval->nodeTab[i];
    // Namespace nodes are copies owned by the result; they cannot outlive it.
    if (node->type != XML_NAMESPACE_DECL) nodes.push_back(node);
  }
  return nodes;
}

}  // namespace

// May be called repeatedly and from several threads: call_once runs the setup once and makes
// concurrent callers wait until it is done.
void EnsureLibxmlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // The defaults of threads that first use libxml2 later, and this thread's own.
    xmlThrDefSetGenericErrorFunc(nullptr, &IgnoreGenericError);
    xmlThrDefSetStructuredErrorFunc(nullptr, &IgnoreXmlError);
    xmlSetGenericErrorFunc(nullptr, &IgnoreGenericError);
    xmlSetStructuredErrorFunc(nullptr, &IgnoreXmlError);
  });
}

namespace {

// The comma expression runs the setup during static initialisation. ReadXml calls it as well,
// because initialisers in other source files may run before this one.
[[maybe_unused]] const bool kLibxmlInitialisedAtStart = (EnsureLibxmlInitialised(), true);

// Called by the parser when it meets a document type. Stopping there keeps the declarations inside
// from being processed, and clearing wellFormed marks the partial tree as a failed parse.
void StopAtDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  xmlStopParser(parser);
  parser->wellFormed = 0;
}

// `at` must not exceed the text's size, or compare throws std::out_of_range.
bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNamespaceDeclaration(std::string_view name) {
  return name == "xmlns" || name.starts_with("xmlns:");
}

}  // namespace

// Must be applied to a parser's handler before parsing begins; it replaces the callback that would
// record the document type.
void RefuseDocumentType(xmlSAXHandler& handler) {
  handler.internalSubset = &StopAtDocumentType;
}

// Counts attributes and namespace declarations in the raw text, before libxml2 builds anything
// from it. The attribute count starts anew at each tag, while the declaration count runs over the
// whole document: <a x="1" xmlns:p="u"> adds two to the first and one to the second. Unterminated
// markup returns true, since judging whether the text is well-formed is left to the parser.
bool WithinMarkupLimits(std::string_view text) {
  size_t declarations = 0;
  size_t at = 0;
  // Markup that holds no attributes, skipped to its end; false when it never ends.
  auto skipPast = [&](std::string_view end) {
    at = text.find(end, at);
    if (at == std::string_view::npos) return false;
    at += end.size();
    return true;
  };
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (StartsWith(text, at, "<!--")) {
      if (!skipPast("-->")) return true;
      continue;
    }
    if (StartsWith(text, at, "<![CDATA[")) {
      if (!skipPast("]]>")) return true;
      continue;
    }
    if (StartsWith(text, at, "<?")) {
      if (!skipPast("?>")) return true;
      continue;
    }
    // A document type comes before any element, and the parser stops at it.
    if (StartsWith(text, at, "<!")) return true;
    // A tag: each attribute has its '=' outside quoted values, before the closing '>'.
    size_t attributes = 0;
    // These bounds mark the latest run of name characters and survive the space after it, so in
    // xmlns:p = "u" the name is still known when the '=' arrives.
    size_t nameStart = 0;
    size_t nameEnd = 0;
    bool inName = false;
    char quote = 0;
    for (++at; at < text.size(); ++at) {
      const char c = text[at];
      // Inside quotes only the matching quote counts, so title="a>b=c" is one attribute and does
      // not end the tag.
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '>') break;
      if (c == '"' || c == '\'') {
        quote = c;
        inName = false;
        continue;
      }
      if (c == '=') {
        inName = false;
        // Counted before comparing, so exactly kMaxXmlAttributes are accepted and the next one is
        // refused.
        if (++attributes > kMaxXmlAttributes) return false;
        if (IsNamespaceDeclaration(text.substr(nameStart, nameEnd - nameStart)) &&
            ++declarations > kMaxXmlNamespaceDeclarations)
          return false;
        continue;
      }
      if (IsXmlSpace(c)) {
        inName = false;
        continue;
      }
      if (!inName) nameStart = at;
      inName = true;
      nameEnd = at + 1;
    }
  }
  return true;
}

XmlDocHandle ReadXml(std::string_view text, const std::string& name, XmlParseError* error) {
  EnsureLibxmlInitialised();
  // The parser takes its length as an int, so a larger size would be changed by the cast below.
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    if (error) *error = {0, "the document is too large"};
    return nullptr;
  }
  if (!WithinMarkupLimits(text)) {
    if (error) *error = {0, kTooManyAttributesMessage};
    return nullptr;
  }
  std::unique_ptr<xmlParserCtxt, ParserCtxtFree> parser(xmlNewParserCtxt());
  if (!parser) throw std::bad_alloc();
  RefuseDocumentType(*parser->sax);
  // libxml2 keeps the error handler per thread, so this catches this parse's faults only.
  std::optional<XmlParseError> first;
  // The handler in place is saved and put back after the parse: `first` lives on this stack frame,
  // and a handler left pointing to it would later write to dead memory.
  void* previousContext = xmlStructuredErrorContext;
  xmlStructuredErrorFunc previous = xmlStructuredError;
  xmlSetStructuredErrorFunc(&first, &KeepFirstError);
  XmlDocHandle doc(xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()),
                                     name.empty() ? nullptr : name.c_str(), nullptr,
                                     kXmlReadOptions));
  xmlSetStructuredErrorFunc(previousContext, previous);
  if (doc || !error) return doc;
  // This code is what xmlStopParser leaves behind, so it identifies a stop at a document type,
  // which gets its own message in place of any recorded fault.
  if (parser->errNo == XML_ERR_USER_STOP)
    *error = {parser->input ? parser->input->line : 0, kDocumentTypeMessage};
  else
    *error = first.value_or(XmlParseError{0, "unknown error"});
  return doc;
}

XmlNode::XmlNode(std::shared_ptr<const detail::XmlDocumentData> doc, void* node)
    : doc_(std::move(doc)), node_(node) {}

std::string XmlNode::Name() const {
  xmlNodePtr node = AsNode(node_);
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      return QualifiedName(node);
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    // For a processing instruction, libxml2 keeps the target here.
    default:
      return ToText(node->name);
  }
}

std::string XmlNode::LocalName() const {
  xmlNodePtr node = AsNode(node_);
  return HasName(node) ? ToText(node->name) : Name();
}

std::string XmlNode::NamespaceUri() const {
  xmlNodePtr node = AsNode(node_);
  if (!HasName(node) || !node->ns) return {};
  return ToText(node->ns->href);
}

// For an element this joins the text of its descendants too: <a>x<b>y</b></a> gives "xy".
std::string XmlNode::Text() const {
  return Adopt(xmlNodeGetContent(AsNode(node_)));
}

bool XmlNode::IsElement() const {
  return AsNode(node_)->type == XML_ELEMENT_NODE;
}

// Compares the name as written, prefix included, so "x:id" does not find the same attribute under
// another prefix; the overload with a namespace URI does. An attribute that is present but empty
// gives "", not nullopt.
std::optional<std::string> XmlNode::Attribute(std::string_view name) const {
  xmlNodePtr node = AsNode(node_);
  if (node->type != XML_ELEMENT_NODE) return std::nullopt;
  for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
    if (QualifiedName(reinterpret_cast<xmlNodePtr>(attr)) == name)
      return Adopt(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr)));
  }
  return std::nullopt;
}

std::optional<std::string> XmlNode::Attribute(std::string_view localName,
                                              std::string_view namespaceUri) const {
  xmlNodePtr node = AsNode(node_);
  if (node->type != XML_ELEMENT_NODE) return std::nullopt;
  std::string local(localName);
  std::string uri(namespaceUri);
  // A null URI asks for an attribute in no namespace.
  xmlAttrPtr attr = xmlHasNsProp(node, Chars(local), uri.empty() ? nullptr : Chars(uri));
  // xmlHasNsProp may also return a default declared in a document type, which is a different
  // struct and must not be read as an attribute node.
  if (!attr || attr->type != XML_ATTRIBUTE_NODE) return std::nullopt;
  return Adopt(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr)));
}

std::optional<std::string> XmlNode::LookupNamespace(std::string_view prefix) const {
  xmlNodePtr node = AsNode(node_);
  // Declarations sit on elements, so the search for an attribute starts at its parent.
  if (node->type == XML_ATTRIBUTE_NODE) node = node->parent;
  if (!node || node->type != XML_ELEMENT_NODE) return std::nullopt;
  std::string p(prefix);
  // A null prefix asks for the default namespace; the search climbs through the ancestors.
  xmlNsPtr ns = xmlSearchNs(doc_->doc, node, p.empty() ? nullptr : Chars(p));
  if (!ns) return std::nullopt;
  return ToText(ns->href);
}

std::vector<XmlNode> XmlNode::Children() const {
  std::vector<XmlNode> children;
  xmlNodePtr node = AsNode(node_);
  if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE) return children;
  // Text, comments and other non-element nodes are left out; on the document node this yields the
  // top element.
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) children.push_back(XmlNode(doc_, child));
  }
  return children;
}

// Evaluates the full expression and keeps the first node of the set, so it costs as much as
// SelectNodes.
std::optional<XmlNode> XmlNode::SelectSingleNode(std::string_view xpath,
                                                 const XmlNamespaces& namespaces) const {
  auto nodes = Evaluate(doc_->doc, AsNode(node_), xpath, namespaces);
  if (nodes.empty()) return std::nullopt;
  return XmlNode(doc_, nodes.front());
}

std::vector<XmlNode> XmlNode::SelectNodes(std::string_view xpath,
                                          const XmlNamespaces& namespaces) const {
  std::vector<XmlNode> result;
  for (xmlNodePtr node : Evaluate(doc_->doc, AsNode(node_), xpath, namespaces))
    result.push_back(XmlNode(doc_, node));
  return result;
}

XmlDocument::XmlDocument(std::shared_ptr<const detail::XmlDocumentData> doc)
    : doc_(std::move(doc)) {}

// Accepts only text that yields a root element, which DocumentElement relies on. The parser's own
// message is not asked for, so callers see just the general one.
XmlDocument XmlDocument::Parse(std::string_view text) {
  XmlDocHandle doc = ReadXml(text);
  if (!doc || !xmlDocGetRootElement(doc.get())) throw sys::FormatException(kNotWellFormedMessage);
  // release gives up the handle's ownership, leaving XmlDocumentData alone to free the tree.
  return XmlDocument(std::make_shared<const detail::XmlDocumentData>(doc.release()));
}

// Exceptions from the download pass through unchanged, beside the FormatException that Parse
// throws.
XmlDocument XmlDocument::Load(std::string_view url, const HttpOptions& options) {
  return Parse(HttpClient::GetString(url, options));
}

XmlNode XmlDocument::Root() const {
  // libxml2 lays out xmlDoc with the same leading fields as xmlNode, so the cast pointer can be
  // read as a node of type XML_DOCUMENT_NODE.
  return XmlNode(doc_, reinterpret_cast<xmlNodePtr>(doc_->doc));
}

XmlNode XmlDocument::DocumentElement() const {
  return XmlNode(doc_, xmlDocGetRootElement(doc_->doc));
}

// Starts at the document node, above the top element, so a relative path must name that element
// first: "feed/title", not "title".
std::optional<XmlNode> XmlDocument::SelectSingleNode(std::string_view xpath,
                                                     const XmlNamespaces& namespaces) const {
  return Root().SelectSingleNode(xpath, namespaces);
}

std::vector<XmlNode> XmlDocument::SelectNodes(std::string_view xpath,
                                              const XmlNamespaces& namespaces) const {
  return Root().SelectNodes(xpath, namespaces);
}

}  // namespace fdn
