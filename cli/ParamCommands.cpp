// params: parameter sets between drives and `.parameters` files from a terminal, on the
// same runtime as the program, over RS-485, CAN or USB. save reads a drive into a file,
// load writes a file to a drive (and reads it back with --verify), diff lists what a drive
// holds differently from a file, copy writes parameters of one drive to others and reads
// them back. A file reaches a drive only through the device database of the station
// (--db): see param/ParameterFileRules.h.

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "data/DeviceDatabaseLoader.h"
#include "param/CopyReport.h"
#include "param/ParameterFile.h"
#include "param/ParameterFileRules.h"

namespace zmt::cli {

namespace {

// Exit statuses: kExitFailed whenever a register read or write failed, a value differed or an
// entry was refused; kExitUsage for bad arguments, an unreadable file, an unusable database, a
// file refused whole, or a link that could not be opened without its own status.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The language argument passed to DescribeSave, DeviceTypeMismatch, DescribeFileRefusal and
// DescribeRefusal.
constexpr int kEnglish = 1;

void Usage(FILE* out) {
    std::fputs(
        "usage: zmt-cli params read --port P --station S --db DB [--json]\n"
        "       zmt-cli params save --port P --station S --db DB FILE\n"
        "       zmt-cli params load FILE --port P --station S --db DB [--verify] [--force-type]\n"
        "       zmt-cli params diff FILE --port P --station S [--db DB] [--force-type]\n"
        "       zmt-cli params copy --port P --from S --to LIST --db DB [--codes F01.00,F02.*]\n"
        "--port P stands for any link: --port, --can or --usb (see the link options).\n"
        "DB is a database name in DataBase/ beside the program (AV600 or AV600.db) or a path:\n"
        "the database of the device at the station. load and diff take a file only for that\n"
        "device type (--force-type takes another type's file, still through DB), and of the\n"
        "file only the entries whose code names a parameter of DB with that parameter's\n"
        "register and a plain decimal value within its limits; each refused entry is listed\n"
        "on stderr with the reason. A file naming a code twice is refused whole. diff without\n"
        "--db uses the database the file names. diff prints 'code file-value drive-value' for\n"
        "each parameter that differs. save leaves out what the drive did not answer and\n"
        "names the values it saved outside the database limits.\n"
        "Exit status 1 when anything failed, differed or was refused, 2 for bad arguments or\n"
        "a file refused whole.\n",
        out);
    // The link options are appended from LinkOptionsUsage, so --port, --can, --usb and the rest
    // are described in one place for every command.
    std::fputs(LinkOptionsUsage(), out);
}

// Accepts only a decimal number from 1 to 247 with nothing after it. "12" gives 12, while "12x",
// "" and "0" fail. Leading blanks and a '+' sign are accepted, because strtol skips them. out is
// left unchanged on failure.
bool ParseStation(const std::string& text, uint32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > 247) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Appends to out, in order, each station and each range of a comma list, so "2,3,5-8" gives
// 2,3,5,6,7,8. Duplicates are kept: "2,2" gives two entries. An empty part ("2,,3" or "2,") fails.
// A reversed range ("8-5") fails.
bool ParseStationList(const std::string& text, std::vector<uint32_t>& out) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        // When no comma follows, comma is npos, so comma - start wraps and substr takes the rest
        // of the text.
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
        // b is at most 247, so s cannot wrap.
        for (uint32_t s = a; s <= b; ++s) out.push_back(s);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out.empty();
}

// A database name ("AV600", "AV600.db") in the program's DataBase folder, or a path.
std::string DatabaseFile(const std::string& db) {
    // Any text with a '/' is used as a path as it stands. Otherwise ".db" is added through
    // WithExtension and the name is resolved by DatabasePath.
    if (db.find('/') != std::string::npos) return db;
    return DatabasePath(WithExtension(db, ".db"));
}

// The device type a database stands for: its file name without ".db".
std::string TypeOfDatabase(const std::string& file) {
    // When there is no '/', rfind returns npos and npos + 1 wraps to 0, so the whole name is kept.
    // "DataBase/AV600.db" gives "AV600". A bare ".db" is kept, because the length must exceed 3.
    std::string name = file.substr(file.rfind('/') + 1);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0)
        name.resize(name.size() - 3);
    return name;
}

