/*
 * Builds the table that turns port numbers 1 to 10 into device paths. Pins come first from the
 * user's config file, then from the environment variable, which wins for the same number. Devices
 * found under the tty class directory then fill the free numbers in ascending order. Discovery
 * lists USB adapters first and in natural name order, and it gives each device its by-id link name
 * where one exists. SerialPortPath rebuilds the whole map on every call and picks out one number.
 */
#include "drivers/serial/SerialPortMap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/ConfigFolder.h"
#include "core/FileAccess.h"
#include "drivers/serial/SerialDriver.h"

namespace fs = std::filesystem;

namespace zmt {

namespace {

// A port-map file or a device attribute: a few lines.
constexpr std::size_t kMaxPortFileBytes = 1u << 20;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string ReadFirstLine(const fs::path& p) {
    std::string text;
    // A read failure and an empty first line both give an empty result, so callers cannot tell the
    // two apart. Without a newline, find returns npos and the whole text is kept.
    if (ReadFileBounded(p.string(), kMaxPortFileBytes, text) != FileRead::Ok) return {};
    return Trim(text.substr(0, text.find('\n')));
}

// The path with links resolved where possible, for comparing two names of one device.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(path, ec);
    // On error the path is returned as given, so a device that is not present still compares by
    // its literal name.
    return ec ? path : r.string();
}

// "ttyUSB10" sorts after "ttyUSB2".
bool NaturalLess(const std::string& a, const std::string& b) {
    // Splits a name into its prefix and its trailing digits read as a number: "ttyUSB10" becomes
    // ("ttyUSB", 10) and "ttyUSB2" becomes ("ttyUSB", 2), and the pair order puts 2 first. A name
    // with no trailing digits gets -1, so it sorts before every numbered name with the same
    // prefix.
    auto split = [](const std::string& s) {
        size_t i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
        long n = i < s.size() ? std::strtol(s.c_str() + i, nullptr, 10) : -1;
        return std::make_pair(s.substr(0, i), n);
    };
    return split(a) < split(b);
}

struct Found {
    std::string name;  // kernel name, e.g. ttyUSB0
    bool usb = false;
    SerialPortEntry entry;
};

std::string UsbDescription(const fs::path& device) {
    // The USB device's attributes sit a few levels above the tty's device.
    fs::path p = device;
    // Starts at the device itself and climbs at most six levels, stopping at the root; the first
    // directory holding a "product" file supplies the description.
    for (int i = 0; i < 6 && !p.empty() && p != p.root_path(); ++i, p = p.parent_path()) {
        std::error_code ec;
        if (fs::exists(p / "product", ec)) {
            std::string vendor = ReadFirstLine(p / "manufacturer");
            std::string product = ReadFirstLine(p / "product");
            std::string serial = ReadFirstLine(p / "serial");
            std::string d = vendor.empty() ? product : vendor + " " + product;
            if (!serial.empty()) d += " (serial " + serial + ")";
            return d;
        }
    }
    return "USB serial adapter";
}

}  // namespace

std::string UserPortsConfigFile() {
    return UserConfigPath("ports.conf");
}

std::vector<SerialPortEntry> ParsePortPins(const std::string& text, const std::string& origin,
                                           std::vector<std::string>* problems) {
    std::map<int32_t, SerialPortEntry> pins;
    std::string normalized = text;
    // Commas become line breaks, so a single environment value can carry several pins, such as
    // "1=/dev/ttyS0,2=/dev/ttyUSB0".
    std::replace(normalized.begin(), normalized.end(), ',', '\n');
    std::istringstream in(normalized);
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        auto eq = line.find('=');
        // A line without '=' gives an empty key and an empty path, so it lands in the problem
        // report below.
        std::string key = Trim(line.substr(0, eq == std::string::npos ? 0 : eq));
        std::string path = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
        // Only an all-upper or all-lower prefix is stripped, so "COM3" and "com3" both become "3".
        // A bare "COM" is too short to strip and then fails the number check.
        if (key.size() > 3 && (key.compare(0, 3, "COM") == 0 || key.compare(0, 3, "com") == 0))
            key = key.substr(3);
        char* end = nullptr;
        long n = key.empty() ? 0 : std::strtol(key.c_str(), &end, 10);
        // The end pointer must reach the end of the key, so "3a" is refused even though strtol
        // reads a 3 from it.
        bool numberOk =
            !key.empty() && end && *end == '\0' && n >= kSerialPortMin && n <= kSerialPortMax;
        if (!numberOk || path.empty()) {
            if (problems)
                problems->push_back(origin + ": ignored \"" + line +
                                    "\" (expected N=PATH with N from 1 to 10)");
            continue;
        }
        SerialPortEntry e;
        e.number = static_cast<int32_t>(n);
        e.path = path;
        e.description = (origin == kSerialPortsEnv ? "pinned by " : "pinned in ") + origin;
        e.pinned = true;
        // A later pin for the same number replaces an earlier one, and the map hands the entries
        // back sorted by number.
        pins[e.number] = e;
    }
    std::vector<SerialPortEntry> out;
    for (auto& [n, e] : pins) out.push_back(e);
    return out;
}

