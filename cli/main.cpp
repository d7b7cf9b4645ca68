// zmt-cli: the command-line tool on the same runtime as the program.

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"

namespace {

// name is compared exactly with the first argument. run receives the arguments after the command
// name.
struct Command {
    const char* name;
    int (*run)(const zmt::cli::Args&);
    const char* summary;
};

// Usage lists the commands in this order, and lookup tries them in the same order.
const Command kCommands[] = {
    {"ports", zmt::cli::CmdPorts, "list the serial ports and their COM numbers"},
    {"read", zmt::cli::CmdRead, "read registers of a drive"},
    {"write", zmt::cli::CmdWrite, "write one register of a drive"},
    {"bench", zmt::cli::CmdBench, "time repeated reads of one register"},
    {"scan", zmt::cli::CmdScan, "find the stations that answer on the bus"},
    {"describe", zmt::cli::CmdDescribe, "print a device database as JSON"},
    {"texts", zmt::cli::CmdTexts, "print the resource texts of a language"},
    {"params", zmt::cli::CmdParams, "read, save, load, compare and copy parameter sets"},
};

void Usage(FILE* out) {
    std::fprintf(out, "usage: zmt-cli <command> [options]\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out, "\nzmt-cli <command> --help shows the options of a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // With no command, the usage goes to stderr and the exit status is 2. With --help or -h, it
    // goes to stdout and the status is 0.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        Usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // The program name and the command name are dropped, so each command sees only its own
    // arguments.
    zmt::cli::Args args(argv + 2, argv + argc);
    for (const Command& c : kCommands) {
        if (std::strcmp(c.name, argv[1]) == 0) return c.run(args);
    }
    // An unmatched first argument is reported as an option if it starts with '-', and as a command
    // otherwise. Both cases print the usage and exit 2.
    if (argv[1][0] == '-') {
        std::fprintf(stderr, "zmt-cli: unknown option '%s'\n\n", argv[1]);
    } else {
        std::fprintf(stderr, "zmt-cli: unknown command '%s'\n\n", argv[1]);
    }
    Usage(stderr);
    return 2;
}