// Whether `code` is named by the --codes list ("F01.00,F02.*"; empty: every code).
bool CodeSelected(const std::vector<std::string>& patterns, const std::string& code) {
    // A pattern ending in '*' matches by prefix: "F02.*" matches "F02.00" and "F02.15", and "*"
    // alone matches every code. Any other pattern must equal the code.
    if (patterns.empty()) return true;
    for (const std::string& p : patterns) {
        if (!p.empty() && p.back() == '*') {
            // If code is shorter than the prefix, compare returns nonzero, so "F0" does not match
            // "F02.*".
            if (code.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0) return true;
        } else if (p == code) {
            return true;
        }
    }
    return false;
}

// A station value of 0 means the option was not given, since ParseStation never yields 0. station
// serves save, load and diff. from and to serve copy.
struct Options {
    std::string verb;
    std::string file;
    std::string db;
    uint32_t station = 0;
    uint32_t from = 0;
    std::vector<uint32_t> to;
    std::vector<std::string> codes;
    bool verify = false;
    bool forceType = false;
    // Handed to OpenLinkExchange as it stands, in the order the options were given.
    Args link;  // the link options, "--port" "COM1" ...
};

// The options of save, load, diff and copy: their own and the link options.
std::vector<CommandLineOption> ParamsOptions() {
    // The bool marks options that take a value, as --verify and --force-type, the two flags, show.
    std::vector<CommandLineOption> options = {
        {"--station", true}, {"--from", true},    {"--to", true},          {"--db", true},
        {"--codes", true},   {"--verify", false}, {"--force-type", false},
    };
    const auto& link = LinkOptionTable();
    options.insert(options.end(), link.begin(), link.end());
    return options;
}

