/*
 * Turns the settings window's control state into fixed CommunicationConfigure XML text, and reads
 * such text back into a record of optional values. FormatCommConfig writes every attribute from
 * list positions and substitutes defaults for unselected ones. ParseCommConfig parses with
 * pugixml, and Visit walks the element tree, filling only the attributes it finds. ApplyCommConfig
 * copies the in-range values into the CommSettings record. LoadSavedCommSettings chains reading
 * and applying, trying the user folder before the skin folder.
 */
#include "comm/CommConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <string_view>

#include "core/ConfigFolder.h"
#include "data/XmlEscape.h"

namespace zmt {

namespace {

namespace fs = std::filesystem;

// One attribute; the value is escaped, so a path with a quote or an ampersand in it still
// gives a file that reads back.
void Attribute(std::string& out, const char* name, const std::string& value) {
    out += name;
    out += "=\"";
    out += EscapeXmlAttribute(value);
    // The trailing space separates this attribute from the next one or from the closing "/>".
    out += "\" ";
}

// Strips only spaces and tabs from both ends; an all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return text.substr(b, e - b);
}

// Checks only against the array's length N; the array's contents are never read.
template <typename T, size_t N>
bool InRange(int index, const T (&)[N]) {
    return index >= 0 && static_cast<size_t>(index) < N;
}

// Position of `value` in `list`, or `fallback`.
template <size_t N>
int PositionOf(int32_t value, const int32_t (&list)[N], int fallback) {
    for (size_t i = 0; i < N; ++i) {
        if (list[i] == value) return static_cast<int>(i);
    }
    return fallback;
}

// Unlike PositionOf, no match yields nullopt, so an unknown name leaves the field unset rather
// than defaulted.
template <size_t N>
std::optional<int> PositionOfName(std::string_view value, const char* const (&list)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (value == list[i]) return static_cast<int>(i);
    }
    return std::nullopt;
}

// Visits `node` and every element below it.
void Visit(const pugi::xml_node& node, CommConfigRead& out) {
    // The recursive call at the end of the loop means a SerialPort, CanBus or USB element nested
    // at any depth is read too; a later element in document order overwrites values already set.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        if (name == "SerialPort") {
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                const std::string_view an = a.name();
                const std::string value = a.value();
                if (an == "BaudRate") {
                    // An unlisted or unreadable rate becomes the default position: "19200" gives
                    // 4, while "abc" reads as 0, which is not listed, and so gives 3.
                    out.baudIndex = PositionOf(StrToIntA(value), kBaudRates, kBaudRateDefaultIndex);
                } else if (an == "Check") {
                    // Only a one-letter value is matched, case-sensitively; anything else leaves
                    // parityIndex unset.
                    if (value.size() == 1) {
                        for (size_t i = 0; i < std::size(kParityLetters); ++i) {
                            if (value[0] == kParityLetters[i])
                                out.parityIndex = static_cast<int>(i);
                        }
                    }
                } else if (an == "Databit") {
                    // Unlisted data bits fall back to position 2 (8), and unlisted stop bits fall
                    // back to position 0 (1), so these attributes, when present, always set an
                    // index.
                    out.dataBitsIndex = PositionOf(StrToIntA(value), kDataBits, 2);
                } else if (an == "Stopbit") {
                    out.stopBitsIndex = PositionOf(StrToIntA(value), kStopBits, 0);
                } else if (an == "CommunicationTimeout") {
                    // Timeout and resend texts are kept raw; they become numbers only when applied
                    // or written.
                    out.commTimeout = value;
                } else if (an == "FrameTimeout") {
                    out.frameTimeout = value;
                } else if (an == "ResendCount") {
                    out.resendCount = value;
                }
            }
        } else if (name == "CanBus") {
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                const std::string_view an = a.name();
                const std::string value = a.value();
                if (an == "Type") {
                    if (auto p = PositionOfName(value, kCanTypeNames)) out.canTypeIndex = p;
                } else if (an == "Baudrate") {
                    if (auto p = PositionOfName(value, kCanBaudNames)) out.canBaudIndex = p;
                } else if (an == "CommunicationTimeout") {
                    out.canCommTimeout = value;
                } else if (an == "ResendCount") {
                    out.canResendCount = value;
                } else if (an == "Adapter") {
                    out.canAdapter = value;
                }
            }
        } else if (name == "USB") {
            // Only the Device attribute of a USB element is read; an element without it sets
            // nothing.
            if (pugi::xml_attribute a = child.attribute("Device")) out.usbDevice = a.value();
        }
        Visit(child, out);
    }
}

}  // namespace

