#pragma once
// Port numbers 1..10 ("COM1".."COM10") and the device paths they stand for.
//
// Pins come first: a user setting that binds a number to any path (a pseudo-terminal
// included). They are read from the file ports.conf in the user's configuration folder
// ($XDG_CONFIG_HOME/zmt-drive-studio/, by default ~/.config/zmt-drive-studio/) and, for
// one-off use, from the environment variable ZMT_SERIAL_PORTS, which wins over the file:
//
//     # ports.conf: one pin per line
//     1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0
//     COM2=/dev/pts/5
//
//     ZMT_SERIAL_PORTS="1=/dev/pts/5,2=/dev/ttyUSB0"
//
// The remaining numbers go, lowest first, to the ports found on the machine: USB adapters
// first (by their stable /dev/serial/by-id name where one exists), then the other serial
// ports that have hardware behind them; legacy ports that the kernel lists without a
// device (a ttyS with port type 0) are left out.

#include <cstdint>
#include <string>
#include <vector>

namespace zmt {

struct SerialPortEntry {
    int32_t number = 0;       // 1..10
    std::string path;         // what is opened
    std::string description;  // for the user: adapter, driver, or where the pin comes from
    bool pinned = false;
};

// Where the map comes from; the defaults are the machine's own places.
struct SerialPortSources {
    std::string sysClassTty = "/sys/class/tty";
    std::string devDir = "/dev";
    std::string byIdDir = "/dev/serial/by-id";
    std::string configFile;  // empty: UserPortsConfigFile()
    std::string envValue;    // used when envSet; otherwise ZMT_SERIAL_PORTS is read
    bool envSet = false;
};

inline constexpr const char* kSerialPortsEnv = "ZMT_SERIAL_PORTS";

// $XDG_CONFIG_HOME/zmt-drive-studio/ports.conf (or ~/.config/...); empty when neither
// XDG_CONFIG_HOME nor HOME is set.
std::string UserPortsConfigFile();

// Parses pins ("N=PATH" or "COMN=PATH", separated by newlines or commas, '#' starts a
// comment). Entries with a number outside 1..10 or an empty path are reported in
// `problems` and skipped; a later pin of the same number replaces an earlier one.
std::vector<SerialPortEntry> ParsePortPins(const std::string& text, const std::string& origin,
                                           std::vector<std::string>* problems = nullptr);

// Ports found on the machine, in the order they get numbers (USB first); number unset.
std::vector<SerialPortEntry> DiscoverSerialDevices(const SerialPortSources& sources);

// The full map: pins, then discovered ports on the free numbers; ordered by number.
// `problems` collects unreadable or wrong pin entries.
std::vector<SerialPortEntry> ListSerialPortMap(const SerialPortSources& sources = {},
                                               std::vector<std::string>* problems = nullptr);

// The path port `number` stands for, or empty.
std::string SerialPortPath(int32_t number, const SerialPortSources& sources = {});

}  // namespace zmt
