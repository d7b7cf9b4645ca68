// describe, texts: the device databases and the resource texts.
#include <cstdio>

#include "cli/Commands.h"

namespace zmt::cli {

namespace {
int NotYet(const char* name) {
    std::fprintf(stderr, "zmt-cli %s: not available in this build\n", name);
    return 2;
}
}  // namespace

int CmdDescribe(const Args&) { return NotYet("describe"); }
int CmdTexts(const Args&) { return NotYet("texts"); }

}  // namespace zmt::cli
