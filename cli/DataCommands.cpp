// describe, texts: the device databases and the resource texts.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "core/JsonText.h"
#include "data/CellFormat.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ResourceTexts.h"
#include "data/Utf8ToAnsi.h"

namespace zmt::cli {

namespace {

// A JSON string literal of a database text (invalid UTF-8 bytes become '?').
std::string Json(const std::string& text) {
    // Converts the text, escapes it for JSON and wraps it in quotes.
    return "\"" + JsonEscape(Utf8ToAnsi(text)) + "\"";
}

std::string Num(int32_t v) {
    return std::to_string(v);
}

// The cell text a parameter's default value shows ("" where the rules leave it alone).
std::string DefaultDisplay(const ParameterRecord& p) {
    // Builds a one-cell row with the default raw value, the type code and the limits. It then lets
    // FormatCellValue produce the text a cell would show. The row points at the local cell, and
    // both live until the text is taken.
    PlainValueCell cell;
    PlainCellRow row;
    row.raw = p.defaultValue;
    row.code = p.dataTypeCode;
    row.minimum = p.minimum;
    row.maximum = p.maximum;
    row.cell = &cell;
    FormatCellValue(&cell, &row);
    return cell.GetText();
}

std::string ParameterJson(const DeviceDatabase& db, const ParameterRecord& p) {
    std::string choices;
    // Choices are the SelectList rows for this parameter's register, joined with commas and no
    // trailing comma; with none, the array stays empty.
    for (const SelectListRecord* s : db.ChoicesFor(p.registerAddress)) {
        if (!choices.empty()) choices += ",";
        choices += Json(s->text);
    }
    return "{\"code\":" + Json(p.code) + ",\"register\":" + Num(p.registerAddress) +
           ",\"name\":" + Json(p.name) + ",\"min\":" + Num(p.minimum) +
           ",\"max\":" + Num(p.maximum) + ",\"default\":" + Num(p.defaultValue) +
           ",\"type\":" + Json(p.dataTypeCode) + ",\"minText\":" + Json(p.minimumText) +
           ",\"maxText\":" + Json(p.maximumText) + ",\"defaultText\":" + Json(p.defaultText) +
           ",\"note\":" + Json(p.noteText) + ",\"choices\":[" + choices +
           "],\"defaultDisplay\":" + Json(DefaultDisplay(p)) + "}";
}

// Writes the list as a JSON array with one element per line.
template <typename List, typename Fn>
void PrintArray(const char* key, const List& list, Fn element, bool last = false) {
    // The first element goes on a new line without a comma. An empty list prints `"key": [],`,
    // while a non-empty one ends with `]` on its own line, indented two spaces. `last` drops the
    // trailing comma, and only the final array passes true, so the object closes validly.
    std::printf("  \"%s\": [", key);
    bool first = true;
    for (const auto& item : list) {
        std::printf("%s\n    %s", first ? "" : ",", element(item).c_str());
        first = false;
    }
    std::printf("%s]%s\n", first ? "" : "\n  ", last ? "" : ",");
}

// Prints groups with their nested parameters first, then one array per record kind. The same
// leading-comma pattern as PrintArray is used at each nesting level.
void PrintDatabase(const DeviceDatabase& db) {
    std::printf("{\n  \"groups\": [");
    bool firstGroup = true;
    for (const auto& g : db.groups) {
        std::printf("%s\n    {\"number\":%d,\"code\":%s,\"title\":%s,\"extra\":%d,\"parameters\":[",
                    firstGroup ? "" : ",", g->number, Json(g->code).c_str(), Json(g->title).c_str(),
                    g->extra);
        bool first = true;
        for (const ParameterRecord* p : g->parameters) {
            std::printf("%s\n      %s", first ? "" : ",", ParameterJson(db, *p).c_str());
            first = false;
        }
        std::printf("%s]}", first ? "" : "\n    ");
        firstGroup = false;
    }
    std::printf("%s],\n", firstGroup ? "" : "\n  ");

    // Parameters whose group pointer is null, printed by code only.
    std::vector<const ParameterRecord*> unlisted;
    for (const auto& p : db.parameters) {
        if (!p->group) unlisted.push_back(p.get());
    }
    PrintArray("unlisted", unlisted, [](const ParameterRecord* p) { return Json(p->code); });
    PrintArray("monitor", db.monitorParams, [](const MonitorParamRecord& m) {
        return "{\"name\":" + Json(m.name) + ",\"register\":" + Num(m.registerAddress) +
               ",\"type\":" + Json(m.dataTypeCode) + "}";
    });
    PrintArray("stateWords", db.stateWords, [](const StateWordRecord& s) {
        return "{\"register\":" + Num(s.registerAddress) + ",\"name\":" + Json(s.name) +
               ",\"reference\":" + Num(s.reference) + ",\"kind\":" + Num(s.testKind) + "}";
    });
    PrintArray("alarmWords", db.alarmWords, [](const AlarmWordRecord& a) {
        return "{\"register\":" + Num(a.registerAddress) + ",\"name\":" + Json(a.name) +
               ",\"number\":" + Num(a.number) + "}";
    });
    PrintArray("operateWords", db.operateWords, [](const OperateWordRecord& o) {
        return "{\"register\":" + Num(o.registerAddress) + ",\"caption\":" + Json(o.caption) +
               ",\"value\":" + Num(o.commandValue) + "}";
    });
    PrintArray(
        "settings", db.selfDef,
        [](const SelfDefRecord& s) {
            return "{\"number\":" + Num(s.number) + ",\"name\":" + Json(s.name) +
                   ",\"register\":" + Num(s.registerAddress) + ",\"min\":" + Num(s.minimum) +
                   ",\"max\":" + Num(s.maximum) + ",\"type\":" + Json(s.dataTypeCode) + "}";
        },
        true);
    std::printf("}\n");
}

}  // namespace

int CmdDescribe(const Args& args) {
    // --db is the only option, and it takes a value.
    const ParsedCommandLine line = ParseCommandLine(args, {{"--db", true}});
    if (line.help) {
        std::printf(
            "usage: zmt-cli describe --db FILE\n"
            "Loads a device database as the program does and prints its model as JSON.\n"
            "Exit status 2 when the file cannot be loaded (the reason goes to stderr).\n");
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "zmt-cli describe: %s\n", line.error.c_str());
        return 2;
    }
    std::string file;
    // If --db is given more than once, the last value wins, because the loop overwrites `file`.
    for (const CommandLineItem& item : line.items) file = item.value;  // only --db
    if (file.empty()) {
        std::fprintf(stderr, "usage: zmt-cli describe --db FILE\n");
        return 2;
    }
    ProjectDevice device;
    std::string error;
    // Any result other than 1 is a failure, and it exits with 2 as the usage text states.
    if (LoadDeviceDatabase(file, &device, &error) != 1) {
        std::fprintf(stderr, "zmt-cli describe: %s\n", error.c_str());
        return 2;
    }
    PrintDatabase(*device.database);
    return 0;
}

