#pragma once
// The serial ports of the machine, for the settings window and the command-line tool.

#include <string>
#include <vector>

#include "drivers/serial/SerialPortMap.h"

namespace zmt {

// Every numbered port (pinned or found), lowest number first, with its device path and
// description, so the user always sees which device a COM number stands for.
std::vector<SerialPortEntry> ListSerialPortEntries();

}  // namespace zmt
