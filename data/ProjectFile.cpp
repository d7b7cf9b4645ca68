/*
 * Writes a project arrangement as exact XML text by appending strings, and reads a project file
 * back through pugixml into a flat list of steps. Reading checks run in a fixed order: size, XML
 * parse, root name, root language, the language of each NetBus, then the device count. Any failure
 * returns a refusal that holds no steps. ProjectReader::Read fetches the bytes with one bounded
 * read and keeps the last result. The Apply functions, MonitorPollsOf and DeviceItemOf then turn
 * single steps back into settings, polled registers and device items.
 */
#include "data/ProjectFile.h"

#include <cstring>
#include <pugixml.hpp>

#include "core/FileAccess.h"
#include "data/TextNumber.h"
#include "data/XmlEscape.h"

namespace zmt {

namespace {

// The text is composed by hand, so CR LF line ends are appended explicitly wherever a line ends.
constexpr const char* kEol = "\r\n";
constexpr int kEnglish = 1;
constexpr int kChinese = 2;

std::string Num(int64_t value) {
    return std::to_string(value);
}

// Each attribute is written with a space before and after it, so two blanks separate attributes.
// This spacing is part of the exact text.
void AppendDevice(std::string& out, const ProjectDeviceItem& d) {
    out += d.servo ? "<Servo" : "<Inverter";
    out += " Type=\"" + EscapeXmlAttribute(d.type) + "\" ";
    out += " MacAddress=\"" + Num(d.macAddress) + "\" ";
    out += " DeviceImage=\"" + EscapeXmlAttribute(d.picture) + "\" ";
    out += " DataBase=\"" + EscapeXmlAttribute(d.database) + "\" ";
    out += " />";
    // A servo element is followed by the next element on the same line.
    if (!d.servo) out += kEol;
}

// LanguageType must be the root's very first attribute. A root that carries it in second place is
// refused as naming no language.
bool IsFirstAttribute(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute first = node.first_attribute();
    return first && std::strcmp(first.name(), name) == 0;
}

// The step kind of an element name, or false for elements the arrangement does not know.
bool StepKindOf(std::string_view name, ProjectStepKind& kind) {
    // "Inverter" and "Servo" both map to Device. The servo flag is set from the element's name
    // when the step is built.
    static constexpr std::pair<std::string_view, ProjectStepKind> kKinds[] = {
        {"SerialPort", ProjectStepKind::SerialPort},
        {"Canbus", ProjectStepKind::Canbus},
        {"USB", ProjectStepKind::Usb},
        {"Inverter", ProjectStepKind::Device},
        {"Servo", ProjectStepKind::Device},
        {"ParameterArea", ProjectStepKind::ParameterArea},
        {"InventerMonitorGroup", ProjectStepKind::MonitorGroup},
    };
    for (const auto& [n, k] : kKinds) {
        if (n == name) {
            kind = k;
            return true;
        }
    }
    return false;
}

// Depth first in document order: every element with attributes that the arrangement knows
// becomes a step. (The tree walker keeps no recursion of its own, so any depth of nesting
// the parser accepts is walked without growing the stack.)
struct StepCollector : pugi::xml_tree_walker {
    std::vector<ProjectStep>* steps = nullptr;
    std::size_t devices = 0;  // stops the walk once there are more than a bus can hold
    bool for_each(pugi::xml_node& node) override {
        ProjectStepKind kind;
        // Elements without attributes give no step. For example, "<ParameterArea />", written when
        // there is no parameter list, is passed over, as are the attribute-free container
        // elements.
        if (node.type() != pugi::node_element || !node.first_attribute() ||
            !StepKindOf(node.name(), kind))
            return true;
        // The walk stops at the 248th device, so the counter ends just above the limit for the
        // caller to test, and a huge file is not walked to its end.
        if (kind == ProjectStepKind::Device && ++devices > kMaxProjectDevices) return false;
        ProjectStep step{kind, std::string_view(node.name()) == "Servo", {}};
        for (pugi::xml_attribute a : node.attributes())
            step.attributes.emplace_back(a.name(), a.value());
        steps->push_back(std::move(step));
        return true;
    }
};

// The first "NetBus" with attributes whose LanType is not `language`, if any.
bool NetBusLanguageDiffers(pugi::xml_node root, int language) {
    bool differs = false;
    struct Finder : pugi::xml_tree_walker {
        int language;
        bool* differs;
        bool for_each(pugi::xml_node& node) override {
            // Only NetBus elements that carry at least one attribute are checked. The "<NetBus  >"
            // written for an unknown language is therefore never compared.
            if (node.type() == pugi::node_element && std::strcmp(node.name(), "NetBus") == 0 &&
                node.first_attribute()) {
                if (LeadingInt(node.attribute("LanType").value()) != language) {
                    *differs = true;
                    // Returning false ends the traversal at the first mismatch.
                    return false;
                }
            }
            return true;
        }
    } finder;
    finder.language = language;
    finder.differs = &differs;
    root.traverse(finder);
    return differs;
}

ProjectReadResult Refused(ProjectRefusal why, std::string detail) {
    ProjectReadResult r;
    r.refusal = why;
    r.detail = std::move(detail);
    return r;
}

}  // namespace

std::string ComposeProjectText(const ProjectArrangement& a) {
    std::string out;
    // The reserve is only a rough size to cut down reallocations; the text can grow past it.
    out.reserve(512 + a.devices.size() * 160 + a.monitorAddresses.size() * 40);
    // 1.-2. Declaration and root with the language.
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    out += kEol;
    if (a.language == kEnglish)
        out += "<Project LanguageType=\"English\"  >";
    else if (a.language == kChinese)
        out += "<Project LanguageType=\"Chinese\"  >";
    else
        out += "<Project  >";
    out += kEol;
    // 3.-5. The line settings of the card type (none for USB).
    out += "<CommunicationConfigure>";
    out += kEol;
    // USB, and any card type other than RS-485 or CAN, writes an empty CommunicationConfigure
    // element.
    if (a.commCardType == kCardRs485) {
        const SerialSettings& s = a.settings.serial;
        out += "<SerialPort  COM=\"" + Num(s.comPort) + "\" BaudRate=\"" + Num(s.baudRate) +
               "\" Check=\"" + EscapeXmlAttribute(std::string(1, s.parity)) + "\" DataBit=\"" +
               Num(s.dataBits) + "\" StopBit=\"" + Num(s.stopBits) + "\" CommunicationTimeout=\"" +
               Num(s.commTimeoutMs) + "\" FrameTimeout=\"" + Num(s.frameTimeoutMs) +
               "\" ResendCount=\"" + Num(s.resendCount) + "\" />";
        out += kEol;
    } else if (a.commCardType == kCardCan) {
        const CanSettings& c = a.settings.can;
        out += "<Canbus  Type=\"" + Num(c.deviceType) + "\" BaudRate=\"" + Num(c.baudKbps) +
               "\" CommunicationTimeout=\"" + Num(c.commTimeoutMs) + "\" ResendCount=\"" +
               Num(c.resendCount) + "\" />";
        out += kEol;
    }
    out += "</CommunicationConfigure>";
    out += kEol;
    // 6.-8. The devices in bus order.
    if (a.language == kEnglish || a.language == kChinese)
        out += "<NetBus LanType=\"" + Num(a.language) + "\"   >";
    else
        out += "<NetBus  >";
    out += kEol;
    for (const ProjectDeviceItem& d : a.devices) AppendDevice(out, d);
    out += "</NetBus>";
    out += kEol;
    // 9. The parameter area.
    if (a.hasParameterList)
        out += "<ParameterArea MacAddress=\"" + Num(a.parameterAreaAddress) + "\"  />";
    else
        out += "<ParameterArea />";
    out += kEol;
    // 10.-12. The monitor groups.
    out += "<MonitorArea>";
    out += kEol;
    // Polls pair with addresses by index. Registers {4096,4097} write Polled="4096,4097". An empty
    // list writes Polled="", which reads back as polling none, whereas a group with no entry
    // writes no Polled attribute and gets the defaults when loaded.
    for (size_t i = 0; i < a.monitorAddresses.size(); ++i) {
        out += "<InventerMonitorGroup Address=\"" + Num(a.monitorAddresses[i]) + "\"";
        // The polled rows, by register (kept after the address, which the reader wants).
        if (i < a.monitorPolls.size()) {
            std::string polls;
            for (int32_t reg : a.monitorPolls[i]) polls += (polls.empty() ? "" : ",") + Num(reg);
            out += " Polled=\"" + polls + "\"";
        }
        out += " />";
        out += kEol;
    }
    out += "</MonitorArea>";
    out += kEol;
    // 13. An empty line, then the end of the root.
    out += kEol;
    out += "</Project>";
    out += kEol;
    return out;
}

std::string WithProjectExtension(const std::string& path) {
    const std::string_view ext = kProjectExtension;
    // The suffix test is case-sensitive, so "plant.zmtproj" becomes "plant.zmtproj.ZMTProj".
    if (path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
        return path;
    return path + std::string(ext);
}

// --- reading -------------------------------------------------------------------------------

const std::string* ProjectStep::Find(const char* name) const {
    // The first attribute of that name wins.
    for (const auto& [key, value] : attributes)
        if (key == name) return &value;
    return nullptr;
}

int32_t ProjectStep::Number(const char* name) const {
    const std::string* v = Find(name);
    return v ? LeadingInt(*v) : 0;
}

ProjectReadResult ParseProjectText(const char* bytes, std::size_t size, int language) {
    // 1. Size.
    if (size == 0) return Refused(ProjectRefusal::Empty, "the file is empty");
    if (size > kMaxProjectFileBytes)
        return Refused(ProjectRefusal::TooLarge, "the file is larger than 4 MiB");
    // 2. XML, UTF-8.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes, size, pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        return Refused(ProjectRefusal::NotXml, std::string("not XML (") + parsed.description() +
                                                   " at byte " + std::to_string(parsed.offset) +
                                                   ")");
    }
    // 3. The root.
    pugi::xml_node root = doc.document_element();
    if (!root || std::strcmp(root.name(), "Project") != 0)
        return Refused(ProjectRefusal::NotProject, "its root element is not \"Project\"");
    // 4. The language, first attribute of the root and every NetBus's LanType.
    if (!IsFirstAttribute(root, "LanguageType"))
        return Refused(ProjectRefusal::Language, "the project names no language");
    // The comparison is exact and case-sensitive, so "english" counts as an unknown language.
    const std::string_view lang = root.first_attribute().value();
    int fileLanguage = 0;
    if (lang == "English")
        fileLanguage = kEnglish;
    else if (lang == "Chinese")
        fileLanguage = kChinese;
    if (fileLanguage == 0)
        return Refused(ProjectRefusal::Language, "the project's language is unknown");
    if (fileLanguage != language)
        return Refused(ProjectRefusal::Language, "the project was saved in another language");
    // The NetBus check runs before any step is collected, so a mixed-language file is refused
    // before it is walked for steps.
    if (NetBusLanguageDiffers(root, language))
        return Refused(ProjectRefusal::Language, "the bus was saved in another language");
    // 5. The steps in document order.
    ProjectReadResult result;
    StepCollector collector;
    collector.steps = &result.steps;
    // The walk visits the root's descendants, not the root itself, so the Project element never
    // becomes a step.
    root.traverse(collector);
    // 6. No more devices than a bus has stations: refused at once, before any is looked at.
    if (collector.devices > kMaxProjectDevices) {
        const std::string limit = std::to_string(kMaxProjectDevices);
        return Refused(
            ProjectRefusal::TooManyDevices,
            language == kChinese
                ? "项目中的设备多于 " + limit + " 个，而一条总线最多只有 " + limit + " 个站号"
                : "the project holds more than " + limit + " devices, and a bus has at most " +
                      limit + " stations");
    }
    return result;
}

