#pragma once
// The serial-driver calls of the RS-485 line, over POSIX termios.
//
// Ports are known by number (1..10); SerialPortMap turns a number into a device path.
// Every call returns 1 on success. Open and close run on the UI thread, transmit and
// receive on the link thread; a close may overlap a transmit or receive on the same port
// (the call in progress finishes first, later calls fail cleanly).
//
// Reception: bytes are collected as they arrive. A reply is complete when the expected
// reply length (QRW_EvaluateReplyCount) has arrived, when an exception answer (function
// byte with the high bit set) has its five bytes, or when the line has been silent for
// the byte timeout after at least one byte.

#include <cstdint>
#include <string>

namespace zmt {

// One buffer handed to transmit or receive.
struct QRW_Buffer {
    uint8_t* data;
    uint32_t length;  // transmit: bytes to send; receive: capacity in, bytes received out
};

inline constexpr int32_t kSerialPortMin = 1;
inline constexpr int32_t kSerialPortMax = 10;
inline constexpr int32_t kDefaultByteTimeoutMs = 50;

// Failure results of QRW_OpenDevice (anything but 1 means nothing was opened).
enum SerialOpenResult : int {
    kSerialOpened = 1,
    kSerialBadPortNumber = -1,  // outside 1..10, or no device for that number
    kSerialMissing = -2,        // the device path does not exist
    kSerialBusy = -3,           // in use by this or another program
    kSerialNoPermission = -4,   // the user may not open it
    kSerialBadSettings = -5,    // baud rate, parity, data or stop bits not supported
    kSerialNotATty = -6,        // the path is not a serial device
    kSerialOtherError = -7,
};

int QRW_OpenDevice(int32_t port, int32_t baudRate, char parity, int32_t dataBits, int32_t stopBits);
// The same on the device `devicePath` (empty: the path the number stands for); the port
// is then known by `port` until it is closed.
int QRW_OpenDevicePath(int32_t port, const std::string& devicePath, int32_t baudRate, char parity,
                       int32_t dataBits, int32_t stopBits);
int QRW_CloseDevice(int32_t port);
// The silence that ends a reply, for every open port and the ports opened later.
int QRW_SetByteTimeout(int32_t ms);
// The same for one open port only (each port keeps its own).
int QRW_SetPortByteTimeout(int32_t port, int32_t ms);
// The length of the next reply on every open port; the reply is complete when that many
// bytes are in.
int QRW_EvaluateReplyCount(int32_t bytes);
// The same for one open port only.
int QRW_EvaluatePortReplyCount(int32_t port, int32_t bytes);

// Sends the buffers. Input still waiting from an earlier exchange (a late reply, the
// rest of a damaged one) is discarded first, so it can never pass for the answer.
int QRW_Transmit(int32_t port, const QRW_Buffer* buffers, int32_t count);
// Returns at once. 1 with *count = 1: a complete reply was copied into the buffer and its
// length replaced by the number of bytes received. Otherwise *count = 0.
int QRW_Receive(int32_t port, QRW_Buffer* buffer, int32_t* count);

// Waits up to `maxWaitMs` for a complete reply without taking it: 1 when one is there,
// 0 when the time passed, -1 when the port is not open or its device is gone
// (QRW_PortLost).
int QRW_WaitReceive(int32_t port, int32_t maxWaitMs);
// The same with the wait in microseconds.
int QRW_WaitReceiveUs(int32_t port, int64_t maxWaitUs);
// 1 when the device of open port `port` has gone away for good (the adapter unplugged,
// the far end of a pseudo-terminal closed); every transmit and wait on it then fails at
// once. 0 while it works, -1 when the port is not open.
int QRW_PortLost(int32_t port);
// How many received bytes wait that no QRW_Receive has delivered (part of a reply, or a
// reply not yet complete); -1 when the port is not open.
int QRW_PendingBytes(int32_t port);
// The time one character takes on the line of port `port` at its baud rate and format, and
// the silence that ends a frame there (3.5 characters up to 19200 baud, 1.75 ms above), in
// nanoseconds. 0 when the port is not open or has no line whose time could be measured (a
// pseudo-terminal carries bytes at once, whatever its baud rate says).
int QRW_PortLineTiming(int32_t port, int64_t* charNs, int64_t* silenceNs);
// Why the last QRW_OpenDevice on this thread failed, for the user (empty after success).
std::string QRW_LastErrorText();
// The device path port `port` is open on, or empty.
std::string QRW_DevicePath(int32_t port);

// The parity letters and baud rates the driver accepts.
bool IsSupportedBaudRate(int32_t baudRate);
bool IsSupportedParity(char parity);

}  // namespace zmt
