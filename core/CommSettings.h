#pragma once
// The communication settings record kept in the context: three groups with their
// defaults. The settings window and project files read and write it.

#include <cstdint>

namespace zmt {

struct SerialSettings {
    int32_t comPort = 1;
    int32_t baudRate = 9600;
    char parity = 'N';  // 'N', 'O', 'E', 'M', 'S'
    int32_t dataBits = 8;
    int32_t stopBits = 1;
    int32_t commTimeoutMs = 500;
    int32_t frameTimeoutMs = 50;
    int32_t resendCount = 1;
};

struct CanSettings {
    int32_t deviceType = 21;  // 3, 4 or 21
    int32_t baudKbps = 1000;
    int32_t commTimeoutMs = 500;
    int32_t resendCount = 1;
};

struct UsbSettings {
    int32_t commTimeoutMs = 500;
    int32_t resendCount = 1;
};

struct CommSettings {
    SerialSettings serial;
    CanSettings can;
    UsbSettings usb;
};

}  // namespace zmt