// Example: "  -42ms" skips the blanks, takes the sign, reads 42 and stops at 'm', giving -42; "",
// "x" and "+" all give 0.
int32_t StrToIntA(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping inside the loop keeps value within int64 for any number of digits, so
        // "99999999999" gives 2147483647, and with a minus sign it gives -2147483647.
        if (value > INT32_MAX) value = INT32_MAX;  // long digit strings stay bounded
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// Only the simulated type gets the prefix, and only once: " /tmp/can " becomes "sim:/tmp/can", and
// an already prefixed text is kept. Other types, or an empty text, return just the trimmed text.
std::string CanAdapterSetting(int canTypeIndex, const std::string& text) {
    std::string t = Trimmed(text);
    if (canTypeIndex != kCanTypeSimulatedIndex || t.empty()) return t;
    if (t.rfind(kSimulatedAdapterPrefix, 0) == 0) return t;
    return kSimulatedAdapterPrefix + t;
}

// Inverse of CanAdapterSetting, for display: "sim:/tmp/can" shows as "/tmp/can"; a text without
// the prefix is shown unchanged.
std::string CanAdapterText(const std::string& setting) {
    if (setting.rfind(kSimulatedAdapterPrefix, 0) == 0)
        return setting.substr(std::string_view(kSimulatedAdapterPrefix).size());
    return setting;
}

std::string UsbDeviceSetting(const std::string& text) {
    return Trimmed(text);
}

// Serial and CAN attributes always appear. An index outside its list writes the fallback, so
// baudIndex -1 writes 9600, while an unselected parity leaves out Check entirely.
std::string FormatCommConfig(const CommConfigControls& c) {
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n";
    out += "<CommunicationConfigure>\r\n";
    out += "<SerialPort ";
    Attribute(out, "Com", "COM" + std::to_string(c.comPort));
    Attribute(out, "BaudRate",
              std::to_string(InRange(c.baudIndex, kBaudRates) ? kBaudRates[c.baudIndex] : 9600));
    if (InRange(c.parityIndex, kParityLetters))
        Attribute(out, "Check", std::string(1, kParityLetters[c.parityIndex]));
    Attribute(out, "Databit",
              std::to_string(InRange(c.dataBitsIndex, kDataBits) ? kDataBits[c.dataBitsIndex] : 8));
    Attribute(out, "Stopbit",
              std::to_string(InRange(c.stopBitsIndex, kStopBits) ? kStopBits[c.stopBitsIndex] : 1));
    // Edit texts are normalised through StrToIntA, so a blank or non-numeric edit is written as
    // "0".
    Attribute(out, "CommunicationTimeout", std::to_string(StrToIntA(c.commTimeout)));
    Attribute(out, "FrameTimeout", std::to_string(StrToIntA(c.frameTimeout)));
    Attribute(out, "ResendCount", std::to_string(StrToIntA(c.resendCount)));
    out += "/>\r\n";
    out += "<CanBus ";
    Attribute(out, "Type",
              InRange(c.canTypeIndex, kCanTypeNames) ? kCanTypeNames[c.canTypeIndex] : "USBCAN1");
    Attribute(out, "Baudrate",
              InRange(c.canBaudIndex, kCanBaudNames) ? kCanBaudNames[c.canBaudIndex] : "250K");
    Attribute(out, "CommunicationTimeout", std::to_string(StrToIntA(c.canCommTimeout)));
    Attribute(out, "ResendCount", std::to_string(StrToIntA(c.canResendCount)));
    // Only written when set, so a file without an adapter keeps its form.
    if (!c.canAdapter.empty()) Attribute(out, "Adapter", c.canAdapter);
    out += "/>\r\n";
    // The USB device likewise: only a chosen device writes a line.
    if (!c.usbDevice.empty()) {
        out += "<USB ";
        Attribute(out, "Device", c.usbDevice);
        out += "/>\r\n";
    }
    out += "</CommunicationConfigure>\r\n";
    return out;
}

bool ParseCommConfig(const std::string& text, CommConfigRead& out) {
    if (text.empty()) return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default)) return false;
    pugi::xml_node root = doc.document_element();
    if (!root || std::string_view(root.name()) != "CommunicationConfigure") return false;
    // Parsing into a fresh record leaves out untouched on failure; on success out holds only what
    // this text sets, and earlier values are dropped.
    CommConfigRead read;
    Visit(root, read);
    out = std::move(read);
    return true;
}

