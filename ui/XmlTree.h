#pragma once
// Layout files as a plain tree: elements with their names, attributes and line numbers,
// knowing nothing of controls. Read with pugixml; the tree is bounded in depth so that no
// file can exhaust the stack of the code that walks it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zmt::ui {

struct XmlAttribute {
    std::string name;
    std::string value;
};

struct XmlElement {
    std::string name;
    int line = 0;  // 1-based line of the element's start in the file
    std::vector<XmlAttribute> attributes;
    std::vector<XmlElement> children;

    // The value of attribute `name`, or nullptr.
    const std::string* Attribute(std::string_view name) const;
};

inline constexpr int kMaxXmlDepth = 200;
// Largest file the UI library reads (layouts, their includes, XML documents).
inline constexpr size_t kMaxXmlFileBytes = 4u << 20;

// Reads a regular file of at most `maxBytes`. False with the reason in `error` for anything
// else: a missing file, a folder, a device or FIFO (never read: they may not end), or a file
// that is (or grows) larger.
bool ReadBoundedFile(const std::string& path, size_t maxBytes, std::string& out,
                     std::string& error);

struct XmlParseResult {
    std::optional<XmlElement> root;  // the document element; empty on error
    std::string error;               // why reading failed
    int errorLine = 0;
};

// The document: load from text, from a file or from memory, then walk the plain tree.
class XmlDocument {
  public:
    bool LoadFromString(std::string_view text);
    bool LoadFromFile(const std::string& path);

    const XmlElement* GetRoot() const { return root_ ? &*root_ : nullptr; }
    const std::string& GetLastError() const { return error_; }
    int GetLastErrorLine() const { return errorLine_; }

  private:
    std::optional<XmlElement> root_;
    std::string error_;
    int errorLine_ = 0;
};

XmlParseResult ParseXml(std::string_view text);

}  // namespace zmt::ui
