/*
 * Turns the simulator's command line into SimOptions, and reads register files for the plain
 * register map. ParseSimOptions checks each option's value as it comes, through ParseInt,
 * ParseSeconds and ParseStationList. It then checks the combinations: exactly one transport, drive
 * mode excluding the plain-map options, and state and trips only with drives. kFaultNames serves
 * both the --fault parsing and FaultName's reverse lookup. The first error stops parsing and comes
 * back as a message naming the option.
 */
#include "sim/drive/SimOptions.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/CommandLine.h"
#include "core/FileAccess.h"

namespace zmt::sim {

namespace {

// strtol with base 0 takes decimal, 0x hex and leading-zero octal, and the whole text must be
// consumed: '0x10' is 16, '010' is 8, and '12a' fails. Both ends of the range are allowed.
bool ParseInt(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (!end || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

// !(v >= 0) also rejects NaN, which fails every comparison, and infinity fails the 1e6 limit.
// Fractions such as '2.5' are allowed.
bool ParseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !(v >= 0) || v > 1e6) return false;
    out = v;
    return true;
}

struct FaultNameEntry {
    const char* name;
    FaultKind kind;
};
// The names are distinct, so a --fault kind matches at most one entry.
constexpr FaultNameEntry kFaultNames[] = {
    {"drop", FaultKind::Drop},
    {"bad-crc", FaultKind::BadCrc},
    {"garbage", FaultKind::Garbage},
    {"split", FaultKind::Split},
    {"wrong-station", FaultKind::WrongStation},
    {"late", FaultKind::Late},
};

}  // namespace

// Returns '?' for a kind missing from the table.
const char* FaultName(FaultKind kind) {
    for (const auto& f : kFaultNames)
        if (f.kind == kind) return f.name;
    return "?";
}

const char* SimUsage() {
    return "usage: zmt-drive-sim (--port PATH | --pty | --can SOCKET | --usb SOCKET) [options]\n"
           "  --port PATH          serve on this serial device\n"
           "  --pty                create a pseudo-terminal; its path is printed as 'PTY <path>'\n"
           "  --can SOCKET         serve CAN frames (struct can_frame) on this UNIX datagram\n"
           "                       socket: the simulated CAN adapter (sim:SOCKET)\n"
           "  --usb SOCKET         serve the USB link's 64-byte packets on this UNIX\n"
           "                       sequenced-packet socket: the simulated USB device\n"
           "                       (sim:SOCKET); 'unplug' and 'plug' on --control pull it out\n"
           "                       and put it back\n"
           "  --baud N             1200..115200 (default 9600)\n"
           "  --parity P           N, O, E, M or S (default N; M and S only with --pty)\n"
           "  --data-bits N        6, 7 or 8 (default 8)\n"
           "  --stop-bits N        1 or 2 (default 1)\n"
           "\n"
           "Drives (repeatable; stations as a list or range, e.g. 1-3 or 1,2,5):\n"
           "  --drive STATIONS:DB  these stations play the drive of device database DB: a name\n"
           "                       in the DataBase folder beside the program (AV600 or\n"
           "                       AV600.db) or a path. Every parameter starts at its default;\n"
           "                       writes outside its limits answer exception 3, unknown\n"
           "                       addresses exception 2. Run commands, monitor values, state\n"
           "                       and alarm words follow a motor model; the oscilloscope\n"
           "                       registers 0x0180..0x01AE record 250 samples per channel.\n"
           "  --state FILE         keep the drives' parameter values in FILE across restarts\n"
           "                       (read at start; written 0.2 s after a change and at the end)\n"
           "  --trip KIND:SECONDS[:STATIONS]\n"
           "                       trip after SECONDS of running: KIND is an alarm of the\n"
           "                       database by name (overcurrent, overvoltage, undervoltage,\n"
           "                       overheat, ...) or by code. The drive stops, sets its fault\n"
           "                       bit and alarm code and answers run commands with exception 4\n"
           "                       until a fault reset (repeatable)\n"
           "  --control SOCKET     accept 'silence STATIONS', 'revive STATIONS' and\n"
           "                       'trip STATIONS KIND' lines (with --usb also 'unplug' and\n"
           "                       'plug') on this UNIX socket (mode 0600)\n"
           "                       while running; each line is answered 'ok' or 'error: ...'\n"
           "\n"
           "Without --drive every station answers a plain register map:\n"
           "  --station LIST       station addresses served, e.g. 1,2,5 or 1-4 (default 1)\n"
           "  --registers FILE     initial register values, 'ADDRESS VALUE' per line; the map\n"
           "                       then spans the lowest to the highest address listed.\n"
           "                       Default: every register 0x0000..0xFFFF holds its own address\n"
           "\n"
           "Line behaviour:\n"
           "  --turnaround-ms N    the drive's own answer delay, after the request's silence\n"
           "                       (default 0; 3 with --line-timing)\n"
           "  --line-timing        never answer faster than the line would carry request and\n"
           "                       reply, with the silences a real line keeps after each frame\n"
           "                       (3.5 characters up to 19200 baud, 1.75 ms above)\n"
           "  --fault KIND:N       apply a fault to every Nth request; KIND is drop, bad-crc,\n"
           "                       garbage, split, wrong-station or late (repeatable)\n"
           "  --late-ms N          delay of a 'late' reply (default 150)\n"
           "  --split-gap-ms N     pause inside a 'split' reply (default 20)\n"
           "  --verbose            log every request and answer to stderr\n";
}

// Each item between commas is a station or an ascending range, every number within 1..247,
// expanded in order: '1-3,5' gives 1, 2, 3, 5. Duplicates stay, so '1,1' gives two entries. Blank
// items, '-3' and '1-2-3' fail ParseInt. `stations` changes only on success.
bool ParseStationList(const std::string& text, std::vector<int>& stations) {
    std::vector<int> out;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const auto dash = item.find('-');
        long first, last;
        if (dash == std::string::npos) {
            if (!ParseInt(item, 1, 247, first)) return false;
            last = first;
        } else if (!ParseInt(item.substr(0, dash), 1, 247, first) ||
                   !ParseInt(item.substr(dash + 1), 1, 247, last) || last < first) {
            return false;
        }
        for (long n = first; n <= last; ++n) out.push_back(static_cast<int>(n));
    }
    // getline yields no empty item after a trailing comma, so '1,2,' would pass the loop; this
    // check rejects it, and an empty list fails too.
    if (out.empty() || (!text.empty() && text.back() == ',')) return false;
    stations = std::move(out);
    return true;
}

