// ports, read, write, bench: exchanges with drives over the real runtime.
#include <cstdio>

#include "cli/Commands.h"

namespace zmt::cli {

namespace {
int NotYet(const char* name) {
    std::fprintf(stderr, "zmt-cli %s: not available in this build\n", name);
    return 2;
}
}  // namespace

int CmdPorts(const Args&) { return NotYet("ports"); }
int CmdRead(const Args&) { return NotYet("read"); }
int CmdWrite(const Args&) { return NotYet("write"); }
int CmdBench(const Args&) { return NotYet("bench"); }

}  // namespace zmt::cli
