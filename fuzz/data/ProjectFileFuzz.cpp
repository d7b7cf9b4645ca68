// The project reader on arbitrary bytes: every step it hands out is applied to a settings
// record the way a load applies it, and a file it accepts for one language is refused
// for the other.
#include <cstdint>
#include <string>

#include "data/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const zmt::ProjectReadResult english = zmt::ParseProjectText(text, size, 1);
    const zmt::ProjectReadResult chinese = zmt::ParseProjectText(text, size, 2);
    if (english.refusal == zmt::ProjectRefusal::None &&
        chinese.refusal == zmt::ProjectRefusal::None)
        __builtin_trap();
    for (const zmt::ProjectReadResult* r : {&english, &chinese}) {
        if (r->refusal != zmt::ProjectRefusal::None && !r->steps.empty()) __builtin_trap();
        zmt::CommSettings settings;
        for (const zmt::ProjectStep& step : r->steps) {
            zmt::ApplySerialPortStep(step, settings.serial);
            zmt::ApplyCanbusStep(step, settings.can);
            zmt::ApplyUsbStep(step, settings.usb);
            const zmt::ProjectDeviceItem item = zmt::DeviceItemOf(step);
            (void)item;
            (void)step.Number("Address");
        }
        int32_t t = settings.can.deviceType;
        if (t != 3 && t != 4 && t != 21) __builtin_trap();
    }
    return 0;
}
