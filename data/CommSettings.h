#pragma once
// The communication settings record: three groups with their defaults. It is the one home
// of the line settings: the cards, the link threads, the settings window and project files
// all read and write this record.

#include <cstdint>
#include <string>

namespace zmt {

// The communication card types.
enum CommCardType : int {
    kCardRs485 = 1,  // "COM"
    kCardCan = 2,    // "CANBUS"
    kCardUsb = 3,    // "USB"
};

struct SerialSettings {
    int32_t comPort = 1;
    int32_t baudRate = 9600;
    char parity = 'N';  // 'N', 'O', 'E', 'M', 'S'
    int32_t dataBits = 8;
    int32_t stopBits = 1;
    // The reply timeout a link starts with. The links have always started with 100 ms
    // until settings are applied; the settings file brings its own value.
    int32_t commTimeoutMs = 100;
    int32_t frameTimeoutMs = 50;
    int32_t resendCount = 1;
};

struct CanSettings {
    int32_t deviceType = 21;  // 3, 4 or 21
    int32_t baudKbps = 1000;
    // The adapter: a SocketCAN interface ("can0"), or "sim:PATH" for the simulated adapter
    // of zmt-drive-sim --can PATH; empty: can0 (or $ZMT_CAN_ADAPTER).
    std::string adapter;
    int32_t commTimeoutMs = 500;
    int32_t resendCount = 1;
};

struct UsbSettings {
    // The device: empty for the device 0804:0201 on any bus (or $ZMT_USB_DEVICE), or
    // "sim:PATH" for the simulated device of zmt-drive-sim --usb PATH.
    std::string device;
    int32_t commTimeoutMs = 500;
    int32_t resendCount = 1;
};

struct CommSettings {
    SerialSettings serial;
    CanSettings can;
    UsbSettings usb;
};

}  // namespace zmt
