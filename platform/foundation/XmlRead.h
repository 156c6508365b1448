#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

#include "foundation/Xml.h"

namespace fdn {

// The first fault of a document that did not parse: its line (0 when unknown) and libxml2's
// message.
struct XmlParseError {
  int line = 0;
  std::string message;
};

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocHandle = std::unique_ptr<xmlDoc, XmlDocFree>;

// How outside XML is read here, by the tree reader below and by streaming readers alike: no
// network, no entity substitution, no DTD loading; errors come back to the reader, not to stderr;
// CDATA as text.
inline constexpr int kXmlReadOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

// libxml2's one-time set-up, before its first parse in the process: its messages go nowhere, on
// every thread (a hostile document would otherwise fill standard error). Any thread.
void EnsureLibxmlInitialised();

// Makes a SAX handler (libxml2's tree builder or a streaming reader's own) refuse a document type:
// parsing stops where one begins, before its declarations are read, and the document counts as
// not well-formed. Nothing we read declares one, and its entities would make values far larger
// than the text they stand in. The one place outside XML is refused a DTD.
void RefuseDocumentType(xmlSAXHandler& handler);

// The one way the tree reads XML into libxml2's tree, for code that walks that tree itself
// (XmlDocument, the SOAP envelope reader, the storyboard reader). The text is outside input: no
// network, no document type (RefuseDocumentType), no element past the markup limits, libxml2's
// default size limits (no huge-text mode); CDATA comes back as text. Nothing is printed. Returns
// null when the text is not well-formed XML, with the first fault in `*error` when given; `name`
// names the document in libxml2's messages (a file path).
XmlDocHandle ReadXml(std::string_view text, const std::string& name = {},
                     XmlParseError* error = nullptr);

}  // namespace fdn
