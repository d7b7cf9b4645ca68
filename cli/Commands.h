#pragma once
// The commands of zmt-cli. Each returns the process exit status:
// 0 all answered, 1 a timeout or an exception, 2 a usage error, 3 the port could not be
// opened (the data commands use 2 for a file that cannot be loaded).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CommFrame.h"
#include "core/CommandLine.h"

namespace zmt::cli {

using Args = std::vector<std::string>;  // the arguments after the command name

int CmdPorts(const Args& args);
int CmdRead(const Args& args);
int CmdWrite(const Args& args);
int CmdBench(const Args& args);
int CmdScan(const Args& args);
// params read (the rest of params is in ParamCommands.cpp).
int CmdParamsRead(const Args& args);
int CmdDescribe(const Args& args);
int CmdTexts(const Args& args);
int CmdParams(const Args& args);

// A link opened from the link options (--port or --can and the line options) for the
// commands of other groups, answering one exchange at a time.
class LinkExchange {
  public:
    virtual ~LinkExchange() = default;
    // The reply or the link's timeout frame; nothing when the runtime did not answer.
    virtual std::optional<CommFrame> Exchange(const CommFrame& request) = 0;
};
// The link options (--port, --can, --usb, the line and CAN options, --trace), for a
// command's table of options (core/CommandLine.h).
const std::vector<CommandLineOption>& LinkOptionTable();
bool IsLinkOption(std::string_view name);
// Opens the link the link options `linkOptions` ("--port", "COM1", ...) describe. Null
// with the exit status in `status` and the reason in `error` when it cannot.
std::unique_ptr<LinkExchange> OpenLinkExchange(const Args& linkOptions, int& status,
                                               std::string& error);
// The link options, for usage texts.
const char* LinkOptionsUsage();

}  // namespace zmt::cli
