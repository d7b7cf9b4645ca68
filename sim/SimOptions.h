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

struct SimOptions {
    std::string port;  // device path; empty with --pty
    bool pty = false;
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    std::vector<int> stations{1};
    std::string registersFile;
    int turnaroundMs = 0;
    bool lineTiming = false;
    std::vector<Fault> faults;
    int lateMs = 150;     // how late a "late" reply comes
    int splitGapMs = 20;  // the pause inside a "split" reply
    bool verbose = false;
};

// Parses argv; on error returns false with a message in `error`.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);
const char* SimUsage();
const char* FaultName(FaultKind kind);

// Register values from a file of "ADDRESS VALUE" lines (decimal or 0x hex, '#' comments).
bool LoadRegisterFile(const std::string& path, std::map<uint16_t, uint16_t>& values,
                      std::string& error);

}  // namespace zmt::sim
