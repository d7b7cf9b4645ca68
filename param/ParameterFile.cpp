/*
 * Writes and reads `.parameters` XML documents. ComposeParameterFile builds the text by string
 * concatenation, escaping attribute values. Its summary reports which records were saved, which
 * were left unread and which lie outside their limits. ReadParameterFile loads a file of bounded
 * size, and ReadParameterText parses it with pugixml and passes the root to Walk. Walk fills the
 * state's imported groups, records and spellings in document order, and each FunCode attaches to
 * the most recent Group before it.
 */
#include "param/ParameterFile.h"

#include <pugixml.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "data/XmlEscape.h"

namespace zmt {

namespace {

constexpr const char* kLineEnd = "\r\n";

// A decimal attribute as the C library reads it: leading blanks and a sign allowed,
// anything after the digits ignored, no digits give 0; clamped to 32 bits.
int32_t DecimalOf(const pugi::xml_node& node, const char* name) {
    // A missing attribute gives an empty string here, so DecimalOf reads 0 for it; "  -12abc"
    // reads as -12.
    const char* text = node.attribute(name).value();
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    // Example: "5000000000" exceeds 2147483647 and comes back as INT32_MAX; strtoll's own overflow
    // to LLONG_MAX clamps the same way.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The elements below the root in document order, without recursion, so a deeply nested
// file cannot exhaust the stack. Elements without attributes are only descended into.
void Walk(const pugi::xml_node& root, ParameterFileState& state) {
    ImportedParameters& imported = state.imported;
    // The group that FunCode elements join; it stays null until the first Group, so FunCode
    // elements before any Group are skipped.
    ParameterGroup* current = nullptr;
    pugi::xml_node node = root.first_child();
    while (node && node != root) {
        // Text, comments and attribute-less elements are not interpreted, but the walk still
        // continues into their children.
        if (node.type() == pugi::node_element && node.first_attribute()) {
            const char* name = node.name();
            if (std::strcmp(name, "Infor") == 0) {
                // Each Infor attribute is taken only when present, so a later Infor overrides just
                // the attributes it names and keeps the rest.
                if (node.attribute("MacAddress"))
                    imported.stationAddress = static_cast<uint32_t>(DecimalOf(node, "MacAddress"));
                if (node.attribute("DataBase"))
                    state.databaseName = node.attribute("DataBase").value();
                if (node.attribute("DeviceType"))
                    state.deviceType = node.attribute("DeviceType").value();
            } else if (std::strcmp(name, "Group") == 0) {
                auto group = std::make_unique<ParameterGroup>();
                // Groups are numbered by their position in file order, starting at 0.
                group->number = static_cast<int32_t>(imported.groups.size());
                group->code = node.attribute("GroupName").value();
                // GroupName is cut by bytes to kCodeBytes, so a longer name is kept only as its
                // leading bytes.
                if (group->code.size() > ParameterGroup::kCodeBytes)
                    group->code.resize(ParameterGroup::kCodeBytes);
                current = group.get();
                imported.groups.push_back(std::move(group));
            } else if (std::strcmp(name, "FunCode") == 0 && current) {
                auto record = std::make_unique<ParameterRecord>();
                record->code = node.attribute("FunCodeName").value();
                record->value = DecimalOf(node, "value");
                record->registerAddress = DecimalOf(node, "registeraddr");
                record->group = current;
                // The group holds a non-owning pointer; the record itself is owned by
                // imported.records and lives until the imported set is cleared.
                current->parameters.push_back(record.get());
                imported.records.push_back(std::move(record));
                // The raw attribute texts are kept in step with records, so the rules can later
                // tell "10" from " 10x", which DecimalOf reads alike.
                imported.spellings.push_back(
                    {node.attribute("value").value(), node.attribute("registeraddr").value()});
            }
        }
        // Next in document order: the first child, else the next sibling of the nearest
        // element that has one.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != root && !node.next_sibling()) node = node.parent();
        if (!node || node == root) break;
        node = node.next_sibling();
    }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string ComposeParameterFile(const ParameterFileHeader& header, const DeviceDatabase& database,
                                 const std::vector<std::string>& rowCodes,
                                 ParameterFileSummary* summary) {
    ParameterFileSummary own;
    ParameterFileSummary& sum = summary ? *summary : own;
    // The caller's summary is reset, so counts never accumulate across calls.
    sum = {};
    // Each record once, also when two groups or two rows list it: a reader refuses a file
    // that names a code twice.
    std::unordered_set<const ParameterRecord*> taken;
    std::string doc;
    char number[64];
    // 1. Declaration and root.
    doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    doc += kLineEnd;
    doc += "<Parameters>";
    doc += kLineEnd;
    // 2. The device.
    std::snprintf(number, sizeof number, "%u", header.macAddress);
    doc += "<Infor MacAddress=\"";
    doc += number;
    doc += "\" DeviceType=\"" + EscapeXmlAttribute(header.deviceType) + "\" DataBase=\"" +
           EscapeXmlAttribute(header.database) + "\"/> ";
    doc += kLineEnd;
    // 3. Every group, with the parameters the list shows of it.
    for (const auto& group : database.groups) {
        // Every database group is written, even when no row selects any of its records, which
        // gives an empty Group element.
        doc += "<Group GroupName=\"" + EscapeXmlAttribute(group->code) + "\"  >";
        doc += kLineEnd;
        for (const std::string& row : rowCodes) {
            // Both tests are prefix tests: row "F00.05" selects group "F00" and, within it, record
            // "F00.05"; a record "F00.0" would match that row as well.
            if (!StartsWith(row, group->code)) continue;
            for (const ParameterRecord* record : group->parameters) {
                // The insert also marks unread records, so each record is either saved or listed
                // as unread at most once across all groups and rows.
                if (!StartsWith(row, record->code) || !taken.insert(record).second) continue;
                if (!record->valueRead) {
                    sum.unread.push_back(record->code);
                    continue;
                }
                // What the drive gave, also outside the limits: the summary names it.
                const int32_t value = record->value;
                // Example: value 70000 with limits 0 to 65535 is still written, and is also listed
                // in outsideLimits.
                if (value < record->minimum || value > record->maximum)
                    sum.outsideLimits.push_back(
                        {record->code, value, record->minimum, record->maximum});
                ++sum.saved;
                doc += "<FunCode FunCodeName=\"" + EscapeXmlAttribute(record->code) + "\"  ";
                // Two 32-bit decimals and the fixed text take at most 47 characters, which fits
                // the 64-byte buffer.
                std::snprintf(number, sizeof number, "value=\"%d\" registeraddr=\"%d\" ", value,
                              record->registerAddress);
                doc += number;
                doc += "/>";
                doc += kLineEnd;
            }
        }
        doc += "</Group>";
        doc += kLineEnd;
    }
    doc += "</Parameters>";
    doc += kLineEnd;
    return doc;
}

std::string WithExtension(const std::string& path, std::string_view extension) {
    // The suffix test is case-sensitive: "set.parameters" is returned as is, while
    // "set.PARAMETERS" gets ".parameters" appended.
    if (path.size() >= extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
        return path;
    return path + std::string(extension);
}

std::string WithParameterExtension(const std::string& path) {
    return WithExtension(path, kParameterFileExtension);
}

bool ReadParameterText(std::string_view text, ParameterFileState& state, std::string* error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        SetError(error, std::string("not an XML document: ") + parsed.description() + " at byte " +
                            std::to_string(parsed.offset));
        return false;
    }
    // The imported set is cleared only after a successful parse, so malformed text leaves it
    // intact; the database name and device type are not cleared here.
    state.imported.Clear();
    const pugi::xml_node root = doc.document_element();
    // A well-formed document with another root still answers true, with the imported set left
    // empty.
    if (!root || std::strcmp(root.name(), "Parameters") != 0) return true;
    Walk(root, state);
    return true;
}

ParameterFileRead ReadParameterFile(const std::string& path, ParameterFileState& state,
                                    std::string* error) {
    std::string text;
    // ReadFileBounded enforces the size limit; any outcome other than Ok or TooLarge becomes
    // Unreadable, with whatever error it set.
    switch (ReadFileBounded(path, kMaxParameterFileBytes, text, error)) {
        case FileRead::Ok:
            break;
        case FileRead::TooLarge:
            SetError(error, path + ": the file is larger than 4 MiB");
            return ParameterFileRead::TooLarge;
        default:
            return ParameterFileRead::Unreadable;
    }
    // Empty text is caught before parsing, so it reports Empty rather than NotXml.
    if (text.empty()) {
        SetError(error, path + ": the file is empty");
        return ParameterFileRead::Empty;
    }
    if (!ReadParameterText(text, state, error)) {
        // Prefixes the path to the parser message that ReadParameterText has already stored.
        if (error) *error = path + ": " + *error;
        return ParameterFileRead::NotXml;
    }
    return ParameterFileRead::Loaded;
}

}  // namespace zmt
