#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/HttpClient.h"

namespace fdn {

// libxml2 checks each attribute of an element against all the others, and each declaration
// against the element's earlier ones, so its work grows with the square of an element's
// attributes: a reply of 2 MB with one element of 200,000 attributes held a worker for half a
// minute. Our documents use a handful per element.
inline constexpr std::size_t kMaxXmlAttributes = 64;
// Namespace declarations in a whole document: every prefixed name is looked up among those in
// scope. Our documents declare a few, on the root or on each record.
inline constexpr std::size_t kMaxXmlNamespaceDeclarations = 1024;

// Whether the text keeps within the two bounds above; checked in one pass before libxml2 reads
// it. Text that is not well-formed may pass: the parser then refuses it.
bool WithinMarkupLimits(std::string_view text);

// Prefix → namespace URI, for prefixes used in XPath expressions.
using XmlNamespaces = std::vector<std::pair<std::string, std::string>>;

namespace detail {
struct XmlDocumentData;
}

// A node of a parsed document: an element, an attribute, text, a comment... Copies are cheap and
// keep the document alive. A document is read-only once parsed, so nodes may be read from any
// thread.
class XmlNode {
 public:
  // The qualified name ("soap:Envelope"); "#text" for text nodes.
  std::string Name() const;
  std::string LocalName() const;
  // Empty when the node has no namespace.
  std::string NamespaceUri() const;
  // The text content: all descendant text, concatenated.
  std::string Text() const;
  bool IsElement() const;

  // An attribute by its qualified name as written ("id", "xsi:type").
  std::optional<std::string> Attribute(std::string_view name) const;
  // An attribute by local name and namespace URI, whatever prefix the document used.
  std::optional<std::string> Attribute(std::string_view localName,
                                       std::string_view namespaceUri) const;
  // The namespace URI bound to `prefix` ("" for the default namespace) in scope at this node.
  std::optional<std::string> LookupNamespace(std::string_view prefix) const;

  // Child elements only, in document order.
  std::vector<XmlNode> Children() const;

  // XPath relative to this node. An expression that is not valid XPath, or uses a prefix missing
  // from `namespaces`, throws sys::FormatException.
  std::optional<XmlNode> SelectSingleNode(std::string_view xpath,
                                          const XmlNamespaces& namespaces = {}) const;
  std::vector<XmlNode> SelectNodes(std::string_view xpath,
                                   const XmlNamespaces& namespaces = {}) const;

 private:
  friend class XmlDocument;
  XmlNode(std::shared_ptr<const detail::XmlDocumentData> doc, void* node);

  std::shared_ptr<const detail::XmlDocumentData> doc_;
  void* node_ = nullptr;
};

// A parsed XML document (libxml2). Parsing never touches the network and never expands entities
// into the tree; DTDs are not loaded.
class XmlDocument {
 public:
  // Throws sys::FormatException when the text is not well-formed XML.
  static XmlDocument Parse(std::string_view text);
  // GET of the URL (blocking), then Parse. Throws HttpError (transport or HTTP status) or
  // sys::FormatException.
  static XmlDocument Load(std::string_view url, const HttpOptions& options = {});

  XmlNode DocumentElement() const;
  // XPath from the document root; errors as XmlNode's.
  std::optional<XmlNode> SelectSingleNode(std::string_view xpath,
                                          const XmlNamespaces& namespaces = {}) const;
  std::vector<XmlNode> SelectNodes(std::string_view xpath,
                                   const XmlNamespaces& namespaces = {}) const;

 private:
  explicit XmlDocument(std::shared_ptr<const detail::XmlDocumentData> doc);
  XmlNode Root() const;

  std::shared_ptr<const detail::XmlDocumentData> doc_;
};

}  // namespace fdn
