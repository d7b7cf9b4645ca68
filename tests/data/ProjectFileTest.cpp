// The project file's text byte for byte, reading it back, and the files that are refused
// before anything could change.

#include <gtest/gtest.h>

#include <fstream>

#include "data/ProjectFile.h"
#include "tests/data/TempDir.h"

namespace zmt {
namespace {

// The sample plant is English (language 1) on card type 1, with three devices and the servo in the
// middle, the parameter area at address 3, and monitor groups at 3 and 5; kSamplePlantText is the
// exact text it composes to.
ProjectArrangement SamplePlant() {
    ProjectArrangement a;
    a.language = 1;
    a.commCardType = 1;
    // In the order the text writes them: COM 2, 19200 baud, parity 'E', 8 data bits, 1 stop bit,
    // communication timeout 500, frame timeout 50, resend count 3.
    a.settings.serial = {2, 19200, 'E', 8, 1, 500, 50, 3};
    // Each device is servo flag, type, MAC address, picture and database, in the order the round
    // trip below compares them.
    a.devices = {
        {false, "AV600", 3, "device_av600.png", "AV600.db"},
        {true, "KS300", 4, "device_ks300.png", "KS300.db"},
        {false, "AV200", 5, "device_av200.png", "AV200.db"},
    };
    a.parameterAreaAddress = 3;
    a.monitorAddresses = {3, 5};
    return a;
}

// Written by hand from the format: CR LF everywhere, the servo followed on its line.
const char* const kSamplePlantText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n"
    "<Project LanguageType=\"English\"  >\r\n"
    "<CommunicationConfigure>\r\n"
    "<SerialPort  COM=\"2\" BaudRate=\"19200\" Check=\"E\" DataBit=\"8\" StopBit=\"1\" "
    "CommunicationTimeout=\"500\" FrameTimeout=\"50\" ResendCount=\"3\" />\r\n"
    "</CommunicationConfigure>\r\n"
    "<NetBus LanType=\"1\"   >\r\n"
    "<Inverter Type=\"AV600\"  MacAddress=\"3\"  DeviceImage=\"device_av600.png\"  "
    "DataBase=\"AV600.db\"  />\r\n"
    "<Servo Type=\"KS300\"  MacAddress=\"4\"  DeviceImage=\"device_ks300.png\"  "
    "DataBase=\"KS300.db\"  />"
    "<Inverter Type=\"AV200\"  MacAddress=\"5\"  DeviceImage=\"device_av200.png\"  "
    "DataBase=\"AV200.db\"  />\r\n"
    "</NetBus>\r\n"
    "<ParameterArea MacAddress=\"3\"  />\r\n"
    "<MonitorArea>\r\n"
    "<InventerMonitorGroup Address=\"3\" />\r\n"
    "<InventerMonitorGroup Address=\"5\" />\r\n"
    "</MonitorArea>\r\n"
    "\r\n"
    "</Project>\r\n";

// Parses a whole string as if the program ran in the given language, English (1) by default; a
// file in another language is refused.
ProjectReadResult Parse(const std::string& text, int language = 1) {
    return ParseProjectText(text.data(), text.size(), language);
}

// The comparison covers every byte, including the servo's line that ends without CR LF, so any
// change to spacing or line ends breaks it.
TEST(ProjectFileTest, TheTextIsTheFormatByteForByte) {
    EXPECT_EQ(ComposeProjectText(SamplePlant()), kSamplePlantText);
}

// Each case changes language, card type and the parameter list flag on the sample plant. Then each
// listed line must appear and each listed substring must not. Language 2 with card 2 writes the
// Chinese root, LanType 2 and a Canbus line in place of SerialPort. Card 3 leaves
// CommunicationConfigure empty. Language 0 writes the root and bus bare.
TEST(ProjectFileTest, LanguageAndCardTypeChooseTheVariableLines) {
    struct Case {
        int language;
        int cardType;
        bool parameterList;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {2,
         2,
         true,
         {"<Project LanguageType=\"Chinese\"  >\r\n", "<NetBus LanType=\"2\"   >\r\n",
          "<Canbus  Type=\"21\" BaudRate=\"1000\" CommunicationTimeout=\"500\" "
          "ResendCount=\"1\" />\r\n"},
         {"SerialPort"}},
        // USB: no line settings at all.
        {1, 3, true, {"<CommunicationConfigure>\r\n</CommunicationConfigure>\r\n"}, {"USB"}},
        // No language: the root and the bus without attributes.
        {0, 1, false, {"<Project  >\r\n", "<NetBus  >\r\n", "<ParameterArea />\r\n"}, {"LanType"}},
    };
    for (const Case& c : cases) {
        ProjectArrangement a = SamplePlant();
        a.language = c.language;
        a.commCardType = c.cardType;
        a.hasParameterList = c.parameterList;
        const std::string text = ComposeProjectText(a);
        for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p;
        for (const std::string& p : c.absent) EXPECT_EQ(text.find(p), std::string::npos) << p;
    }
}

// Composing and parsing gives one step per element in document order. Each device's fields come
// back equal, so quotes, '&', '<', a tab and UTF-8 text survive the escaping on the way out and
// the reading on the way in.
TEST(ProjectFileTest, ASavedPlantReadsBackInDocumentOrderWithItsServo) {
    ProjectArrangement a = SamplePlant();
    // Values with markup and non-ASCII text come back as they were.
    a.devices[0].type = "AV600 \"A&B\" <x>\ty";
    a.devices[2].picture = "变频器.png";
    const ProjectReadResult r = Parse(ComposeProjectText(a));
    ASSERT_EQ(r.refusal, ProjectRefusal::None) << r.detail;
    std::vector<ProjectStepKind> kinds;
    for (const ProjectStep& s : r.steps) kinds.push_back(s.kind);
    using K = ProjectStepKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::SerialPort, K::Device, K::Device, K::Device,
                                     K::ParameterArea, K::MonitorGroup, K::MonitorGroup}));
    SerialSettings serial;
    // The first step is the serial port, and its attributes are written into the SerialSettings
    // fields.
    ApplySerialPortStep(r.steps[0], serial);
    EXPECT_EQ(serial.comPort, 2);
    EXPECT_EQ(serial.baudRate, 19200);
    EXPECT_EQ(serial.parity, 'E');
    EXPECT_EQ(serial.commTimeoutMs, 500);
    EXPECT_EQ(serial.resendCount, 3);
    for (int i = 0; i < 3; ++i) {
        const ProjectDeviceItem d = DeviceItemOf(r.steps[1 + i]);
        EXPECT_EQ(d.servo, a.devices[i].servo);
        EXPECT_EQ(d.type, a.devices[i].type);
        EXPECT_EQ(d.macAddress, a.devices[i].macAddress);
        EXPECT_EQ(d.picture, a.devices[i].picture);
        EXPECT_EQ(d.database, a.devices[i].database);
    }
    // Step 4 is the parameter area and step 6 the second monitor group; Number reads an attribute
    // as an integer.
    EXPECT_EQ(r.steps[4].Number("MacAddress"), 3);
    EXPECT_EQ(r.steps[6].Number("Address"), 5);
    // A control character XML cannot hold is left out, so the file stays readable.
    a.devices[1].picture = "servo\x01.png";
    const std::string text = ComposeProjectText(a);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    EXPECT_EQ(DeviceItemOf(Parse(text).steps[2]).picture, "servo.png");
}