const ProjectReadResult& ProjectReader::Read(const std::string& path, int language) {
    // The result is reset first, so a failed read never leaves the previous file's steps in
    // Last().
    last_ = ProjectReadResult{};
    // Opened without blocking and only as a regular file (a FIFO would hang the UI thread),
    // never read past the size limit.
    std::string bytes, error;
    switch (ReadFileBounded(path, kMaxProjectFileBytes, bytes, &error)) {
        case FileRead::Ok:
            break;
        case FileRead::NotRegular:
            last_ = Refused(ProjectRefusal::Unreadable, "not a readable file");
            return last_;
        case FileRead::TooLarge:
            // A size one past the limit makes ParseProjectText return its TooLarge refusal and
            // message. That check returns before the null bytes are touched.
            last_ = ParseProjectText(nullptr, kMaxProjectFileBytes + 1, language);
            return last_;
        default:
            last_ = Refused(ProjectRefusal::Unreadable, error.substr(path.size() + 2));
            return last_;
    }
    last_ = ParseProjectText(bytes.data(), bytes.size(), language);
    return last_;
}

void ApplySerialPortStep(const ProjectStep& step, SerialSettings& serial) {
    // Number is read only when the attribute exists, so an absent attribute keeps the old value,
    // while a present value with no digits sets 0.
    if (step.Find("COM")) serial.comPort = step.Number("COM");
    if (step.Find("BaudRate")) serial.baudRate = step.Number("BaudRate");
    // An empty Check keeps the old parity. Only the first character is used, so "None" gives 'N'.
    if (const std::string* check = step.Find("Check"); check && !check->empty())
        serial.parity = (*check)[0];
    if (step.Find("DataBit")) serial.dataBits = step.Number("DataBit");
    if (step.Find("StopBit")) serial.stopBits = step.Number("StopBit");
    if (step.Find("CommunicationTimeout"))
        serial.commTimeoutMs = step.Number("CommunicationTimeout");
    if (step.Find("FrameTimeout")) serial.frameTimeoutMs = step.Number("FrameTimeout");
    if (step.Find("ResendCount")) serial.resendCount = step.Number("ResendCount");
}