std::vector<SerialPortEntry> DiscoverSerialDevices(const SerialPortSources& sources) {
    std::vector<Found> found;
    std::error_code ec;
    // With the error code, a missing directory yields no entries instead of throwing.
    for (const auto& dirent : fs::directory_iterator(sources.sysClassTty, ec)) {
        const fs::path tty = dirent.path();
        const std::string name = tty.filename().string();
        std::error_code e2;
        if (!fs::exists(tty / "device", e2)) continue;  // virtual terminals, pseudo-terminals
        // A legacy port the kernel lists without hardware reports port type 0.
        if (fs::exists(tty / "type", e2) && ReadFirstLine(tty / "type") == "0") continue;
        fs::path device = fs::canonical(tty / "device", e2);
        // If the link cannot be resolved, the unresolved link path is used for the USB test and
        // the description lookups.
        if (e2) device = tty / "device";
        Found f;
        f.name = name;
        f.usb = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0 ||
                device.string().find("/usb") != std::string::npos;
        f.entry.path = sources.devDir + "/" + name;
        if (f.usb) {
            f.entry.description = UsbDescription(device);
        } else {
            f.entry.description = "serial port";
            // Newer kernels put a generic serial-core device ("port", "ctrl") between the
            // tty and the hardware; the hardware's driver names the port better.
            fs::path p = device;
            // Looks at up to four levels and skips levels with no driver link as well as the
            // generic "port" and "ctrl" drivers. The first other driver name is added to the
            // description.
            for (int i = 0; i < 4 && !p.empty() && p != p.root_path(); ++i, p = p.parent_path()) {
                fs::path driver = fs::canonical(p / "driver", e2);
                if (e2) continue;
                std::string d = driver.filename().string();
                if (d == "port" || d == "ctrl") continue;
                f.entry.description += " (" + d + ")";
                break;
            }
        }
        found.push_back(std::move(f));
    }
    // USB devices come before all others; within each group the order is natural, so ttyS2 comes
    // before ttyS10.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.usb != b.usb) return a.usb;
        return NaturalLess(a.name, b.name);
    });

    // Stable names: a by-id link that leads to the port replaces the kernel name.
    std::map<std::string, std::string> byId;  // resolved device -> by-id path
    // When several links lead to one device, the lexicographically smallest link path is kept, so
    // the result does not depend on directory order.
    for (const auto& link : fs::directory_iterator(sources.byIdDir, ec)) {
        std::string target = Resolved(link.path().string());
        auto it = byId.find(target);
        if (it == byId.end() || link.path().string() < it->second)
            byId[target] = link.path().string();
    }
    std::vector<SerialPortEntry> out;
    for (auto& f : found) {
        auto it = byId.find(Resolved(f.entry.path));
        if (it != byId.end()) {
            // The kernel name stays visible in the description once the by-id path takes its
            // place.
            f.entry.description += " [" + f.name + "]";
            f.entry.path = it->second;
        }
        out.push_back(f.entry);
    }
    return out;
}

std::vector<SerialPortEntry> ListSerialPortMap(const SerialPortSources& sources,
                                               std::vector<std::string>* problems) {
    std::map<int32_t, SerialPortEntry> byNumber;
    std::string configFile =
        sources.configFile.empty() ? UserPortsConfigFile() : sources.configFile;
    if (!configFile.empty()) {
        std::string text, why;
        const FileRead read = ReadFileBounded(configFile, kMaxPortFileBytes, text, &why);
        if (read == FileRead::Ok) {
            for (auto& e : ParsePortPins(text, configFile, problems)) byNumber[e.number] = e;
        } else if (read != FileRead::Missing && problems) {
            problems->push_back(why);
        }
    }
    std::string env;
    // A set envValue replaces the process environment, even when it is empty.
    if (sources.envSet) {
        env = sources.envValue;
    } else if (const char* v = std::getenv(kSerialPortsEnv)) {
        env = v;
    }
    for (auto& e : ParsePortPins(env, kSerialPortsEnv, problems)) byNumber[e.number] = e;
    for (auto& [n, e] : byNumber) {
        std::error_code ec;
        // A pin whose device is absent is still kept and only marked, so its number stays
        // reserved.
        if (!fs::exists(e.path, ec)) e.description += " (device missing)";
    }

    std::vector<std::string> pinnedResolved;
    // Compared in resolved form, so a device pinned by its by-id link is not numbered a second
    // time under its kernel name.
    for (auto& [n, e] : byNumber) pinnedResolved.push_back(Resolved(e.path));
    int32_t next = kSerialPortMin;
    for (auto& d : DiscoverSerialDevices(sources)) {
        std::string r = Resolved(d.path);
        if (std::find(pinnedResolved.begin(), pinnedResolved.end(), r) != pinnedResolved.end())
            continue;  // already reachable under its pinned number
        while (next <= kSerialPortMax && byNumber.count(next)) ++next;
        if (next > kSerialPortMax) break;
        d.number = next;
        byNumber[next] = d;
    }
    std::vector<SerialPortEntry> out;
    for (auto& [n, e] : byNumber) out.push_back(e);
    return out;
}

std::string SerialPortPath(int32_t number, const SerialPortSources& sources) {
    if (number < kSerialPortMin || number > kSerialPortMax) return {};
    // Rebuilds the full map, reading the config file and scanning sysfs, on every lookup.
    for (auto& e : ListSerialPortMap(sources)) {
        if (e.number == number) return e.path;
    }
    return {};
}

}  // namespace zmt