// Each monitor group keeps its polled rows by register; a group written without them (a
// file from before) reads back as none given, so it keeps the defaults.
TEST(ProjectFileTest, MonitorGroupsKeepTheirPolledRows) {
    ProjectArrangement a = SamplePlant();
    // monitorPolls is matched to the groups in order. Only the first group has a list, so the
    // second is written without Polled and reads back as nullopt, not as an empty list.
    a.monitorPolls = {{4096, 4097, 8193}};  // the second group's are not given
    const std::string text = ComposeProjectText(a);
    EXPECT_NE(text.find("<InventerMonitorGroup Address=\"3\" Polled=\"4096,4097,8193\" />\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<InventerMonitorGroup Address=\"5\" />\r\n"), std::string::npos);
    const ProjectReadResult r = Parse(text);
    ASSERT_EQ(r.refusal, ProjectRefusal::None) << r.detail;
    EXPECT_EQ(MonitorPollsOf(r.steps[5]), (std::vector<int32_t>{4096, 4097, 8193}));
    EXPECT_EQ(MonitorPollsOf(r.steps[6]), std::nullopt);
    // Two empty lists are written as given, and the second group reads back as an empty vector,
    // which is a different result from nullopt.
    a.monitorPolls = {{}, {}};  // nothing polled at all: kept as such
    EXPECT_EQ(MonitorPollsOf(Parse(ComposeProjectText(a)).steps[6]), std::vector<int32_t>{});

    // What a hand-edited file may hold: items that are no register are passed over.
    const struct {
        const char* polled;
        std::vector<int32_t> registers;
    } cases[] = {
        {"", {}},
        {" 4096 , 8193 ", {4096, 8193}},
        {"4096,,x,-5,65535,65536,99999999999,0x10,12a", {4096, 65535}},
        {",", {}},
    };
    // Spaces around numbers are trimmed. Items that are empty, not decimal, negative, above 65535,
    // overflowing, hex or with trailing letters are skipped. From
    // "4096,,x,-5,65535,65536,99999999999,0x10,12a" only 4096 and 65535 remain.
    for (const auto& c : cases) {
        // The step is built directly with Address 3 and then gets Polled appended, so
        // MonitorPollsOf is checked without any parsing.
        ProjectStep step{ProjectStepKind::MonitorGroup, false, {{"Address", "3"}}};
        step.attributes.emplace_back("Polled", c.polled);
        EXPECT_EQ(MonitorPollsOf(step), c.registers) << c.polled;
    }
}

