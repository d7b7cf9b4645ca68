/*
 * Builds the status-bar and tooltip texts for a link, and looks up media in the fixed three-entry
 * kMedia table, falling back to the RS-485 entry for any unknown index or card type.
 */
#include "comm/Link.h"

#include <cstdlib>

#include "data/TextNumbers.h"
#include "drivers/can/CanAdapter.h"
#include "drivers/serial/SerialDriver.h"
#include "drivers/usb/UsbDevice.h"

namespace zmt {

namespace {

// In the order the open-link guard asks them.
constexpr LinkMedium kMedia[kMediaCount] = {
    {kCardRs485, "RS-485", true, true, 200, kTextSerialNotOpen, kTextSerialNotOpen,
     kTextSerialNotOpen, kTextSerialOpen, kTextSerialOpen, kTextSerialOpen},
    {kCardCan, "CAN", false, true, 100, kTextCanOrUsbNotOpen, kTextCanOrUsbNotOpen,
     kTextCanOrUsbNotOpen, kTextCanOrUsbOpen, kTextCanOrUsbOpen, kTextCanOrUsbOpen},
    {kCardUsb, "USB", false, false, 200, kTextUsbOpenFailed, kTextCanOrUsbNotOpen,
     kTextUsbNotConnected, kTextCanOrUsbOpen, kTextUsbOpen, kTextSerialOpen},
};

// A CAN adapter or USB device as the status bar names it: "sim" for a simulated one.
std::string ShortTarget(const std::string& target) {
    // "sim:/tmp/can" gives "sim"; any other target is returned whole.
    return target.rfind("sim:", 0) == 0 ? std::string("sim") : target;
}

// An explicit adapter setting comes first; otherwise a non-empty value of the environment variable
// named by kCanAdapterEnv is used, and lastly "can0".
std::string CanTarget(const CanSettings& can) {
    if (!can.adapter.empty()) return can.adapter;
    const char* env = std::getenv(kCanAdapterEnv);
    return env && *env ? std::string(env) : std::string("can0");
}

// Same order as CanTarget: the setting, then DefaultUsbTarget when it is non-empty, then
// "0804:0201".
std::string UsbTarget(const UsbSettings& usb) {
    if (!usb.device.empty()) return usb.device;
    const std::string target = DefaultUsbTarget();
    return target.empty() ? std::string("0804:0201") : target;
}

}  // namespace

// The default branch covers RS-485 and any unknown card type; comPort 1 at 19200 baud with 8 data
// bits, parity 'N' and 1 stop bit gives "COM1 19200 8N1".
std::string LinkSettingsText(const LinkMedium& medium, const CommSettings& settings) {
    switch (medium.cardType) {
        case kCardCan:
            return "CAN " + ShortTarget(CanTarget(settings.can)) + " " +
                   std::to_string(settings.can.baudKbps) + " kbit/s";
        case kCardUsb:
            return "USB " + ShortTarget(UsbTarget(settings.usb));
        default: {
            const SerialSettings& s = settings.serial;
            return "COM" + std::to_string(s.comPort) + " " + std::to_string(s.baudRate) + " " +
                   std::to_string(s.dataBits) + std::string(1, s.parity) +
                   std::to_string(s.stopBits);
        }
    }
}

// Unlike LinkSettingsText, targets are given in full, without the "sim" shortening.
std::string LinkDeviceText(const LinkMedium& medium, const CommSettings& settings) {
    switch (medium.cardType) {
        case kCardCan:
            return "CAN " + CanTarget(settings.can);
        case kCardUsb:
            return "USB " + UsbTarget(settings.usb);
        default:
            return "COM" + std::to_string(settings.serial.comPort) + " (" +
                   QRW_DevicePath(settings.serial.comPort) + ")";
    }
}

// An index outside 0..kMediaCount-1 picks entry 0.
const LinkMedium& MediumAt(int index) {
    return kMedia[index >= 0 && index < kMediaCount ? index : 0];
}

const LinkMedium& MediumOf(int cardType) {
    for (const LinkMedium& m : kMedia)
        if (m.cardType == cardType) return m;
    return kMedia[0];
}

}  // namespace zmt
