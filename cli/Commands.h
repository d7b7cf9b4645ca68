#pragma once
// The commands of zmt-cli. Each returns the process exit status:
// 0 all answered, 1 a timeout or an exception, 2 a usage error, 3 the port could not be
// opened (the data commands use 2 for a file that cannot be loaded).

#include <string>
#include <vector>

namespace zmt::cli {

using Args = std::vector<std::string>;  // the arguments after the command name

int CmdPorts(const Args& args);
int CmdRead(const Args& args);
int CmdWrite(const Args& args);
int CmdBench(const Args& args);
int CmdScan(const Args& args);
int CmdParams(const Args& args);
int CmdDescribe(const Args& args);
int CmdTexts(const Args& args);

}  // namespace zmt::cli
