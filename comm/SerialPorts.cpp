/*
 * Passes the serial port map's list through unchanged.
 */
#include "comm/SerialPorts.h"

namespace zmt {

std::vector<SerialPortEntry> ListSerialPortEntries() {
    return ListSerialPortMap();
}

}  // namespace zmt
