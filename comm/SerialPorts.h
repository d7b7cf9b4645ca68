#pragma once
// The serial ports of the machine, for the settings window and the command-line tool.

#include <string>
#include <vector>

#include "drivers/serial/SerialPortMap.h"

namespace zmt {

// Fills `ports` with "COM<n>" for every numbered port (pinned or found), lowest number
// first; true when there is at least one.
bool ListSerialPorts(std::vector<std::string>& ports);

// The same ports with their device paths and descriptions, so the user always sees
// which device a COM number stands for.
std::vector<SerialPortEntry> ListSerialPortEntries();

}  // namespace zmt
