// The port pin parser (ports.conf and ZMT_SERIAL_PORTS) on arbitrary text: never
// crashes, and every pin it keeps has a number from 1 to 10 and a path.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/serial/SerialPortMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const std::vector<zmt::SerialPortEntry> pins = zmt::ParsePortPins(text, "fuzz", &problems);
    for (const zmt::SerialPortEntry& pin : pins) {
        if (pin.number < 1 || pin.number > 10 || pin.path.empty()) std::abort();
    }
    return 0;
}
