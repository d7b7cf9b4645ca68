/*
 * Parses XML text with pugixml and copies it into a plain XmlElement tree that carries names,
 * attributes and line numbers, with a cap on nesting depth and, for files, on size. ParseXml
 * returns either a root or an error with its line. XmlDocument keeps the outcome of the last load.
 * Line numbers come from LineIndex, which maps a byte offset to a line by binary search over the
 * offsets where lines start.
 */
#include "ui/XmlTree.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>

#include "core/FileAccess.h"

namespace zmt::ui {
namespace {

// Line numbers from byte offsets.
class LineIndex {
  public:
    explicit LineIndex(std::string_view text) {
        starts_.push_back(0);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') starts_.push_back(i + 1);
    }
    // Lines count from 1: for "a\nb" the starts are 0 and 2, so offset 0 gives 1 and offset 2
    // gives 2; a negative offset gives 0.
    int LineOf(ptrdiff_t offset) const {
        if (offset < 0) return 0;
        auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<size_t>(offset));
        return static_cast<int>(it - starts_.begin());
    }

  private:
    std::vector<size_t> starts_;
};

// Copies the pugixml tree without recursion (an explicit stack), stopping at kMaxXmlDepth.
bool Convert(const pugi::xml_node& root, const LineIndex& lines, XmlElement& out,
             std::string& error, int& errorLine) {
    struct Frame {
        pugi::xml_node node;
        XmlElement* element;
        int depth;
    };
    std::vector<Frame> stack;
    out.name = root.name();
    out.line = lines.LineOf(root.offset_debug());
    stack.push_back({root, &out, 1});
    while (!stack.empty()) {
        // The frame is copied off before popping; it holds pointers, not elements.
        Frame f = stack.back();
        stack.pop_back();
        for (auto a : f.node.attributes()) f.element->attributes.push_back({a.name(), a.value()});
        // Only element children count; text and comment nodes are dropped.
        size_t count = 0;
        for (auto c : f.node.children())
            if (c.type() == pugi::node_element) ++count;
        if (count == 0) continue;
        // The limit fails only an element that has element children, so a leaf may sit at
        // kMaxXmlDepth; the error line reported is that of the parent.
        if (f.depth >= kMaxXmlDepth) {
            error = "elements nested deeper than " + std::to_string(kMaxXmlDepth);
            errorLine = lines.LineOf(f.node.offset_debug());
            return false;
        }
        // The vector is sized before pointers into it are taken.
        f.element->children.resize(count);
        // Growing children with push_back could reallocate and leave the element pointers already
        // pushed onto the stack dangling; each element's children are filled exactly once.
        size_t i = 0;
        for (auto c : f.node.children()) {
            if (c.type() != pugi::node_element) continue;
            XmlElement& child = f.element->children[i++];
            child.name = c.name();
            child.line = lines.LineOf(c.offset_debug());
            // Children are pushed in document order and popped in reverse, which changes only the
            // order of visits, not where each child is stored.
            stack.push_back({c, &child, f.depth + 1});
        }
    }
    return true;
}

}  // namespace

bool ReadBoundedFile(const std::string& path, size_t maxBytes, std::string& out,
                     std::string& error) {
    // True only for FileRead::Ok; any other status leaves the reason in error.
    return ReadFileBounded(path, maxBytes, out, &error) == FileRead::Ok;
}

// A linear scan that returns the first attribute with this name, or nullptr when there is none.
const std::string* XmlElement::Attribute(std::string_view name) const {
    for (const auto& a : attributes)
        if (a.name == name) return &a.value;
    return nullptr;
}

XmlParseResult ParseXml(std::string_view text) {
    XmlParseResult result;
    LineIndex lines(text);
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // A parse error reports pugixml's description and the line of its error offset.
    if (!parsed) {
        result.error = parsed.description();
        result.errorLine = lines.LineOf(parsed.offset);
        return result;
    }
    pugi::xml_node root = doc.document_element();
    if (!root) {
        result.error = "no root element";
        return result;
    }
    XmlElement element;
    // On a depth failure result.root stays empty, while error and errorLine carry the cause.
    if (!Convert(root, lines, element, result.error, result.errorLine)) return result;
    result.root = std::move(element);
    return result;
}

bool XmlDocument::LoadFromString(std::string_view text) {
    XmlParseResult r = ParseXml(text);
    // Every field is replaced, so a failed load also drops the previous tree.
    root_ = std::move(r.root);
    error_ = std::move(r.error);
    errorLine_ = r.errorLine;
    return root_.has_value();
}

bool XmlDocument::LoadFromFile(const std::string& path) {
    std::string text, error;
    if (!ReadBoundedFile(path, kMaxXmlFileBytes, text, error)) {
        root_.reset();
        error_ = std::move(error);
        errorLine_ = 0;
        return false;
    }
    return LoadFromString(text);
}

}  // namespace zmt::ui