// The reader finds elements by name at any depth, such as a NetBus inside Unknown. It takes
// attributes in any order and ignores unknown ones, and the nested second Project adds no step,
// which leaves two. " +7x" reads as 7, "Odd" gives 'O', a bare '&' is kept, and a missing Picture
// reads as empty.
TEST(ProjectFileTest, AttributesInAnyOrderOldUnescapedValuesAndUnknownPartsAreAccepted) {
    // Attributes in another order, an extra attribute and element, numbers as StrToInt
    // reads them, and a value written before values were escaped.
    const std::string text =
        "<?xml version=\"1.0\"?><Project LanguageType=\"English\" Extra=\"1\">"
        "<CommunicationConfigure><SerialPort ResendCount=\"2\" Check=\"Odd\" COM=\" +7x\"/>"
        "</CommunicationConfigure><Unknown A=\"1\"><NetBus LanType=\"1\">"
        "<Inverter DataBase=\"A&B.db\" MacAddress=\"9\" Type=\"AV200\" Colour=\"red\"/>"
        "</NetBus></Unknown><Project LanguageType=\"Chinese\"/></Project>";
    const ProjectReadResult r = Parse(text);
    ASSERT_EQ(r.refusal, ProjectRefusal::None) << r.detail;
    ASSERT_EQ(r.steps.size(), 2u);
    SerialSettings serial;
    ApplySerialPortStep(r.steps[0], serial);
    EXPECT_EQ(serial.comPort, 7);
    EXPECT_EQ(serial.parity, 'O');
    EXPECT_EQ(serial.resendCount, 2);
    // BaudRate is absent, so the field keeps the value SerialSettings starts with.
    EXPECT_EQ(serial.baudRate, 9600);  // not in the file: unchanged
    const ProjectDeviceItem d = DeviceItemOf(r.steps[1]);
    EXPECT_EQ(d.database, "A&B.db");
    EXPECT_EQ(d.macAddress, 9);
    EXPECT_EQ(d.picture, "");
}

// Canbus Type 3 and 4 are kept as they are, while 5, 21 and a missing Type all become 21; BaudRate
// goes to baudKbps as written.
TEST(ProjectFileTest, TheCanTypeIsMappedToAnAdapterTheCardOffers) {
    const std::pair<const char*, int32_t> cases[] = {
        {"Type=\"3\"", 3}, {"Type=\"4\"", 4}, {"Type=\"5\"", 21}, {"Type=\"21\"", 21}, {"", 21}};
    for (const auto& [attr, expected] : cases) {
        const ProjectReadResult r = Parse(std::string("<Project LanguageType=\"English\">") +
                                          "<Canbus " + attr + " BaudRate=\"250\"/></Project>");
        ASSERT_EQ(r.steps.size(), 1u) << attr;
        CanSettings can;
        ApplyCanbusStep(r.steps[0], can);
        EXPECT_EQ(can.deviceType, expected) << attr;
        EXPECT_EQ(can.baudKbps, 250);
    }
}

// Every refusal must hand out no step at all. The cases are: empty text; unclosed or non-XML text;
// a root that is not Project; a missing or unknown language, or one not given as the first
// attribute; a language other than the program's; and a bus whose LanType disagrees with the
// root's language.
TEST(ProjectFileTest, RefusedFilesHandOutNoStep) {
    const std::string plant = kSamplePlantText;
    std::string otherBus = plant;
    // 11 is the length of `LanType="1"`, so only its digit changes and the rest of the English
    // file stays the same.
    otherBus.replace(otherBus.find("LanType=\"1\""), 11, "LanType=\"2\"");
    const struct {
        std::string text;
        int language;
        ProjectRefusal why;
    } cases[] = {
        {"", 1, ProjectRefusal::Empty},
        {"<Project LanguageType=\"English\"><NetBus>", 1, ProjectRefusal::NotXml},
        {"not xml at all", 1, ProjectRefusal::NotXml},
        {"<Projekt LanguageType=\"English\"/>", 1, ProjectRefusal::NotProject},
        {"<Project/>", 1, ProjectRefusal::Language},
        {"<Project A=\"1\" LanguageType=\"English\"/>", 1, ProjectRefusal::Language},
        {"<Project LanguageType=\"German\"/>", 1, ProjectRefusal::Language},
        {plant, 2, ProjectRefusal::Language},  // English project, Chinese program
        {"<Project LanguageType=\"Chinese\"/>", 1, ProjectRefusal::Language},
        {otherBus, 1, ProjectRefusal::Language},  // the bus in another language
    };
    for (const auto& c : cases) {
        const ProjectReadResult r = Parse(c.text, c.language);
        EXPECT_EQ(r.refusal, c.why) << c.text.substr(0, 60);
        EXPECT_TRUE(r.steps.empty());
    }
}