// `args` starts with the verb. An empty error means success.
std::string Parse(const Args& args, Options& o) {
    // Parse errors and unknown options are reported first, then missing arguments per verb, and
    // the unknown verb last. So "params frob --station 0" reports the station, not the verb.
    if (args.empty()) return "give save, load, diff or copy";
    o.verb = args[0];
    const ParsedCommandLine line =
        ParseCommandLine(Args(args.begin() + 1, args.end()), ParamsOptions(), true);
    if (!line.error.empty()) return line.error;
    for (const CommandLineItem& item : line.items) {
        const std::string& a = item.name;
        const std::string& v = item.value;
        // An item with no name is a positional argument, the file. A second one is an error.
        if (a.empty()) {
            if (!o.file.empty()) return "one file only";
            o.file = v;
        } else if (IsLinkOption(a)) {
            o.link.push_back(a);
            // --trace is pushed alone. Every other link option is pushed with its value.
            if (a != "--trace") o.link.push_back(v);
        } else if (a == "--verify") {
            o.verify = true;
        } else if (a == "--force-type") {
            o.forceType = true;
        } else if (a == "--station") {
            // A repeated --station or --from overwrites the earlier value. A repeated --to appends
            // to the list.
            if (!ParseStation(v, o.station)) return "--station: a number from 1 to 247";
        } else if (a == "--from") {
            if (!ParseStation(v, o.from)) return "--from: a number from 1 to 247";
        } else if (a == "--to") {
            if (!ParseStationList(v, o.to)) return "--to: stations such as 2,3,5-8";
        } else if (a == "--db") {
            o.db = v;
        } else if (a == "--codes") {
            // Split on commas like --to, but the parts are not checked. A trailing comma adds an
            // empty pattern. A repeated --codes appends.
            size_t start = 0;
            while (start <= v.size()) {
                const size_t comma = v.find(',', start);
                o.codes.push_back(v.substr(start, comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
    }
    // diff may omit --db: CmdParams then takes the database the file names. A file given to copy
    // is accepted and ignored.
    if (o.verb == "save" && (o.station == 0 || o.db.empty() || o.file.empty()))
        return "save needs --station, --db and a file";
    if ((o.verb == "load" || o.verb == "diff") && (o.station == 0 || o.file.empty()))
        return o.verb + " needs a file and --station";
    // The file is applied only through the database of the device at the station.
    if (o.verb == "load" && o.db.empty())
        return "load needs --db, the database of the device at the station";
    if (o.verb == "copy" && (o.from == 0 || o.to.empty() || o.db.empty()))
        return "copy needs --from, --to and --db";
    if (o.verb != "save" && o.verb != "load" && o.verb != "diff" && o.verb != "copy")
        return "unknown params command '" + o.verb + "'";
    return {};
}

// One read of a register: its value, or nothing (the reason printed on stderr).
std::optional<uint16_t> ReadRegister(LinkExchange& link, uint32_t station, int32_t address) {
    // The address is narrowed to 16 bits for the request. A missing reply and a kFuncNoAnswer
    // frame both count as no answer.
    const auto reply = link.Exchange(MakeReadRequest(station, static_cast<uint16_t>(address), 1));
    if (!reply || reply->functionCode == kFuncNoAnswer) {
        std::fprintf(stderr, "station %u register 0x%04X: no answer\n", station, address);
        return std::nullopt;
    }
    // Any function code other than a read reply is taken as an exception, and its first data byte
    // is printed as the code.
    if (reply->functionCode != kFuncRead) {
        std::fprintf(stderr, "station %u register 0x%04X: exception %u\n", station, address,
                     reply->data[0]);
        return std::nullopt;
    }
    return reply->Word(0);
}

// One write; true when the drive confirmed that register and that value.
bool WriteRegister(LinkExchange& link, uint32_t station, int32_t address, uint16_t value) {
    const auto reply =
        link.Exchange(MakeWriteRequest(station, static_cast<uint16_t>(address), value));
    // A write reply alone is not enough: it must echo the same register and value. Otherwise the
    // echoed pair is printed, for example "the drive confirmed 0x0101 = 5, not 7".
    if (reply && reply->functionCode == kFuncWrite) {
        if (reply->RegisterAddress() == static_cast<uint16_t>(address) && reply->Word(0) == value)
            return true;
        std::fprintf(stderr,
                     "station %u register 0x%04X: the drive confirmed 0x%04X = %u, not %u\n",
                     station, address, reply->RegisterAddress(), reply->Word(0), value);
        return false;
    }
    if (!reply || reply->functionCode == kFuncNoAnswer)
        std::fprintf(stderr, "station %u register 0x%04X: no answer\n", station, address);
    else
        std::fprintf(stderr, "station %u register 0x%04X: exception %u\n", station, address,
                     reply->data[0]);
    return false;
}

// The device database of the station, loaded before the link is opened.
struct StationDatabase {
    ProjectDevice device;
    std::string file;  // its path
    std::string name;  // its file name ("AV600.db")
    std::string type;  // the device type it stands for ("AV600")
};

// Fails when the path is empty or LoadDeviceDatabase does not return 1. If no error text came
// back, "no device database" is printed. name is the part after the last '/', or the whole path
// when there is none.
bool LoadStationDatabase(const std::string& file, StationDatabase& out) {
    std::string error;
    if (file.empty() || LoadDeviceDatabase(file, &out.device, &error) != 1) {
        std::fprintf(stderr, "zmt-cli: %s\n", error.empty() ? "no device database" : error.c_str());
        return false;
    }
    out.file = file;
    out.name = file.substr(file.rfind('/') + 1);
    out.type = TypeOfDatabase(file);
    return true;
}

// Walks every group in database order and reads each record's register once. Records the drive did
// not answer keep valueRead false. rows keeps every listing, so a code in two groups appears in
// rows twice; only the second read is skipped.
int Save(LinkExchange& link, const Options& o, StationDatabase& station) {
    DeviceDatabase& db = *station.device.database;
    std::vector<std::string> rows;
    for (const auto& group : db.groups) {
        for (ParameterRecord* record : group->parameters) {
            rows.push_back(record->code);
            if (record->valueRead) continue;  // listed in two groups: read once
            if (auto v = ReadRegister(link, o.station, record->registerAddress)) {
                record->value = *v;
                record->valueRead = true;
            }
        }
    }
    // A file holds what the drive holds: what it did not answer is left out, never saved as
    // 0 or a default.
    ParameterFileSummary summary;
    const std::string text =
        ComposeParameterFile({o.station, station.type, station.name}, db, rows, &summary);
    // The parameter extension is applied to the given name before anything else. The same path is
    // used in the messages and for the write.
    const std::string path = WithParameterExtension(o.file);
    // No file is written when nothing was saved, so an existing file at that path is left as it
    // was.
    if (summary.saved == 0) {
        std::fprintf(stderr, "zmt-cli: station %u answered no parameter; %s was not written\n",
                     o.station, path.c_str());
        return kExitFailed;
    }
    std::string error;
    if (!WriteFileAtomically(path, text, &error)) {
        std::fprintf(stderr, "zmt-cli: %s\n", error.c_str());
        return kExitFailed;
    }
    std::string line = DescribeSave(summary, path, kEnglish, std::numeric_limits<size_t>::max());
    if (!summary.unread.empty()) {
        line += "; " + std::to_string(summary.unread.size()) + " not read, left out:";
        for (const std::string& code : summary.unread) line += " " + code;
    }
    std::printf("%s\n", line.c_str());
    // The file is written even when some codes went unread, but the exit status is still 1.
    return summary.unread.empty() ? kExitOk : kExitFailed;
}

bool LoadFile(const std::string& path, ParameterFileState& state) {
    std::string error;
    // Any result other than Loaded fails, with the reason from ReadParameterFile.
    if (ReadParameterFile(path, state, &error) != ParameterFileRead::Loaded) {
        std::fprintf(stderr, "zmt-cli: %s\n", error.c_str());
        return false;
    }
    return true;
}

// What of a file goes to the station, checked before the link is opened: nothing when the
// file is refused whole (told on stderr).
std::optional<ParameterFilePlan> PlanFile(const Options& o, const ParameterFileState& state,
                                          const StationDatabase& station) {
    // An empty mismatch text means the file's device type fits the station's database.
    const std::string mismatch =
        DeviceTypeMismatch(state, station.type, station.name, o.station, kEnglish);
    if (!mismatch.empty()) {
        // Without --force-type, a type mismatch ends the command before the link opens. With it,
        // only a note is printed and the plan is still built against the station's database.
        if (!o.forceType) {
            std::fprintf(stderr,
                         "zmt-cli params: %s: %s Nothing %s (--force-type takes it anyway, still "
                         "through %s).\n",
                         o.file.c_str(), mismatch.c_str(),
                         o.verb == "load" ? "was written" : "was compared", station.name.c_str());
            return std::nullopt;
        }
        std::fprintf(stderr, "zmt-cli params: note: %s Taken through %s (--force-type).\n",
                     mismatch.c_str(), station.name.c_str());
    }
    // The plan is built from state.imported against the database loaded for the station, never
    // against the file's own database name.
    ParameterFilePlan plan = PlanParameterFile(state.imported, *station.device.database);
    if (plan.FileRefused()) {
        std::fprintf(stderr, "zmt-cli params: %s: %s\n", o.file.c_str(),
                     DescribeFileRefusal(plan, kEnglish).c_str());
        return std::nullopt;
    }
    // Refused entries are printed but the plan is still returned. LoadOrDiff counts them toward
    // exit status 1.
    for (const RefusedEntry& e : plan.refused)
        std::fprintf(stderr, "refused %s\n", DescribeRefusal(e, kEnglish).c_str());
    return plan;
}

// Runs the accepted entries in plan order. load writes each entry, counts it as written once
// confirmed, and goes on to the next unless --verify is set. diff, and load with --verify, read
// the register back and print any value that does not match what was sent.
int LoadOrDiff(LinkExchange& link, const Options& o, const ParameterFilePlan& plan) {
    int failed = 0, differ = 0, written = 0;
    for (const AcceptedEntry& entry : plan.accepted) {
        const int32_t address = entry.record->registerAddress;
        // The low 16 bits: a negative value within the limits goes out in two's complement.
        const auto sent = static_cast<uint16_t>(entry.value);
        if (o.verb == "load") {
            if (!WriteRegister(link, o.station, address, sent)) {
                ++failed;
                continue;
            }
            ++written;
            // An entry whose write failed is never read back.
            if (!o.verify) continue;
        }
        const auto drive = ReadRegister(link, o.station, address);
        if (!drive) {
            ++failed;
            continue;
        }
        if (*drive != sent) {
            ++differ;
            std::printf("%s %d %u\n", entry.record->code.c_str(), entry.value, *drive);
        }
    }
    const int refused = static_cast<int>(plan.refused.size());
    // diff prints no summary: only one line per differing parameter.
    if (o.verb == "load")
        std::printf("%d written, %d failed, %d differ, %d refused\n", written, failed, differ,
                    refused);
    // Refused entries make the status 1 even when every accepted entry was written and matched.
    return failed || differ || refused ? kExitFailed : kExitOk;
}

// Works in three passes over one link: it reads the selected parameters from the source, then
// writes them to every destination, then reads back only the writes the drives confirmed. Read
// failures at the source are counted as errors, but the copy goes on with what was read.
int Copy(LinkExchange& link, const Options& o, const StationDatabase& station) {
    const ProjectDevice& device = station.device;
    // 1. The source's values of the chosen parameters.
    struct Item {
        std::string code;
        int32_t address;
        uint16_t value;
    };
    // items is not changed after the first pass, so the Item pointers kept in confirmed stay
    // valid.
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
    // Nothing is written when no selected parameter could be read from the source, or when --codes
    // matched none.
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
    // Every destination receives every item before any read-back is made. Unlike WriteRegister,
    // any write reply counts as confirmed, without checking the echoed register and value.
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
        // Only confirmed writes are read back. A failed write adds one error and no read-back.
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
    // Any read, write or read-back failure, or any differing value, gives status 1.
    return summary.errors || summary.differ ? kExitFailed : kExitOk;
}

}  // namespace

int CmdParams(const Args& args) {
    // "read" is handed to CmdParamsRead before these options are parsed, so its own options apply
    // to it.
    if (!args.empty() && args[0] == "read") return CmdParamsRead(args);
    // --help anywhere in the arguments prints the usage and exits 0, before the verb or any option
    // is checked.
    if (ParseCommandLine(args, ParamsOptions(), true).help) {
        Usage(stdout);
        return kExitOk;
    }
    Options o;
    // The command's own options, the database and the file are checked before the link is
    // opened: a bad argument or file never touches the bus.
    std::string error = Parse(args, o);
    if (!error.empty()) {
        std::fprintf(stderr, "zmt-cli params: %s\n", error.c_str());
        Usage(stderr);
        return kExitUsage;
    }
    ParameterFileState state;
    // Only load and diff read a file. For save and copy, state stays empty.
    if ((o.verb == "load" || o.verb == "diff") && !LoadFile(o.file, state)) return kExitUsage;
    // Parse requires --db for save, load and copy, so only diff can reach the empty-db branch,
    // where this result is replaced.
    std::string databaseFile = DatabaseFile(o.db);
    if (o.db.empty()) {
        // diff without --db: the database the file names, only by its name in DataBase/.
        databaseFile = DatabasePath(state.databaseName);
        if (databaseFile.empty()) {
            std::fprintf(stderr, "zmt-cli params: %s names no usable database; give --db\n",
                         o.file.c_str());
            return kExitUsage;
        }
    }
    StationDatabase station;
    if (!LoadStationDatabase(databaseFile, station)) return kExitUsage;
    std::optional<ParameterFilePlan> plan;
    if (o.verb == "load" || o.verb == "diff") {
        plan = PlanFile(o, state, station);
        if (!plan) return kExitUsage;
    }
    int status = 0;
    // status is set by OpenLinkExchange. A nonzero status is returned as it is, and otherwise 2 is
    // returned.
    auto link = OpenLinkExchange(o.link, status, error);
    if (!link) {
        std::fprintf(stderr, "zmt-cli params: %s\n", error.c_str());
        return status ? status : kExitUsage;
    }
    if (o.verb == "save") return Save(*link, o, station);
    if (o.verb == "copy") return Copy(*link, o, station);
    // Reached only for load and diff, since Parse rejects every other verb, so plan has been set.
    return LoadOrDiff(*link, o, *plan);
}

}  // namespace zmt::cli
