// The device catalog reader on arbitrary XML text.
#include <cstdint>
#include <string>

#include "data/DeviceCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Only XML text: a source not starting with '<' would be taken as a file name.
    if (size == 0 || data[0] != '<') return 0;
    const std::string xml(reinterpret_cast<const char*>(data), size);
    zmt::DeviceCatalog catalog;
    std::string error;
    if (zmt::LoadDeviceCatalog(xml, "", catalog, &error)) {
        for (const auto& g : catalog) {
            if (g->name != "Inventer" && g->name != "Servo") __builtin_trap();
        }
    }
    return 0;
}