TEST(ProjectFileTest, FilesUpTo4MiBAreReadAndLargerOnesRefused) {
    test::TempDir dir;
    const std::string head =
        "<Project LanguageType=\"English\"><NetBus LanType=\"1\">"
        "<Inverter Type=\"AV600\" MacAddress=\"3\"/></NetBus></Project>";
    // Pads the head with spaces to exactly `size` bytes, so size must be at least head.size().
    auto write = [&](const std::string& name, std::size_t size) {
        std::ofstream out(dir.File(name), std::ios::binary);
        out << head << std::string(size - head.size(), ' ');
        return dir.File(name);
    };
    ProjectReader reader;
    // A file of exactly kMaxProjectFileBytes is still read, and one byte more is refused as
    // TooLarge; a missing path and a directory are both Unreadable.
    const ProjectReadResult& exact = reader.Read(write("exact.ZMTProj", kMaxProjectFileBytes), 1);
    EXPECT_EQ(exact.refusal, ProjectRefusal::None) << exact.detail;
    EXPECT_EQ(exact.steps.size(), 1u);
    EXPECT_EQ(reader.Read(write("big.ZMTProj", kMaxProjectFileBytes + 1), 1).refusal,
              ProjectRefusal::TooLarge);
    EXPECT_EQ(reader.Read(dir.File("missing.ZMTProj"), 1).refusal, ProjectRefusal::Unreadable);
    EXPECT_EQ(reader.Read(dir.Path().string(), 1).refusal, ProjectRefusal::Unreadable);
}

TEST(ProjectFileTest, DeeplyNestedElementsAreWalkedWithoutExhaustingTheStack) {
    // Nearly 4 MiB of nesting around one device.
    constexpr int kDepth = 500000;
    std::string text = "<Project LanguageType=\"English\">";
    text.reserve(kDepth * 7 + 200);
    for (int i = 0; i < kDepth; ++i) text += "<a>";
    text += "<Inverter Type=\"AV600\" MacAddress=\"3\"/>";
    for (int i = 0; i < kDepth; ++i) text += "</a>";
    text += "</Project>";
    ASSERT_LE(text.size(), kMaxProjectFileBytes);
    const ProjectReadResult r = Parse(text);
    ASSERT_EQ(r.refusal, ProjectRefusal::None) << r.detail;
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.steps[0].Number("MacAddress"), 3);
}

TEST(ProjectFileTest, MoreDevicesThanABusHasStationsAreRefusedInTheProgramsLanguage) {
    // Builds a project with `devices` servos that all use MAC 1, so repeated addresses alone are
    // not refused. 247 passes and 248 is refused with the English message. A Chinese project on
    // LanType 2 with 40000 devices gets the Chinese message with the same 247.
    auto plant = [](const char* language, int lanType, int devices) {
        std::string text = std::string("<Project LanguageType=\"") + language +
                           "\"><NetBus LanType=\"" + std::to_string(lanType) + "\">";
        for (int i = 0; i < devices; ++i)
            text += "<Servo Type=\"KS300\" MacAddress=\"1\" DataBase=\"KS300.db\"/>";
        return text + "</NetBus></Project>";
    };
    EXPECT_EQ(Parse(plant("English", 1, 247), 1).refusal, ProjectRefusal::None);
    const ProjectReadResult english = Parse(plant("English", 1, 248), 1);
    EXPECT_EQ(english.refusal, ProjectRefusal::TooManyDevices);
    EXPECT_TRUE(english.steps.empty());
    EXPECT_NE(english.detail.find("at most 247 stations"), std::string::npos) << english.detail;
    const ProjectReadResult chinese = Parse(plant("Chinese", 2, 40000), 2);
    EXPECT_EQ(chinese.refusal, ProjectRefusal::TooManyDevices);
    EXPECT_NE(chinese.detail.find("最多只有 247 个站号"), std::string::npos) << chinese.detail;
}

// The check is case sensitive: ".zmtproj" still gets ".ZMTProj" appended, a bare "ZMTProj" has no
// dot and gets it too, and dots in directory names are not mistaken for an extension.
TEST(ProjectFileTest, TheExtensionIsAppendedOnlyWhenMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"plant", "plant.ZMTProj"},
        {"plant.ZMTProj", "plant.ZMTProj"},
        {"/a/b.c/plant.zmtproj", "/a/b.c/plant.zmtproj.ZMTProj"},
        {"ZMTProj", "ZMTProj.ZMTProj"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(WithProjectExtension(in), out);
}

}  // namespace
}  // namespace zmt