int32_t MapCanAdapterType(int32_t fileType) {
    // For example, 3 stays 3, while 0 and 5 both become 21.
    return fileType == 3 || fileType == 4 ? fileType : 21;
}

void ApplyCanbusStep(const ProjectStep& step, CanSettings& can) {
    // The type is set even when the attribute is missing: Number gives 0, which maps to 21.
    can.deviceType = MapCanAdapterType(step.Number("Type"));
    if (step.Find("BaudRate")) can.baudKbps = step.Number("BaudRate");
    if (step.Find("CommunicationTimeout")) can.commTimeoutMs = step.Number("CommunicationTimeout");
    if (step.Find("ResendCount")) can.resendCount = step.Number("ResendCount");
}

void ApplyUsbStep(const ProjectStep& step, UsbSettings& usb) {
    if (step.Find("CommunicationTimeout")) usb.commTimeoutMs = step.Number("CommunicationTimeout");
    if (step.Find("ResendCount")) usb.resendCount = step.Number("ResendCount");
}

std::optional<std::vector<int32_t>> MonitorPollsOf(const ProjectStep& step) {
    const std::string* value = step.Find("Polled");
    if (!value) return std::nullopt;
    std::vector<int32_t> registers;
    size_t at = 0;
    // The `<=` lets an item after the last comma be read. An empty value gives one empty item,
    // which is skipped, so the result is an empty list. "4096,,4097" gives {4096,4097}.
    while (at <= value->size()) {
        size_t end = value->find(',', at);
        if (end == std::string::npos) end = value->size();
        const std::string item = value->substr(at, end - at);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        // Only plain decimal numbers of a register.
        if (first != std::string::npos && last - first < 6 &&
            item.find_first_not_of("0123456789", first) > last) {
            const int32_t reg = std::stoi(item.substr(first, last - first + 1));
            // Numbers from 65536 to 999999 pass the digit test but are dropped here.
            if (reg <= 0xFFFF) registers.push_back(reg);
        }
        at = end + 1;
    }
    return registers;
}

ProjectDeviceItem DeviceItemOf(const ProjectStep& step) {
    ProjectDeviceItem d;
    d.servo = step.servo;
    if (const std::string* v = step.Find("Type")) d.type = *v;
    // A missing MacAddress gives station 0.
    d.macAddress = step.Number("MacAddress");
    if (const std::string* v = step.Find("DeviceImage")) d.picture = *v;
    if (const std::string* v = step.Find("DataBase")) d.database = *v;
    return d;
}

}  // namespace zmt
