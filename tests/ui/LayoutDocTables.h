#pragma once
// The attribute tables of docs/ui-layout.md: each follows a marker
// "<!-- attributes: Element -->" and names the class's own attributes in backticks in its
// first column. Tests compare them with the property table.

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "ui/PropertyTable.h"

namespace zmt::ui::doctables {

// Element name -> documented attribute names; empty when the file cannot be read.
inline std::map<std::string, std::set<std::string>> DocumentedAttributes(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::set<std::string>> documented;
    std::string line, current;
    const std::regex marker(R"(<!-- attributes: (\w+) -->)");
    const std::regex code("`([a-z0-9]+)`");
    bool inTable = false;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, marker)) {
            current = m[1];
            documented[current];
            inTable = false;
            continue;
        }
        if (current.empty()) continue;
        if (line.rfind("|", 0) == 0) {
            inTable = true;
            std::string first = line.substr(1, line.find('|', 1) - 1);
            for (std::sregex_iterator it(first.begin(), first.end(), code), end; it != end; ++it)
                documented[current].insert((*it)[1]);
        } else if (inTable) {
            current.clear();
            inTable = false;
        }
    }
    return documented;
}

// The attributes `info` itself can set (its base's not included).
inline std::set<std::string> OwnSettableAttributes(const ClassInfo& info) {
    std::set<std::string> own;
    for (const PropertyInfo& p : info.OwnProperties())
        if (p.set) own.insert(p.name);
    return own;
}

}  // namespace zmt::ui::doctables
