#include "ui/detail/XmlTree.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <iterator>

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
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    e.attributes.emplace_back(Str(a->name), Str(value));
    xmlFree(value);
  }
  for (xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE)
      e.children.push_back(Convert(c));
    else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
      e.text += Str(c->content);
  }
  return e;
}

struct FirstError {
  bool seen = false;
  int line = 0;
  std::string message;
};

// The first fault is the one that names the real mistake; later ones follow from it.
void KeepFirst(void* context, const xmlError* error) {
  auto* first = static_cast<FirstError*>(context);
  if (first->seen || !error) return;
  first->seen = true;
  first->line = error->line;
  first->message = error->message ? error->message : "unknown error";
}

}  // namespace

XmlElement ParseXmlFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UIStoryboardException(path + ": the file is missing or cannot be read.");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FirstError first;
  xmlSetStructuredErrorFunc(&first, reinterpret_cast<xmlStructuredErrorFunc>(&KeepFirst));
  xmlDocPtr doc = xmlReadMemory(content.data(), static_cast<int>(content.size()), path.c_str(),
                                nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (!doc) {
    std::string what = first.seen ? first.message : "unknown error";
    while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
    int line = first.line;
    throw UIStoryboardException(path + ", line " + std::to_string(line) +
                                ": not well-formed XML (" + what + ").");
  }
  XmlElement root = Convert(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return root;
}

}  // namespace ui::detail