bool ReadCommConfigFile(const std::string& path, CommConfigRead& out) {
    std::string text;
    // Any read result other than FileRead::Ok, or an empty file, counts as failure without
    // parsing.
    if (ReadFileBounded(path, kCommConfigMaxBytes, text) != FileRead::Ok || text.empty())
        return false;
    return ParseCommConfig(text, out);
}

// Each field is applied only when set and, for list positions, only when within its table.
// Timeouts and resend counts go through StrToIntA, so a present but non-numeric text applies 0.
void ApplyCommConfig(const CommConfigRead& read, CommSettings& settings) {
    SerialSettings& serial = settings.serial;
    if (read.baudIndex && InRange(*read.baudIndex, kBaudRates))
        serial.baudRate = kBaudRates[*read.baudIndex];
    if (read.parityIndex && InRange(*read.parityIndex, kParityLetters))
        serial.parity = kParityLetters[*read.parityIndex];
    if (read.dataBitsIndex && InRange(*read.dataBitsIndex, kDataBits))
        serial.dataBits = kDataBits[*read.dataBitsIndex];
    if (read.stopBitsIndex && InRange(*read.stopBitsIndex, kStopBits))
        serial.stopBits = kStopBits[*read.stopBitsIndex];
    if (read.commTimeout) serial.commTimeoutMs = StrToIntA(*read.commTimeout);
    if (read.frameTimeout) serial.frameTimeoutMs = StrToIntA(*read.frameTimeout);
    if (read.resendCount) serial.resendCount = StrToIntA(*read.resendCount);
    CanSettings& can = settings.can;
    // The type position maps through kCanDeviceTypes, so SIMULATED (3) gives device type 4, the
    // same as USBCAN2 (1).
    if (read.canTypeIndex && InRange(*read.canTypeIndex, kCanDeviceTypes))
        can.deviceType = kCanDeviceTypes[*read.canTypeIndex];
    if (read.canBaudIndex && InRange(*read.canBaudIndex, kCanBaudKbps))
        can.baudKbps = kCanBaudKbps[*read.canBaudIndex];
    if (read.canCommTimeout) can.commTimeoutMs = StrToIntA(*read.canCommTimeout);
    if (read.canResendCount) can.resendCount = StrToIntA(*read.canResendCount);
    if (read.canAdapter) can.adapter = *read.canAdapter;
    // The USB device is trimmed here, while the CAN adapter text is applied exactly as read.
    if (read.usbDevice) settings.usb.device = UsbDeviceSetting(*read.usbDevice);
}

// The skin folder's file is read only when the user folder is empty or its file fails to read or
// parse, so the two files are never merged; a failed attempt leaves the shared record empty.
bool LoadSavedCommSettings(const std::string& userFolder, const std::string& skinFolder,
                           CommSettings& settings) {
    CommConfigRead read;
    bool ok =
        !userFolder.empty() && ReadCommConfigFile(userFolder + "/" + kCommConfigFileName, read);
    if (!ok && !skinFolder.empty())
        ok = ReadCommConfigFile(skinFolder + "/" + kCommConfigFileName, read);
    if (ok) ApplyCommConfig(read, settings);
    return ok;
}

std::string UserCommConfigFolder(const std::string& language) {
    return UserConfigPath(language);
}

}  // namespace zmt