bool ParseSimOptions(int argc, char** argv, SimOptions& o, std::string& error) {
    static const std::vector<CommandLineOption> kOptions = {
        {"--port", true},         {"--pty", false},      {"--can", true},
        {"--usb", true},          {"--baud", true},      {"--parity", true},
        {"--data-bits", true},    {"--stop-bits", true}, {"--station", true},
        {"--drive", true},        {"--state", true},     {"--control", true},
        {"--trip", true},         {"--registers", true}, {"--turnaround-ms", true},
        {"--line-timing", false}, {"--late-ms", true},   {"--split-gap-ms", true},
        {"--fault", true},        {"--verbose", false},
    };
    // argv[0] is skipped.
    const ParsedCommandLine line = ParseCommandLine(
        std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), kOptions);
    o.help = line.help;
    // Help wins over any other error on the command line.
    if (line.help) return true;
    if (!line.error.empty()) {
        error = line.error;
        return false;
    }
    bool turnaroundGiven = false;
    for (const CommandLineItem& item : line.items) {
        const std::string& a = item.name;
        // Always succeeds; it only gives the value options a common form.
        auto value = [&](std::string& out) {
            out = item.value;
            return true;
        };
        // Errors name the option and its range, e.g. '--baud: '300' is not a number from 1200 to
        // 115200'.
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
        } else if (a == "--can") {
            if (!value(o.canSocket)) return false;
        } else if (a == "--usb") {
            if (!value(o.usbSocket)) return false;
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
            if (!ParseStationList(v, o.stations)) {
                error = "--station: '" + v + "' is not a list of station addresses from 1 to 247";
                return false;
            }
            // Recorded for the check below that --station is not combined with --drive.
            o.stationsGiven = true;
        } else if (a == "--drive") {
            if (!value(v)) return false;
            // Split at the first colon only, so the database may itself contain colons; an empty
            // database part is rejected. Each station is compared only with earlier --drive
            // options, so '--drive 1:A --drive 1:B' fails with 'station 1 is given twice'.
            const auto colon = v.find(':');
            DriveSpec d;
            if (colon == std::string::npos || !ParseStationList(v.substr(0, colon), d.stations) ||
                colon + 1 == v.size()) {
                error = "--drive: '" + v + "': use STATIONS:DATABASE, e.g. 1-3:AV600.db";
                return false;
            }
            d.database = v.substr(colon + 1);
            for (int s : d.stations) {
                for (const auto& other : o.drives) {
                    for (int t : other.stations) {
                        if (s == t) {
                            error = "--drive: station " + std::to_string(s) + " is given twice";
                            return false;
                        }
                    }
                }
            }
            o.drives.push_back(std::move(d));
        } else if (a == "--state") {
            if (!value(o.stateFile)) return false;
        } else if (a == "--control") {
            if (!value(o.controlSocket)) return false;
        } else if (a == "--trip") {
            if (!value(v)) return false;
            TripSpec t;
            // c1 ends KIND and c2, when present, ends SECONDS. 'overcurrent:5:2' gives kind
            // 'overcurrent', 5 s and station 2, while 'overcurrent:5' leaves the stations empty,
            // which Load applies to every drive. Without any colon the seconds text is empty and
            // ParseSeconds fails; 'overcurrent:5:' fails on the empty station list.
            const auto c1 = v.find(':');
            const auto c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
            const std::string seconds =
                c1 == std::string::npos
                    ? std::string()
                    : v.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
            t.kind = v.substr(0, c1);
            if (t.kind.empty() || !ParseSeconds(seconds, t.seconds) ||
                (c2 != std::string::npos && !ParseStationList(v.substr(c2 + 1), t.stations))) {
                error = "--trip: '" + v + "': use KIND:SECONDS[:STATIONS], e.g. overcurrent:5:2";
                return false;
            }
            o.trips.push_back(std::move(t));
        } else if (a == "--registers") {
            if (!value(o.registersFile)) return false;
        } else if (a == "--turnaround-ms") {
            if (!intValue(0, 60000, o.turnaroundMs)) return false;
            // Noted so that --line-timing supplies its default only when no turnaround was given.
            turnaroundGiven = true;
        } else if (a == "--line-timing") {
            o.lineTiming = true;
        } else if (a == "--late-ms") {
            if (!intValue(0, 60000, o.lateMs)) return false;
        } else if (a == "--split-gap-ms") {
            if (!intValue(0, 60000, o.splitGapMs)) return false;
        } else if (a == "--fault") {
            if (!value(v)) return false;
            auto colon = v.find(':');
            // Without ':N' the fault hits every request (every = 1). Each --fault adds one entry,
            // so 'late:3' and 'drop:5' can both apply.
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
        }
    }
    if (int(o.pty) + int(!o.port.empty()) + int(!o.canSocket.empty()) + int(!o.usbSocket.empty()) !=
        1) {
        error = "give one of --port PATH, --pty, --can SOCKET or --usb SOCKET";
        return false;
    }
    if (!o.drives.empty() && (o.stationsGiven || !o.registersFile.empty())) {
        error = "--station and --registers do not go with --drive";
        return false;
    }
    if (o.drives.empty() && (!o.stateFile.empty() || !o.trips.empty())) {
        error = "--state and --trip need --drive";
        return false;
    }
    // In drive mode the served stations are the drives' stations in option order, replacing any
    // default list: '--drive 1-2:A --drive 5:B' gives 1, 2, 5.
    if (!o.drives.empty()) {
        o.stations.clear();
        for (const auto& d : o.drives)
            o.stations.insert(o.stations.end(), d.stations.begin(), d.stations.end());
    }
    if (!o.pty && (o.parity == 'M' || o.parity == 'S')) {
        error = "--parity M and S are only available with --pty";
        return false;
    }
    // Runs after all options are read, so an explicit --turnaround-ms wins whether it comes before
    // or after --line-timing.
    if (o.lineTiming && !turnaroundGiven) o.turnaroundMs = kLineTimingTurnaroundMs;
    return true;
}

