// params: parameter sets between drives and `.parameters` files from a terminal, on the
// same runtime as the program. save reads a drive into a file, load writes a file to a
// drive (and reads it back with --verify), diff lists what a drive holds differently from
// a file, copy writes parameters of one drive to others and reads them back.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "data/DeviceDatabaseLoader.h"
#include "param/CopyReport.h"
#include "param/ParameterFile.h"

namespace zmt::cli {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Usage(FILE* out) {
    std::fputs(
        "usage: zmt-cli params read --port P --station S --db DB [--json]\n"
        "       zmt-cli params save --port P --station S --db DB FILE\n"
        "       zmt-cli params load FILE --port P --station S [--verify]\n"
        "       zmt-cli params diff FILE --port P --station S\n"
        "       zmt-cli params copy --port P --from S --to LIST --db DB [--codes F01.00,F02.*]\n"
        "DB is a database name in DataBase/ beside the program (AV600 or AV600.db) or a path.\n"
        "LIST is stations such as 2,3,5-8. diff prints 'code file-value drive-value' for each\n"
        "parameter that differs. Exit status 1 when anything failed or differed.\n",
        out);
    std::fputs(LinkOptionsUsage(), out);
}

bool ParseStation(const std::string& text, uint32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > 247) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ParseStationList(const std::string& text, std::vector<uint32_t>& out) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma - start);
        const size_t dash = part.find('-');
        uint32_t a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!ParseStation(part, a)) return false;
            b = a;
        } else if (!ParseStation(part.substr(0, dash), a) ||
                   !ParseStation(part.substr(dash + 1), b) || b < a) {
            return false;
        }
        for (uint32_t s = a; s <= b; ++s) out.push_back(s);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out.empty();
}

// A database name ("AV600", "AV600.db") in the program's DataBase folder, or a path.
std::string DatabaseFile(const std::string& db) {
    if (db.find('/') != std::string::npos) return db;
    return DatabasePath(WithExtension(db, ".db"));
}

// The device type a database stands for: its file name without ".db".
std::string TypeOfDatabase(const std::string& file) {
    std::string name = file.substr(file.rfind('/') + 1);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0)
        name.resize(name.size() - 3);
    return name;
}

// Whether `code` is named by the --codes list ("F01.00,F02.*"; empty: every code).
bool CodeSelected(const std::vector<std::string>& patterns, const std::string& code) {
    if (patterns.empty()) return true;
    for (const std::string& p : patterns) {
        if (!p.empty() && p.back() == '*') {
            if (code.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0) return true;
        } else if (p == code) {
            return true;
        }
    }
    return false;
}

struct Options {
    std::string verb;
    std::string file;
    std::string db;
    uint32_t station = 0;
    uint32_t from = 0;
    std::vector<uint32_t> to;
    std::vector<std::string> codes;
    bool verify = false;
};