int CmdTexts(const Args& args) {
    const ParsedCommandLine line = ParseCommandLine(args, {{"--language", true}, {"--db", true}});
    if (line.help) {
        std::printf(
            "usage: zmt-cli texts [--language en|cn] [--db FILE]\n"
            "Prints the numbered resource texts, one per line. Without --language the\n"
            "language selected in the resource database is used; FILE defaults to\n"
            "DataBase/Resource.db beside the program.\n");
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "zmt-cli texts: %s\n", line.error.c_str());
        return 2;
    }
    // Staying at 0 leaves the choice to LoadResourceTexts; per the usage text, the language
    // selected in the resource database is then used.
    int language = 0;
    std::string file = ResourceDatabasePath();
    // The options may come in any order. A repeated --db takes the last value, and an unknown
    // language exits with 2 straight away.
    for (const CommandLineItem& item : line.items) {
        if (item.name == "--language") {
            const std::string& l = item.value;
            if (l == "en") {
                language = kResourceEnglish;
            } else if (l == "cn") {
                language = kResourceChinese;
            } else {
                std::fprintf(stderr, "zmt-cli texts: --language takes en or cn\n");
                return 2;
            }
        } else {
            file = item.value;
        }
    }
    ResourceTexts texts;
    std::string error;
    if (!LoadResourceTexts(file, texts, &error, language)) {
        std::fprintf(stderr, "zmt-cli texts: %s\n", error.c_str());
        return 2;
    }
    // Numbers between the areas' ranges have no row: they are left out.
    for (size_t n = 1; n <= texts.texts.size(); ++n) {
        const std::string& text = texts.texts[n - 1];
        if (text.empty() || text == kTextResourceError) continue;
        std::printf("%zu: %s\n", n, text.c_str());
    }
    return 0;
}

}  // namespace zmt::cli