// Unlike the state file, a missing register file is an error here; `why` carries ReadFileBounded's
// message.
bool LoadRegisterFile(const std::string& path, std::map<uint16_t, uint16_t>& values,
                      std::string& error) {
    // A register file names at most every register once.
    constexpr std::size_t kMaxRegisterFileBytes = 16u << 20;
    std::string text, why;
    if (ReadFileBounded(path, kMaxRegisterFileBytes, text, &why) != FileRead::Ok) {
        error = why;
        return false;
    }
    return ParseRegisterText(text, path, values, error);
}

// Reads 'ADDRESS VALUE' lines in ParseInt's number forms, each 0..65535, ignoring text after '#'
// and blank lines; a third field fails the line, and errors read 'name:line: ...'. A later line
// for the same address overwrites the earlier one. Entries already in `values` are kept, so the
// emptiness check fails only when the map holds nothing at all.
bool ParseRegisterText(const std::string& text, const std::string& name,
                       std::map<uint16_t, uint16_t>& values, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string addr, val, extra;
        if (!(fields >> addr)) continue;
        long a, v;
        if (!(fields >> val) || (fields >> extra) || !ParseInt(addr, 0, 0xFFFF, a) ||
            !ParseInt(val, 0, 0xFFFF, v)) {
            error = name + ":" + std::to_string(lineNo) + ": expected 'ADDRESS VALUE' (0..65535)";
            return false;
        }
        values[static_cast<uint16_t>(a)] = static_cast<uint16_t>(v);
    }
    if (values.empty()) {
        error = name + ": no registers";
        return false;
    }
    return true;
}

}  // namespace zmt::sim