std::string Parse(const Args& args, Options& o) {
    if (args.empty()) return "give save, load, diff or copy";
    o.verb = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--verify") {
            o.verify = true;
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            if (!o.file.empty()) return "one file only";
            o.file = a;
            continue;
        }
        if (i + 1 >= args.size()) return a + " needs a value";
        const std::string& v = args[++i];
        if (a == "--station") {
            if (!ParseStation(v, o.station)) return "--station: a number from 1 to 247";
        } else if (a == "--from") {
            if (!ParseStation(v, o.from)) return "--from: a number from 1 to 247";
        } else if (a == "--to") {
            if (!ParseStationList(v, o.to)) return "--to: stations such as 2,3,5-8";
        } else if (a == "--db") {
            o.db = v;
        } else if (a == "--codes") {
            size_t start = 0;
            while (start <= v.size()) {
                const size_t comma = v.find(',', start);
                o.codes.push_back(v.substr(start, comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else {
            return "unknown option '" + a + "'";
        }
    }
    if (o.verb == "save" && (o.station == 0 || o.db.empty() || o.file.empty()))
        return "save needs --station, --db and a file";
    if ((o.verb == "load" || o.verb == "diff") && (o.station == 0 || o.file.empty()))
        return o.verb + " needs a file and --station";
    if (o.verb == "copy" && (o.from == 0 || o.to.empty() || o.db.empty()))
        return "copy needs --from, --to and --db";
    if (o.verb != "save" && o.verb != "load" && o.verb != "diff" && o.verb != "copy")
        return "unknown params command '" + o.verb + "'";
    return {};
}

// One read of a register: its value, or nothing (the reason printed on stderr).
std::optional<uint16_t> ReadRegister(LinkExchange& link, uint32_t station, int32_t address) {
    const auto reply = link.Exchange(MakeReadRequest(station, static_cast<uint16_t>(address), 1));
    if (!reply || reply->functionCode == kFuncNoAnswer) {
        std::fprintf(stderr, "station %u register 0x%04X: no answer\n", station, address);
        return std::nullopt;
    }
    if (reply->functionCode != kFuncRead) {
        std::fprintf(stderr, "station %u register 0x%04X: exception %u\n", station, address,
                     reply->data[0]);
        return std::nullopt;
    }
    return reply->Word(0);
}

// One write; true when the drive echoed it.
bool WriteRegister(LinkExchange& link, uint32_t station, int32_t address, uint16_t value) {
    const auto reply =
        link.Exchange(MakeWriteRequest(station, static_cast<uint16_t>(address), value));
    if (reply && reply->functionCode == kFuncWrite) return true;
    if (!reply || reply->functionCode == kFuncNoAnswer)
        std::fprintf(stderr, "station %u register 0x%04X: no answer\n", station, address);
    else
        std::fprintf(stderr, "station %u register 0x%04X: exception %u\n", station, address,
                     reply->data[0]);
    return false;
}

int Save(LinkExchange& link, const Options& o) {
    ProjectDevice device;
    std::string error;
    const std::string file = DatabaseFile(o.db);
    if (LoadDeviceDatabase(file, &device, &error) != 1) {
        std::fprintf(stderr, "zmt-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    int failed = 0;
    std::vector<std::string> rows;
    for (const auto& group : device.database->groups) {
        for (ParameterRecord* record : group->parameters) {
            rows.push_back(record->code);
            if (record->valueRead) continue;  // listed in two groups: read once
            if (auto v = ReadRegister(link, o.station, record->registerAddress)) {
                record->value = *v;
                record->valueRead = true;
            } else {
                ++failed;
            }
        }
    }
    const std::string text =
        ComposeParameterFile({o.station, TypeOfDatabase(file), file.substr(file.rfind('/') + 1)},
                             *device.database, rows);
    const std::string path = WithParameterExtension(o.file);
    if (!WriteFileAtomically(path, text, &error)) {
        std::fprintf(stderr, "zmt-cli: %s\n", error.c_str());
        return kExitFailed;
    }
    std::printf("%zu parameters saved to %s, %d failed\n", rows.size(), path.c_str(), failed);
    return failed ? kExitFailed : kExitOk;
}

bool LoadFile(const std::string& path, ParameterFileState& state) {
    std::string error;
    if (ReadParameterFile(path, state, &error) != ParameterFileRead::Loaded) {
        std::fprintf(stderr, "zmt-cli: %s\n", error.c_str());
        return false;
    }
    return true;
}

int LoadOrDiff(LinkExchange& link, const Options& o) {
    ParameterFileState state;
    if (!LoadFile(o.file, state)) return kExitUsage;
    int failed = 0, differ = 0, written = 0;
    for (const auto& record : state.imported.records) {
        const uint16_t fileValue = static_cast<uint16_t>(record->value & 0xFFFF);
        if (o.verb == "load") {
            if (!WriteRegister(link, o.station, record->registerAddress, fileValue)) {
                ++failed;
                continue;
            }
            ++written;
            if (!o.verify) continue;
        }
        const auto drive = ReadRegister(link, o.station, record->registerAddress);
        if (!drive) {
            ++failed;
            continue;
        }
        if (*drive != fileValue) {
            ++differ;
            std::printf("%s %u %u\n", record->code.c_str(), fileValue, *drive);
        }
    }
    if (o.verb == "load")
        std::printf("%d written, %d failed, %d differ\n", written, failed, differ);
    return failed || differ ? kExitFailed : kExitOk;
}

int Copy(LinkExchange& link, const Options& o) {
    ProjectDevice device;
    std::string error;
    if (LoadDeviceDatabase(DatabaseFile(o.db), &device, &error) != 1) {
        std::fprintf(stderr, "zmt-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    // 1. The source's values of the chosen parameters.
    struct Item {
        std::string code;
        int32_t address;
        uint16_t value;
    };
    std::vector<Item> items;
    int errors = 0;
    for (const auto& group : device.database->groups) {
        for (const ParameterRecord* record : group->parameters) {
            if (!CodeSelected(o.codes, record->code)) continue;
            if (auto v = ReadRegister(link, o.from, record->registerAddress))
                items.push_back({record->code, record->registerAddress, *v});
            else
                ++errors;
        }
    }
    if (items.empty()) {
        std::fprintf(stderr, "zmt-cli: no parameter to copy\n");
        return kExitFailed;
    }
    // 2. The writes, destination by destination; 3. the read-back of what was written.
    CopySummary summary;
    summary.stations = static_cast<int>(o.to.size());
    summary.parameters = static_cast<int>(items.size());
    summary.errors = errors;
    std::vector<std::pair<uint32_t, const Item*>> confirmed;
    for (uint32_t station : o.to) {
        for (const Item& item : items) {
            const auto reply = link.Exchange(
                MakeWriteRequest(station, static_cast<uint16_t>(item.address), item.value));
            const auto address = static_cast<uint16_t>(item.address);
            if (reply && reply->functionCode == kFuncWrite) {
                ++summary.written;
                confirmed.emplace_back(station, &item);
            } else if (!reply || reply->functionCode == kFuncNoAnswer) {
                ++summary.errors;
                std::fputs(CopyNoAnswerLine(station, address).c_str(), stdout);
            } else {
                ++summary.errors;
                std::fputs(CopyExceptionLine(station, address, reply->data[0]).c_str(), stdout);
            }
        }
    }
    for (const auto& [station, item] : confirmed) {
        const auto address = static_cast<uint16_t>(item->address);
        const auto reply = link.Exchange(MakeReadRequest(station, address, 1));
        if (reply && reply->functionCode == kFuncRead) {
            if (reply->Word(0) != item->value) {
                ++summary.differ;
                std::fputs(CopyDifferLine(station, address, item->value, reply->Word(0)).c_str(),
                           stdout);
            }
        } else if (!reply || reply->functionCode == kFuncNoAnswer) {
            ++summary.errors;
            std::fputs(CopyReadBackNoAnswerLine(station, address).c_str(), stdout);
        } else {
            ++summary.errors;
            std::fputs(CopyReadBackExceptionLine(station, address, reply->data[0]).c_str(), stdout);
        }
    }
    std::printf("%s\n", FormatCopySummary(summary).c_str());
    return summary.errors || summary.differ ? kExitFailed : kExitOk;
}

}  // namespace

int CmdParams(const Args& given) {
    if (!given.empty() && given[0] == "read") return CmdParamsRead(given);
    for (const auto& a : given) {
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return kExitOk;
        }
    }
    Args args = given;
    int status = 0;
    std::string error;
    Options o;
    // The command's own options are checked before the link is opened.
    {
        Args own = args;
        Args linkArgs;
        error = Parse(
            [&] {
                Args rest;
                for (size_t i = 0; i < own.size(); ++i) {
                    const std::string& a = own[i];
                    const bool link = a == "--port" || a == "--can" || a == "--bitrate" ||
                                      a == "--adapter-type" || a == "--baud" || a == "--parity" ||
                                      a == "--data-bits" || a == "--stop-bits" ||
                                      a == "--timeout" || a == "--resends";
                    if (a == "--trace") continue;
                    if (link) {
                        ++i;
                        continue;
                    }
                    rest.push_back(a);
                }
                return rest;
            }(),
            o);
        if (!error.empty()) {
            std::fprintf(stderr, "zmt-cli params: %s\n", error.c_str());
            Usage(stderr);
            return kExitUsage;
        }
    }
    auto link = OpenLinkExchange(args, status, error);
    if (!link) {
        std::fprintf(stderr, "zmt-cli params: %s\n", error.c_str());
        return status ? status : kExitUsage;
    }
    if (o.verb == "save") return Save(*link, o);
    if (o.verb == "copy") return Copy(*link, o);
    return LoadOrDiff(*link, o);
}

}  // namespace zmt::cli
