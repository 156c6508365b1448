/*
 * Reads an XML file into a tree of XmlElement values that no longer depends on the parser's
 * document. The file is loaded whole, parsed by fdn::ReadXml and copied recursively from its root
 * element. An unreadable file and malformed XML both throw UIStoryboardException, the second with
 * the line of the error.
 */
#include "ui/detail/XmlTree.h"

#include <fstream>
#include <iterator>

#include "foundation/XmlRead.h"
#include "ui/UIStoryboard.h"

namespace ui::detail {
namespace {

std::string Str(const xmlChar* s) {
  return s ? reinterpret_cast<const char*>(s) : "";
}

XmlElement Convert(xmlNode* node) {
  XmlElement e;
  e.name = Str(node->name);
  e.line = static_cast<int>(xmlGetLineNo(node));
  for (xmlAttr* a = node->properties; a; a = a->next) {
    // libxml2 allocates this string, so it is freed once Str has copied it.
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    e.attributes.emplace_back(Str(a->name), Str(value));
    xmlFree(value);
  }
  // Text around child elements is joined: "x", a child, then "y" gives the text "xy". Comments are
  // dropped.
  for (xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE)
      e.children.push_back(Convert(c));
    else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
      e.text += Str(c->content);
  }
  return e;
}

}  // namespace

XmlElement ParseXmlFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UIStoryboardException(path + ": the file is missing or cannot be read.");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fdn::XmlParseError error;
  fdn::XmlDocHandle doc = fdn::ReadXml(content, path, &error);
  if (!doc) {
    throw UIStoryboardException(path + ", line " + std::to_string(error.line) +
                                ": not well-formed XML (" + error.message + ").");
  }
  return Convert(xmlDocGetRootElement(doc.get()));
}

}  // namespace ui::detail
