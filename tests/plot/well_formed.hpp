// Whether a document is well-formed XML, by libxml2's parser: what a browser
// needs of an SVG before it draws anything. No network, no entities loaded,
// no recovery: the first error fails the document.
#pragma once

#include <libxml/parser.h>

#include <string>
#include <string_view>

namespace plot_test {

inline void ignore_xml_message(void*, const char*, ...) {}

// Empty when `bytes` parse as one well-formed XML document; else the
// parser's first message.
inline std::string xml_error(std::string_view bytes) {
    static const bool quiet = [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, ignore_xml_message);
        return true;
    }();
    (void)quiet;
    const xmlDocPtr doc =
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "doc.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc) {
        xmlFreeDoc(doc);
        return {};
    }
    const xmlError* e = xmlGetLastError();
    return e && e->message ? std::string(e->message) : std::string("not well-formed");
}

// The text of the first element named `name` (such as "title"), or nothing
// when there is none or the document is not well-formed.
inline std::string element_text(std::string_view bytes, const char* name) {
    const xmlDocPtr doc =
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "doc.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return {};
    std::string text;
    const auto find = [&](auto&& self, xmlNodePtr node) -> bool {
        for (; node; node = node->next) {
            if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0) {
                xmlChar* content = xmlNodeGetContent(node);
                text = reinterpret_cast<const char*>(content);
                xmlFree(content);
                return true;
            }
            if (self(self, node->children)) return true;
        }
        return false;
    };
    find(find, xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return text;
}

} // namespace plot_test
