/*
 * Turns the simulator's command line into a SimOptions record, supplies the usage text and
 * fault-name lookups, and reads a register file into an address-to-value map. ParseSimOptions
 * walks argv once and writes each recognised option straight into the caller's SimOptions. It
 * stops at the first bad option and leaves a message in error. Rules that involve more than one
 * option are checked only after the whole list is read. Options that are not given keep whatever
 * value the caller's SimOptions already held. LoadRegisterFile stands apart from the parser and is
 * handed a path by its caller.
 */
#include "sim/SimOptions.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zmt::sim {

namespace {

// Succeeds only when strtol consumes the entire string and the result lies in [min, max]. Base 0
// accepts prefixes, so "0x10" yields 16 and "010" yields 8. Empty text fails, and out is left
// untouched on any failure.
bool ParseInt(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (!end || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

struct FaultNameEntry {
    const char* name;
    FaultKind kind;
};
// Both FaultName and the --fault parser search this table linearly, so a new kind needs only a new
// row here. The usage text and the --fault error message list the names separately.
constexpr FaultNameEntry kFaultNames[] = {
    {"drop", FaultKind::Drop},
    {"bad-crc", FaultKind::BadCrc},
    {"garbage", FaultKind::Garbage},
    {"split", FaultKind::Split},
    {"wrong-station", FaultKind::WrongStation},
    {"late", FaultKind::Late},
};

}  // namespace

// Gives "?" for a kind that has no row in the table.
const char* FaultName(FaultKind kind) {
    for (const auto& f : kFaultNames)
        if (f.kind == kind) return f.name;
    return "?";
}

const char* SimUsage() {
    return "usage: zmt-drive-sim (--port PATH | --pty) [options]\n"
           "  --port PATH          serve on this serial device\n"
           "  --pty                create a pseudo-terminal; its path is printed as 'PTY <path>'\n"
           "  --baud N             1200..115200 (default 9600)\n"
           "  --parity P           N, O, E, M or S (default N; M and S only with --pty)\n"
           "  --data-bits N        6, 7 or 8 (default 8)\n"
           "  --stop-bits N        1 or 2 (default 1)\n"
           "  --station LIST       station addresses served, e.g. 1,2,5 (default 1)\n"
           "  --registers FILE     initial register values, 'ADDRESS VALUE' per line; the map\n"
           "                       then spans the lowest to the highest address listed.\n"
           "                       Default: every register 0x0000..0xFFFF holds its own address\n"
           "  --turnaround-ms N    pause before every answer (default 0)\n"
           "  --line-timing        never answer faster than the line would carry request and "
           "reply\n"
           "  --fault KIND:N       apply a fault to every Nth request; KIND is drop, bad-crc,\n"
           "                       garbage, split, wrong-station or late (repeatable)\n"
           "  --late-ms N          delay of a 'late' reply (default 150)\n"
           "  --split-gap-ms N     pause inside a 'split' reply (default 20)\n"
           "  --verbose            log every request and answer to stderr\n";
}

bool ParseSimOptions(int argc, char** argv, SimOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argv entry by advancing i, so the outer loop does not treat that entry
        // as an option. It fails with a message when the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // The range check runs before the narrowing cast, and every range passed here fits in int.
        auto intValue = [&](long min, long max, int& out) {
            std::string v;
            if (!value(v)) return false;
            long n;
            if (!ParseInt(v, min, max, n)) {
                error = a + ": '" + v + "' is not a number from " + std::to_string(min) + " to " +
                        std::to_string(max);
                return false;
            }
            out = static_cast<int>(n);
            return true;
        };
        std::string v;
        if (a == "--port") {
            if (!value(o.port)) return false;
        } else if (a == "--pty") {
            o.pty = true;
        } else if (a == "--baud") {
            if (!intValue(1200, 115200, o.baud)) return false;
        } else if (a == "--parity") {
            if (!value(v)) return false;
            if (v.size() != 1 || !std::strchr("NOEMS", v[0])) {
                error = "--parity: use N, O, E, M or S";
                return false;
            }
            o.parity = v[0];
        } else if (a == "--data-bits") {
            if (!intValue(6, 8, o.dataBits)) return false;
        } else if (a == "--stop-bits") {
            if (!intValue(1, 2, o.stopBits)) return false;
        } else if (a == "--station") {
            if (!value(v)) return false;
            // A later --station replaces the earlier list rather than adding to it. "1,2,5" yields
            // {1,2,5}, duplicates are kept, and an empty item such as the middle of "1,,2" fails
            // ParseInt.
            o.stations.clear();
            std::stringstream list(v);
            std::string item;
            while (std::getline(list, item, ',')) {
                long n;
                if (!ParseInt(item, 1, 247, n)) {
                    error = "--station: '" + item + "' is not a station address from 1 to 247";
                    return false;
                }
                o.stations.push_back(static_cast<int>(n));
            }
            if (o.stations.empty()) {
                error = "--station: no station given";
                return false;
            }
        } else if (a == "--registers") {
            if (!value(o.registersFile)) return false;
        } else if (a == "--turnaround-ms") {
            if (!intValue(0, 60000, o.turnaroundMs)) return false;
        } else if (a == "--line-timing") {
            o.lineTiming = true;
        } else if (a == "--late-ms") {
            if (!intValue(0, 60000, o.lateMs)) return false;
        } else if (a == "--split-gap-ms") {
            if (!intValue(0, 60000, o.splitGapMs)) return false;
        } else if (a == "--fault") {
            if (!value(v)) return false;
            // Without a colon the whole value is the kind and every stays 1, so "drop" hits every
            // request. "late:3" yields kind "late" with every 3. Repeated --fault options
            // accumulate.
            auto colon = v.find(':');
            std::string kind = v.substr(0, colon);
            long every = 1;
            if (colon != std::string::npos && !ParseInt(v.substr(colon + 1), 1, 1000000, every)) {
                error = "--fault: '" + v + "': N must be a number from 1";
                return false;
            }
            bool known = false;
            for (const auto& f : kFaultNames) {
                if (kind == f.name) {
                    o.faults.push_back({f.kind, static_cast<uint32_t>(every)});
                    known = true;
                }
            }
            if (!known) {
                error = "--fault: unknown kind '" + kind +
                        "' (drop, bad-crc, garbage, split, wrong-station, late)";
                return false;
            }
        } else if (a == "--verbose") {
            o.verbose = true;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    // pty equals "a port was given" exactly when both are given or neither is, which is the case
    // rejected here.
    if (o.pty == !o.port.empty()) {
        error = "give either --port PATH or --pty";
        return false;
    }
    // This check runs after the loop, so it holds whichever order --parity and --pty appear in.
    if (!o.pty && (o.parity == 'M' || o.parity == 'S')) {
        error = "--parity M and S are only available with --pty";
        return false;
    }
    return true;
}

// Entries are added to values without clearing it first. The function returns false on the first
// unreadable or malformed line, and entries stored from earlier lines remain in the map.
bool LoadRegisterFile(const std::string& path, std::map<uint16_t, uint16_t>& values,
                      std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Text from '#' onward is dropped, so comment-only and blank lines are skipped by the next
        // check.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string addr, val, extra;
        if (!(fields >> addr)) continue;
        long a, v;
        // The line must have exactly two fields, each a number from 0 to 65535 in any base
        // ParseInt accepts, so "0x10 0x1234" is valid.
        if (!(fields >> val) || (fields >> extra) || !ParseInt(addr, 0, 0xFFFF, a) ||
            !ParseInt(val, 0, 0xFFFF, v)) {
            error = path + ":" + std::to_string(lineNo) + ": expected 'ADDRESS VALUE' (0..65535)";
            return false;
        }
        // When an address is listed again, its later value overwrites the earlier one.
        values[static_cast<uint16_t>(a)] = static_cast<uint16_t>(v);
    }
    // A file holding only comments or blank lines fails here, unless the map already held entries
    // when it was passed in.
    if (values.empty()) {
        error = path + ": no registers";
        return false;
    }
    return true;
}

}  // namespace zmt::sim
