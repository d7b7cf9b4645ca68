#include "data/DeviceCatalog.h"

#include <pugixml.hpp>

#include <cstring>

#include "core/FileAccess.h"

namespace zmt {

namespace {

// The catalog lists a few dozen device types: far less than this.
constexpr std::size_t kMaxCatalogFileBytes = 4u << 20;

std::string Attr(const pugi::xml_node& node, const char* name) {
    return node.attribute(name).value();
}

// Walks the elements below `root` in document order without recursion (a deeply nested
// file cannot exhaust the stack). Groups open at "Inventer" and "Servo"; a "Device"
// joins the group opened last. Only elements with attributes count.
void Walk(const pugi::xml_node& root, DeviceCatalog& catalog) {
    CatalogGroup* current = nullptr;
    pugi::xml_node node = root.first_child();
    while (node && node != root) {
        if (node.type() == pugi::node_element && node.first_attribute()) {
            const char* name = node.name();
            if (std::strcmp(name, "Inventer") == 0 || std::strcmp(name, "Servo") == 0) {
                auto group = std::make_unique<CatalogGroup>();
                group->name = name;
                group->company = Attr(node, "company");
                current = group.get();
                catalog.push_back(std::move(group));
            } else if (std::strcmp(name, "Device") == 0 && current) {
                auto entry = std::make_unique<CatalogEntry>();
                entry->company = Attr(node, "company");
                entry->type = Attr(node, "type");
                entry->Picture = Attr(node, "Picture");
                entry->Database = Attr(node, "Database");
                entry->Version = Attr(node, "Version");
                entry->CommType = Attr(node, "CommType");
                current->entries.push_back(std::move(entry));
            }
        }
        // Next in document order: first child, else next sibling, else a parent's sibling.
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        if (node == root) break;
        node = node.next_sibling();
    }
}

}  // namespace

bool LoadDeviceCatalog(const std::string& source, const std::string& resourceFolder,
                       DeviceCatalog& catalog, std::string* error) {
    pugi::xml_document doc;
    pugi::xml_parse_result result;
    std::string where;
    if (!source.empty() && source[0] == '<') {
        where = "catalog text";
        result =
            doc.load_buffer(source.data(), source.size(), pugi::parse_default, pugi::encoding_utf8);
    } else {
        where = resourceFolder.empty() ? source : resourceFolder + "/" + source;
        std::string text;
        if (ReadFileBounded(where, kMaxCatalogFileBytes, text, error) != FileRead::Ok) return false;
        result =
            doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    }
    if (!result) {
        if (error) {
            *error = where + ": " + result.description() + " (at byte " +
                     std::to_string(result.offset) + ")";
        }
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "DeviceList") != 0) {
        if (error) *error = where + ": the root element is not DeviceList";
        return false;
    }
    catalog.clear();
    Walk(root, catalog);
    return true;
}

}  // namespace zmt
