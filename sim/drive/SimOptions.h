#pragma once
// Command line of zmt-drive-sim.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zmt::sim {

enum class FaultKind { Drop, BadCrc, Garbage, Split, WrongStation, Late };

struct Fault {
    FaultKind kind;
    uint32_t every;  // applied to every Nth request (1 = every request)
};

// --drive STATIONS:DATABASE: these stations play the drive the database describes.
struct DriveSpec {
    std::vector<int> stations;
    std::string database;  // a file name in the DataBase folder, or a path (has a '/')
};

// --trip KIND:SECONDS[:STATIONS]: the drive trips after that many seconds of running.
struct TripSpec {
    std::string kind;           // an alarm name (or part of it) or an alarm code
    double seconds = 0;         // of running since the last start
    std::vector<int> stations;  // empty: every drive
};

struct SimOptions {
    std::string port;  // device path; empty with --pty
    bool pty = false;
    std::string canSocket;  // --can: a UNIX datagram socket carrying CAN frames
    std::string usbSocket;  // --usb: a UNIX sequenced-packet socket carrying USB packets
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    std::vector<int> stations{1};
    bool stationsGiven = false;
    std::string registersFile;
    std::vector<DriveSpec> drives;
    std::string stateFile;
    std::vector<TripSpec> trips;
    std::string controlSocket;
    // The drive's own answer delay; with --line-timing a real drive's few milliseconds
    // unless --turnaround-ms says otherwise.
    int turnaroundMs = 0;
    bool lineTiming = false;
    std::vector<Fault> faults;
    int lateMs = 150;     // how late a "late" reply comes
    int splitGapMs = 20;  // the pause inside a "split" reply
    bool verbose = false;
    bool help = false;  // -h or --help: print the usage, nothing else counts
};

// A drive's own answer delay with --line-timing when --turnaround-ms is not given.
inline constexpr int kLineTimingTurnaroundMs = 3;

// Parses argv (the conventions of core/CommandLine.h); on error returns false with a
// message in `error`. With -h or --help anywhere: true with `help` set.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);
const char* SimUsage();
const char* FaultName(FaultKind kind);

// Station addresses as a list of numbers and ranges: "1-3,5". False for anything else
// (a station outside 1..247, an empty item, a range running backwards).
bool ParseStationList(const std::string& text, std::vector<int>& stations);

// Register values from a file of "ADDRESS VALUE" lines (decimal or 0x hex, '#' comments).
bool LoadRegisterFile(const std::string& path, std::map<uint16_t, uint16_t>& values,
                      std::string& error);
// The same from text already read; `name` prefixes the messages.
bool ParseRegisterText(const std::string& text, const std::string& name,
                       std::map<uint16_t, uint16_t>& values, std::string& error);

}  // namespace zmt::sim
