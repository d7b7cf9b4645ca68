#include "comm/SerialPorts.h"

namespace zmt {

bool ListSerialPorts(std::vector<std::string>& ports) {
    ports.clear();
    for (const auto& e : ListSerialPortEntries()) ports.push_back("COM" + std::to_string(e.number));
    return !ports.empty();
}

std::vector<SerialPortEntry> ListSerialPortEntries() {
    return ListSerialPortMap();
}

}  // namespace zmt
