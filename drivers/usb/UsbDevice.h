#pragma once
// The USB device of the USB link: one drive (or bus adapter) with vendor id 0x0804 and
// product id 0x0201, configuration 1, interface 0, a bulk OUT endpoint 0x02 and a bulk IN
// endpoint 0x81, every transfer one 64-byte packet.
//
// Two kinds of device stand behind the same calls, chosen by a target text:
//
//   - "" (or "usb"): the first device with those ids on any bus, through libusb-1.0;
//   - "sim:PATH" (or any path with a '/'): the simulated device, a UNIX sequenced-packet
//     socket to zmt-drive-sim --usb PATH, one 64-byte packet per message.
//
// The environment variable ZMT_USB_DEVICE sets the target an empty setting stands for.
//
// While a device is open a reader of its own keeps a read of the IN endpoint pending
// (each read ends after the read timeout and is started again), and the packets it takes
// wait in a small queue, so the link thread never blocks longer than it asks to. A device
// that goes away (unplugged, or the simulator's socket closed) is noticed at once: by
// libusb's hot-plug callback where the platform has one, by the failing transfer
// otherwise; every call then fails and the `gone` callback given to Open runs once, on
// the reader's thread, with the device's description; it must return at once and must not
// close the device.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zmt {

inline constexpr uint16_t kUsbVendorId = 0x0804;
inline constexpr uint16_t kUsbProductId = 0x0201;
inline constexpr int kUsbConfiguration = 1;
inline constexpr int kUsbInterface = 0;
inline constexpr uint8_t kUsbEndpointOut = 0x02;
inline constexpr uint8_t kUsbEndpointIn = 0x81;
inline constexpr int kUsbPacketSize = 64;
inline constexpr int kUsbWriteTimeoutMs = 500;
inline constexpr int kUsbReadTimeoutMs = 5000;
inline constexpr const char* kUsbDeviceEnv = "ZMT_USB_DEVICE";
// The udev rule that lets a normal user open the device (shipped under resources/udev/).
inline constexpr const char* kUsbUdevRuleName = "60-zmt-drive-usb.rules";

// Why an open failed.
enum class UsbOpenFailure {
    None,
    NotFound,      // no device with the ids (or no simulator on the socket)
    NoPermission,  // the device is there but the user may not open it
    Busy,          // another program holds its interface
    Other,
};

class UsbDevice {
  public:
    virtual ~UsbDevice() = default;
    // Sends one packet on the OUT endpoint within kUsbWriteTimeoutMs: kUsbPacketSize, or
    // negative when it did not go out.
    virtual int WritePacket(const uint8_t* packet) = 0;
    // Waits up to `maxWait` for a packet from the IN endpoint without taking it: 1 there
    // is one, 0 not yet, -1 the device is gone or closed.
    virtual int WaitPacket(std::chrono::microseconds maxWait) = 0;
    // Takes the oldest packet that arrived: 1 with `packet` filled (kUsbPacketSize bytes),
    // 0 none, -1 the device is gone or closed.
    virtual int TakePacket(uint8_t* packet) = 0;
    // Ends the pending read and every wait at once; later calls fail. Any thread.
    virtual void Cancel() = 0;
    virtual bool Gone() const = 0;
    // What the device is, for messages ("bus 1 device 7", "simulated /tmp/x.sock").
    virtual std::string Describe() const = 0;
};

using UsbGoneCallback = std::function<void(const std::string& description)>;

// Opens the device `target` names (see above). `gone` (may be empty) runs once when the
// device goes away while open. On failure: null, `failure` and `error` say why (the error
// text names the udev rule when permission is missing).
std::unique_ptr<UsbDevice> OpenUsbDevice(const std::string& target, UsbGoneCallback gone,
                                         UsbOpenFailure& failure, std::string& error);

// The target an empty setting stands for: $ZMT_USB_DEVICE, else the real device ("").
std::string DefaultUsbTarget();

}  // namespace zmt
