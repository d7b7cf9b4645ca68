#pragma once
// The project file (".ZMTProj", XML, CR LF lines): the working arrangement as plain data,
// its exact text, and reading a file back into the steps that rebuild the arrangement in
// document order. Nothing here touches the live program: the main window takes the
// arrangement from its controls and applies the steps to them (app/ProjectCommands).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/CommSettings.h"

namespace zmt {

inline constexpr const char* kProjectExtension = ".ZMTProj";
// The largest project file read; larger files are refused before they are read.
inline constexpr std::size_t kMaxProjectFileBytes = 4194304;

// One device card of the bus view as a project keeps it.
struct ProjectDeviceItem {
    bool servo = false;  // written as "Servo", else "Inverter"
    std::string type;    // the catalog's device type name
    int32_t macAddress = 0;
    std::string picture;   // the catalog's picture file
    std::string database;  // the device database's file name in the DataBase folder
};

// What a project file keeps.
struct ProjectArrangement {
    int language = 0;      // 1 English, 2 Chinese; any other value writes no language
    int commCardType = 1;  // 1 RS-485, 2 CAN, 3 USB (USB writes no line settings)
    CommSettings settings;
    std::vector<ProjectDeviceItem> devices;  // in bus order
    bool hasParameterList = true;            // false: the layout has no "ParameterList"
    int32_t parameterAreaAddress = 0;        // the station the parameter area shows
    std::vector<int32_t> monitorAddresses;   // one per monitor group, in area order
    // Per monitor group, in the same order: the registers of its polled value rows. A
    // group beyond the end of this list is written without them (it gets the defaults
    // when loaded).
    std::vector<std::vector<int32_t>> monitorPolls;
};

// The whole file text of `arrangement`, byte for byte. Attribute values are escaped, so
// any text the catalog holds reads back the same.
std::string ComposeProjectText(const ProjectArrangement& arrangement);

// `path` with ".ZMTProj" appended, unless it already ends with it.
std::string WithProjectExtension(const std::string& path);

// --- reading -------------------------------------------------------------------------------

enum class ProjectStepKind { SerialPort, Canbus, Usb, Device, ParameterArea, MonitorGroup };

// One element of the file that changes the arrangement, with its attributes as written.
struct ProjectStep {
    ProjectStepKind kind;
    bool servo = false;  // a "Servo" element (kind Device)
    std::vector<std::pair<std::string, std::string>> attributes;
    // The value of attribute `name`, or null when the element has none.
    const std::string* Find(const char* name) const;
    // The value of `name` read as a decimal integer (0 when missing or without digits).
    int32_t Number(const char* name) const;
};

// Why a file was not loaded.
enum class ProjectRefusal {
    None,
    Unreadable,  // missing, unreadable or cut short
    Empty,
    TooLarge,  // more than kMaxProjectFileBytes
    NotXml,
    NotProject,      // the root is not "Project"
    Language,        // no language, or another language than the program's (message 21)
    TooManyDevices,  // more devices than a bus has stations (kMaxProjectDevices)
};

// A bus holds at most 247 stations, so no project holds more devices.
inline constexpr std::size_t kMaxProjectDevices = 247;

struct ProjectReadResult {
    ProjectRefusal refusal = ProjectRefusal::None;
    std::string detail;              // why, for the user (English)
    std::vector<ProjectStep> steps;  // in document order; empty when refused
};

// Checks and reads a project text for a program whose language is `language`. Every check
// runs before a step is handed out, the language of "NetBus" included, so a refused file
// never changes anything.
ProjectReadResult ParseProjectText(const char* bytes, std::size_t size, int language);

class ProjectReader {
  public:
    // Reads `path` with one read and parses it (above); keeps the result until the next
    // read.
    const ProjectReadResult& Read(const std::string& path, int language);
    const ProjectReadResult& Last() const { return last_; }

  private:
    ProjectReadResult last_;
};

// The values of the line-settings elements, onto the settings record; only the attributes
// present change a value.
void ApplySerialPortStep(const ProjectStep& step, SerialSettings& serial);
// The adapter type is mapped: 3 and 4 stay, anything else becomes 21.
void ApplyCanbusStep(const ProjectStep& step, CanSettings& can);
void ApplyUsbStep(const ProjectStep& step, UsbSettings& usb);
// The registers of the polled value rows an "InventerMonitorGroup" step names in its
// "Polled" attribute ("4096,4097,8193"; an empty value polls none); nothing when the
// attribute is missing (a file written before it was kept: the group keeps its defaults).
// Items that are no register number (0 to 65535) are passed over.
std::optional<std::vector<int32_t>> MonitorPollsOf(const ProjectStep& step);
// The device of an "Inverter" or "Servo" step.
ProjectDeviceItem DeviceItemOf(const ProjectStep& step);
// The CAN adapter type a file's `Type` stands for (3, 4, or 21 for any other value).
int32_t MapCanAdapterType(int32_t fileType);

}  // namespace zmt
