// The communication settings window without a window system: its layout from both skins,
// the controller's rules, and "CommunicationConfigure.xml" byte for byte.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "comm/CommConfigFile.h"
#include "core/BusContext.h"
#include "netview/NetSettingController.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/LayoutBuilder.h"
#include "ui/Layouts.h"

namespace zmt {
namespace {

namespace fs = std::filesystem;

// Creates a uniquely named directory under the system temp directory and removes it with
// everything in it on destruction. If mkdtemp fails, path_ stays empty.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "zmt-comm-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in place, which is why the string's own writable
        // buffer is passed.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    std::string Path() const { return path_.string(); }

  private:
    fs::path path_;
};

// Reading in binary keeps the CRLF line ends, so the saved file can be compared byte for byte.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// The window's layout built headless with its controller, two ports, and a question box
// answered from `answer`.
class SettingsWindow {
  public:
    // Builds the settings layout from the chosen language's skin into the manager and keeps any
    // builder messages. It then wires the controller's hooks to this object's fields, with user as
    // the folder OK writes to and skinCopy as the second folder read at start.
    explicit SettingsWindow(const std::string& language = "EN", int cardType = kCardRs485)
        : links(bus) {
        // The card type is set before Open so that Init shows that type's page, as the Page()
        // checks expect.
        links.SetCommCardType(cardType);
        skin = std::string(ZMT_SOURCE_DIR) + "/resources/skin/2.0/" + language;
        ui::PaintManager::SetResourcePath(skin);
        ui::LayoutBuilder builder;
        auto root = builder.BuildFile("Net485Setting.xml", nullptr, &manager);
        for (const auto& m : builder.Messages()) messages.push_back(m.ToString());
        built = root != nullptr;
        manager.AttachDialog(std::move(root));
        manager.SetClientSize({480, 430});
        NetSettingController::Hooks hooks;
        hooks.chinese = language == "CN";
        // Records the id of each question text and returns answer, so a test decides which button
        // the user pressed.
        hooks.ask = [this](int n) {
            asked.push_back(n);
            return answer;
        };
        hooks.tell = [this](const std::string& t) { told.push_back(t); };
        hooks.close = [this] { ++closed; };
        // Two fixed ports, COM1 and COM3. The last field marks the second as pinned, and the
        // Chinese window rewords that entry's description.
        hooks.listPorts = [] {
            return std::vector<SerialPortEntry>{
                {1, "/dev/ttyUSB0", "FTDI FT232R", false},
                {3, "/dev/pts/7", "pinned by ZMT_SERIAL_PORTS", true}};
        };
        controller = std::make_unique<NetSettingController>(manager, links, hooks, user.Path(),
                                                            skinCopy.Path());
        // Once registered, every SendNotify on the manager reaches the controller. The destructor
        // unregisters it before any member is destroyed.
        manager.AddNotifier(controller.get());
    }
    ~SettingsWindow() { manager.RemoveNotifier(controller.get()); }
    // Init fills the controls from the links' settings, so tests change settings or files before
    // calling it.
    void Open() { controller->Init(); }
    // What the program does at start: the saved file into the settings in effect.
    void Start() { LoadSavedCommSettings(user.Path(), skinCopy.Path(), links.Settings()); }

    ui::ControlUI* Find(const std::string& name) { return manager.FindControl(name); }
    ui::ComboUI* Combo(const std::string& name) { return dynamic_cast<ui::ComboUI*>(Find(name)); }
    // Selects the item and then sends the item-select notification itself, so the controller
    // reacts as it would to a user's choice.
    void Select(const std::string& combo, int index) {
        ASSERT_NE(Combo(combo), nullptr) << combo;
        Combo(combo)->SelectItem(index, false);
        manager.SendNotify(Combo(combo), ui::notify::kItemSelect);
    }
    void Choose(const std::string& option) {
        auto* o = dynamic_cast<ui::OptionUI*>(Find(option));
        ASSERT_NE(o, nullptr) << option;
        o->Selected(true, false);
        manager.SendNotify(o, ui::notify::kSelectChanged);
    }
    void Click(const std::string& name) {
        ASSERT_NE(Find(name), nullptr) << name;
        manager.SendNotify(Find(name), ui::notify::kClick);
    }
    // The current tab of the card-type switch, compared with kPageCan and kPageUsb.
    int Page() {
        return dynamic_cast<ui::TabLayoutUI*>(Find("switchcommunicationcard"))->GetCurSel();
    }
    // Reads the file OK writes in the user folder, or an empty string when it does not exist.
    std::string Written() { return ReadAll(user.Path() + "/CommunicationConfigure.xml"); }

    // bus is declared before links because links is constructed from it, and members are
    // initialised in declaration order.
    BusContext bus;
    LinkContext links;
    std::string skin;
    TempFolder user, skinCopy;
    ui::PaintManager manager;
    std::unique_ptr<NetSettingController> controller;
    std::vector<std::string> messages;
    bool built = false;
    // Defaults to kAnswerOk, so a question is confirmed unless a test sets another answer.
    int answer = kAnswerOk;
    std::vector<int> asked;
    std::vector<std::string> told;
    int closed = 0;
};

TEST(NetSettingLayout, BothSkinsBuildEveryNamedControl) {
    for (const char* language : {"EN", "CN"}) {
        SettingsWindow w(language);
        ASSERT_TRUE(w.built) << language;
        // gtest evaluates the streamed message only on failure, so front() is called only when
        // messages is not empty.
        EXPECT_TRUE(w.messages.empty()) << language << ": " << w.messages.front();
        for (const char* name : {"switchcommunicationcard",
                                 "CommonSetting",
                                 "CanlinkSetting",
                                 "USBSetting",
                                 "ProfibusSetting",
                                 "Combo_SelectedCom",
                                 "Combo_selectedBaudRate",
                                 "Combo_Parity",
                                 "Combo_DataBit",
                                 "Combo_StopBit",
                                 "Combo_CanlinkSelectedCom",
                                 "Combo_CanlinkselectedBaudRate",
                                 "Edit_CommTimeout",
                                 "Edit_CommWaitTime",
                                 "Edit_ReSendCount",
                                 "Edit_CanlinkCommTimeout",
                                 "Edit_CanlinkReSendCount",
                                 "Edit_USBDevice",
                                 "Edit_USBCommTimeout",
                                 "Edit_USBReSendCount",
                                 "Config_YES",
                                 "Config_Cancel",
                                 "close_praph_btn"}) {
            EXPECT_NE(w.Find(name), nullptr) << language << ": " << name;
        }
        // Eight baud rates, five parities and eight CAN rates are expected from both skins.
        EXPECT_EQ(w.Combo("Combo_selectedBaudRate")->GetCount(), 8);
        EXPECT_EQ(w.Combo("Combo_Parity")->GetCount(), 5);
        EXPECT_EQ(w.Combo("Combo_CanlinkselectedBaudRate")->GetCount(), 8);
    }
}

TEST(NetSettingWindow, PortListNamesTheDeviceAndSelectsTheCardsPort) {
    SettingsWindow w;
    // Port number 3 is set before Open, so the list selects the entry for COM3 at index 1.
    w.links.Settings().serial.comPort = 3;
    w.Open();
    ui::ComboUI* ports = w.Combo("Combo_SelectedCom");
    ASSERT_EQ(ports->GetCount(), 2);
    // Each entry is "COMn", an em dash, the device path, and the description in parentheses.
    EXPECT_EQ(ports->GetItemAt(0)->GetText(), "COM1 \u2014 /dev/ttyUSB0 (FTDI FT232R)");
    EXPECT_EQ(ports->GetItemAt(1)->GetText(),
              "COM3 \u2014 /dev/pts/7 (pinned by ZMT_SERIAL_PORTS)");
    EXPECT_EQ(ports->GetCurSel(), 1);
    // The Chinese window says where a pin comes from in Chinese; an adapter's own
    // description stays as the device gives it.
    SettingsWindow chinese("CN");
    chinese.Open();
    ui::ComboUI* cnPorts = chinese.Combo("Combo_SelectedCom");
    ASSERT_EQ(cnPorts->GetCount(), 2);
    // The Chinese window uses fullwidth parentheses around the description.
    EXPECT_EQ(cnPorts->GetItemAt(0)->GetText(), "COM1 \u2014 /dev/ttyUSB0（FTDI FT232R）");
    EXPECT_EQ(cnPorts->GetItemAt(1)->GetText(),
              "COM3 \u2014 /dev/pts/7（由 ZMT_SERIAL_PORTS 固定）");
    // The Chinese window has its own LinkContext, so opening it leaves w's port at 3.
    EXPECT_EQ(w.links.Settings().serial.comPort, 3);
    // A port the machine does not have: the first one is selected and taken.
    SettingsWindow other;
    // Port 9 is not in the list, so Open selects index 0 and overwrites the setting with port 1
    // without any user action.
    other.links.Settings().serial.comPort = 9;
    other.Open();
    EXPECT_EQ(other.Combo("Combo_SelectedCom")->GetCurSel(), 0);
    EXPECT_EQ(other.links.Settings().serial.comPort, 1);
}

TEST(NetSettingWindow, ChoicesApplyToTheLineOfTheCurrentCardTypeOnly) {
    SettingsWindow w;
    w.Open();
    // These indices map to stop bits 2, parity 'E', data bits 7, 115200 baud and COM3, as the
    // checks below show.
    w.Select("Combo_StopBit", 1);
    w.Select("Combo_Parity", 2);
    w.Select("Combo_DataBit", 1);
    w.Select("Combo_selectedBaudRate", 7);
    w.Select("Combo_SelectedCom", 1);
    const SerialSettings& s = w.links.Settings().serial;
    EXPECT_EQ(s.stopBits, 2);
    EXPECT_EQ(s.parity, 'E');
    EXPECT_EQ(s.dataBits, 7);
    EXPECT_EQ(s.baudRate, 115200);
    EXPECT_EQ(s.comPort, 3);
    // CAN lists do nothing while RS-485 is the card type.
    w.Select("Combo_CanlinkselectedBaudRate", 1);
    // 1000 is CAN's start value, unchanged: on the CAN page, index 1 gives 800.
    EXPECT_EQ(w.links.Settings().can.baudKbps, 1000);

    SettingsWindow can("EN", kCardCan);
    can.Open();
    EXPECT_EQ(can.Page(), kPageCan);
    struct {
        int index;
        int kbps;
    } const rates[] = {{1, 800}, {7, 20}, {0, 1000}};
    // Index 1 gives 800 and index 7 gives 20. Returning to index 0 gives 1000, so a change is seen
    // in both directions.
    for (auto r : rates) {
        can.Select("Combo_CanlinkselectedBaudRate", r.index);
        EXPECT_EQ(can.links.Settings().can.baudKbps, r.kbps);
    }
    can.Select("Combo_CanlinkSelectedCom", 1);
    // Index 1 of the CAN device list gives device type 4.
    EXPECT_EQ(can.links.Settings().can.deviceType, 4);
}

TEST(NetSettingWindow, CancellingTheCardTypeQuestionChangesNothing) {
    SettingsWindow w;
    w.Open();
    const SerialSettings before = w.links.Settings().serial;
    w.Choose("CanlinkSetting");
    EXPECT_EQ(w.Page(), kPageCan);
    // Any answer other than kAnswerOk cancels. The window still closes, but the card type stays
    // RS-485 and no file is written.
    w.answer = 3;
    w.Click("Config_YES");
    EXPECT_EQ(w.asked, std::vector<int>{kTextAskChangeCommType});
    EXPECT_EQ(w.closed, 1);
    EXPECT_EQ(w.links.GetCommCardType(), kCardRs485);
    EXPECT_FALSE(fs::exists(w.user.Path() + "/CommunicationConfigure.xml"));
    EXPECT_EQ(w.links.Settings().serial.commTimeoutMs, before.commTimeoutMs);
    // The CAN timeout keeps its start value of 500 because the cancelled OK applied nothing.
    EXPECT_EQ(w.links.Settings().can.commTimeoutMs, 500);

    // OK switches the type and applies the CAN page's values.
    SettingsWindow ok;
    ok.Open();
    ok.Choose("CanlinkSetting");
    // The value typed on the CAN page is applied together with the switch to CAN when OK is
    // confirmed.
    ok.Find("Edit_CanlinkCommTimeout")->SetText("250");
    ok.Click("Config_YES");
    EXPECT_EQ(ok.links.GetCommCardType(), kCardCan);
    EXPECT_EQ(ok.links.Settings().can.commTimeoutMs, 250);
}

TEST(NetSettingWindow, OkWritesTheFileByteForByteAndAppliesTheLine) {
    SettingsWindow w;
    w.Open();
    w.Select("Combo_SelectedCom", 1);
    w.Select("Combo_selectedBaudRate", 7);
    w.Select("Combo_StopBit", 1);
    w.Find("Edit_CommTimeout")->SetText("300");
    w.Find("Edit_CommWaitTime")->SetText("20");
    w.Find("Edit_ReSendCount")->SetText("2");
    w.Click("Config_YES");
    EXPECT_EQ(w.closed, 1);
    EXPECT_TRUE(w.asked.empty());
    // The file starts with an XML declaration, a space and CRLF, and every line ends in CRLF with
    // attributes in a fixed order. The CanBus line is written with CAN's current values even while
    // RS-485 is active, and Check stays "N" because parity was not changed.
    EXPECT_EQ(w.Written(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n"
              "<CommunicationConfigure>\r\n"
              "<SerialPort Com=\"COM3\" BaudRate=\"115200\" Check=\"N\" Databit=\"8\" "
              "Stopbit=\"2\" CommunicationTimeout=\"300\" FrameTimeout=\"20\" ResendCount=\"2\" "
              "/>\r\n"
              "<CanBus Type=\"USBCAN_2E_U\" Baudrate=\"1000K\" CommunicationTimeout=\"500\" "
              "ResendCount=\"1\" />\r\n"
              "</CommunicationConfigure>\r\n");
    const SerialSettings& s = w.links.Settings().serial;
    EXPECT_EQ(s.commTimeoutMs, 300);
    EXPECT_EQ(s.frameTimeoutMs, 20);
    EXPECT_EQ(s.resendCount, 2);
    EXPECT_EQ(s.stopBits, 2);

    // Read back by the next window: 115200 is position 7, stop bits 2 position 1.
    SettingsWindow again;
    // The next window gets the saved file in its own user folder, loads it with Start, and then
    // shows it with Open.
    fs::copy_file(w.user.Path() + "/CommunicationConfigure.xml",
                  again.user.Path() + "/CommunicationConfigure.xml");
    again.Start();
    again.Open();
    EXPECT_EQ(again.Combo("Combo_selectedBaudRate")->GetCurSel(), 7);
    EXPECT_EQ(again.Combo("Combo_StopBit")->GetCurSel(), 1);
    EXPECT_EQ(again.Find("Edit_CommTimeout")->GetText(), "300");
}

// The simulated adapter: its socket becomes the "sim:" adapter setting, is kept in the
// file's CanBus element and shown again without the prefix; a real adapter's interface is
// taken as typed.
TEST(NetSettingWindow, TheSimulatedAdapterKeepsItsSocket) {
    SettingsWindow w;
    w.Open();
    w.Choose("CanlinkSetting");
    // The spaces around the socket path are trimmed before the "sim:" prefix is added.
    w.Find("Edit_CanlinkAdapter")->SetText(" /tmp/zmt-can.sock ");
    w.Select("Combo_CanlinkSelectedCom", kCanTypeSimulatedIndex);
    // Index 2 of the CAN rate list is 500 kbps.
    w.Select("Combo_CanlinkselectedBaudRate", 2);
    w.Click("Config_YES");
    EXPECT_EQ(w.links.GetCommCardType(), kCardCan);
    const CanSettings& can = w.links.Settings().can;
    // The simulated adapter stores its socket with a "sim:" prefix, and its device type is 4.
    EXPECT_EQ(can.adapter, "sim:/tmp/zmt-can.sock");
    EXPECT_EQ(can.deviceType, 4);
    EXPECT_EQ(can.baudKbps, 500);
    EXPECT_NE(w.Written().find("<CanBus Type=\"SIMULATED\" Baudrate=\"500K\" "
                               "CommunicationTimeout=\"500\" ResendCount=\"1\" "
                               "Adapter=\"sim:/tmp/zmt-can.sock\" />"),
              std::string::npos)
        << w.Written();

    SettingsWindow again("EN", kCardCan);
    fs::copy_file(w.user.Path() + "/CommunicationConfigure.xml",
                  again.user.Path() + "/CommunicationConfigure.xml");
    again.Start();
    again.Open();
    EXPECT_EQ(again.Combo("Combo_CanlinkSelectedCom")->GetCurSel(), kCanTypeSimulatedIndex);
    // The prefix is removed again for display, so the field shows only the path.
    EXPECT_EQ(again.Find("Edit_CanlinkAdapter")->GetText(), "/tmp/zmt-can.sock");

    // A non-simulated type keeps the text as typed. A simulated setting that is already prefixed
    // is not prefixed again, and an empty one stays empty.
    EXPECT_EQ(CanAdapterSetting(1, "can1"), "can1");
    EXPECT_EQ(CanAdapterSetting(kCanTypeSimulatedIndex, "sim:/x"), "sim:/x");
    EXPECT_EQ(CanAdapterSetting(kCanTypeSimulatedIndex, ""), "");
}

// The USB device: kept in the file's USB element (written only when set, its text escaped),
// shown again by the next window, and what the next connect opens.
TEST(NetSettingWindow, TheUsbDeviceIsKeptInTheFile) {
    SettingsWindow w("EN", kCardUsb);
    w.Open();
    EXPECT_EQ(w.Page(), kPageUsb);
    // The surrounding spaces are trimmed. The quotes, ampersand and angle brackets are written as
    // XML entities in the file and come back unescaped when it is read.
    w.Find("Edit_USBDevice")->SetText(" /tmp/zmt \"usb\"&<1>.sock ");
    w.Click("Config_YES");
    EXPECT_TRUE(w.asked.empty());
    EXPECT_EQ(w.links.Settings().usb.device, "/tmp/zmt \"usb\"&<1>.sock");
    // The USB element is written last, directly before the closing root tag.
    EXPECT_NE(w.Written().find("<USB Device=\"/tmp/zmt &quot;usb&quot;&amp;&lt;1&gt;.sock\" />\r\n"
                               "</CommunicationConfigure>"),
              std::string::npos)
        << w.Written();

    // A Chinese window reads the same file, so the language does not affect the saved device.
    SettingsWindow again("CN", kCardUsb);
    fs::copy_file(w.user.Path() + "/CommunicationConfigure.xml",
                  again.user.Path() + "/CommunicationConfigure.xml");
    again.Start();
    again.Open();
    EXPECT_EQ(again.Find("Edit_USBDevice")->GetText(), "/tmp/zmt \"usb\"&<1>.sock");
    // Emptied, the device is the real one again and the file has no USB line.
    again.Find("Edit_USBDevice")->SetText("");
    again.Click("Config_YES");
    EXPECT_EQ(again.links.Settings().usb.device, "");
    // With the device emptied, OK writes no USB element at all.
    EXPECT_EQ(again.Written().find("<USB"), std::string::npos) << again.Written();
}

TEST(NetSettingFile, WhatAFileSelects) {
    struct Case {
        const char* file;
        int baud, parity, dataBits, stopBits;
        const char* timeout;
    } const cases[] = {
        // An unknown baud rate selects 9600; other data and stop bits fall back.
        {"<CommunicationConfigure><SerialPort BaudRate=\"12345\" Databit=\"5\" Stopbit=\"3\" "
         "Check=\"O\"/></CommunicationConfigure>",
         3, 1, 2, 0, "100"},
        // Elements below other elements are found; names are case-sensitive.
        {"<CommunicationConfigure><X><SerialPort BaudRate=\"1200\" Databit=\"6\" "
         "communicationtimeout=\"7\" CommunicationTimeout=\"800\"/></X></CommunicationConfigure>",
         0, 0, 0, 0, "800"},
        // A foreign root, broken XML, an empty file: the settings in effect stay (the
        // links' own start values).
        {"<Settings><SerialPort BaudRate=\"1200\"/></Settings>", 3, 0, 2, 0, "100"},
        {"<CommunicationConfigure><SerialPort BaudRate=\"1200\"", 3, 0, 2, 0, "100"},
        {"", 3, 0, 2, 0, "100"},
    };
    for (const Case& c : cases) {
        SettingsWindow w;
        // The file goes only into the skin copy folder, so Start reads it from there because the
        // user folder has none.
        WriteText(w.skinCopy.Path() + "/CommunicationConfigure.xml", c.file);
        w.Start();
        w.Open();
        // In the first case, 12345 falls back to index 3 (9600), parity O is index 1, data bits 5
        // fall back to index 2, and stop bits 3 fall back to index 0. The timeout stays 100
        // because the file has none. In the second case, only the exactly named
        // CommunicationTimeout counts.
        EXPECT_EQ(w.Combo("Combo_selectedBaudRate")->GetCurSel(), c.baud) << c.file;
        EXPECT_EQ(w.Combo("Combo_Parity")->GetCurSel(), c.parity) << c.file;
        EXPECT_EQ(w.Combo("Combo_DataBit")->GetCurSel(), c.dataBits) << c.file;
        EXPECT_EQ(w.Combo("Combo_StopBit")->GetCurSel(), c.stopBits) << c.file;
        EXPECT_EQ(w.Find("Edit_CommTimeout")->GetText(), c.timeout) << c.file;
    }
}

TEST(NetSettingFile, TheUsersFileWinsAndAFailedWriteKeepsTheOldOne) {
    SettingsWindow w;
    WriteText(w.skinCopy.Path() + "/CommunicationConfigure.xml",
              "<CommunicationConfigure><SerialPort BaudRate=\"1200\"/></CommunicationConfigure>");
    WriteText(w.user.Path() + "/CommunicationConfigure.xml",
              "<CommunicationConfigure><SerialPort BaudRate=\"2400\"/></CommunicationConfigure>");
    w.Start();
    w.Open();
    // The user folder's 2400 (index 1) wins over the skin copy's 1200 (index 0).
    EXPECT_EQ(w.Combo("Combo_selectedBaudRate")->GetCurSel(), 1);

    // Writing into a folder that cannot be created fails, says so, and leaves nothing.
    std::string error;
    // blocker is a regular file, so the folder blocker/sub cannot be created and the write must
    // fail.
    const std::string blocker = w.user.Path() + "/file";
    WriteText(blocker, "x");
    EXPECT_FALSE(WriteFileAtomically(blocker + "/sub/CommunicationConfigure.xml", "y", &error));
    EXPECT_FALSE(error.empty());
    // A successful write replaces the file whole and leaves no temporary behind.
    ASSERT_TRUE(WriteFileAtomically(w.user.Path() + "/CommunicationConfigure.xml", "new"));
    EXPECT_EQ(w.Written(), "new");
    int files = 0;
    for (const auto& e : fs::directory_iterator(w.user.Path())) files += e.is_regular_file();
    // The two regular files are blocker and the saved file, so no temporary file remains.
    EXPECT_EQ(files, 2);
}

// The window shows the settings the links use, not the file's: with a project's line in
// effect (19200 baud, 200 ms) and a saved file of 9600 / 500, the window shows the project's,
// and OK without a change keeps them (and saves them).
TEST(NetSettingWindow, TheWindowShowsTheSettingsInEffectAndOkWithoutAChangeKeepsThem) {
    SettingsWindow w;
    WriteText(w.user.Path() + "/CommunicationConfigure.xml",
              "<CommunicationConfigure><SerialPort BaudRate=\"9600\" CommunicationTimeout=\"500\" "
              "ResendCount=\"1\"/><CanBus Type=\"USBCAN1\" Baudrate=\"250K\" "
              "CommunicationTimeout=\"500\"/></CommunicationConfigure>");
    w.Start();
    EXPECT_EQ(w.links.Settings().serial.baudRate, 9600);  // read at start
    // A project opened afterwards brings its own line.
    SerialSettings& serial = w.links.Settings().serial;
    serial.baudRate = 19200;
    serial.parity = 'E';
    serial.commTimeoutMs = 200;
    serial.resendCount = 2;
    w.links.Settings().can.baudKbps = 500;
    w.links.Settings().can.commTimeoutMs = 80;
    w.links.Settings().usb.commTimeoutMs = 70;
    w.Open();
    EXPECT_EQ(w.Combo("Combo_selectedBaudRate")->GetText(), "19200");
    // Index 2 of the parity list is 'E'.
    EXPECT_EQ(w.Combo("Combo_Parity")->GetCurSel(), 2);  // E
    EXPECT_EQ(w.Find("Edit_CommTimeout")->GetText(), "200");
    EXPECT_EQ(w.Find("Edit_ReSendCount")->GetText(), "2");
    EXPECT_EQ(w.Combo("Combo_CanlinkselectedBaudRate")->GetText(), "500K");
    EXPECT_EQ(w.Find("Edit_CanlinkCommTimeout")->GetText(), "80");
    EXPECT_EQ(w.Find("Edit_USBCommTimeout")->GetText(), "70");
    w.Click("Config_YES");
    EXPECT_EQ(serial.baudRate, 19200);
    EXPECT_EQ(serial.parity, 'E');
    EXPECT_EQ(serial.commTimeoutMs, 200);
    EXPECT_EQ(serial.resendCount, 2);
    EXPECT_EQ(w.links.Settings().can.baudKbps, 500);
    // OK saves the values in effect, not the ones read from the file at start.
    EXPECT_NE(w.Written().find("BaudRate=\"19200\" Check=\"E\""), std::string::npos) << w.Written();
}

TEST(NetSettingFile, TheSavedFileIsInEffectFromTheStart) {
    TempFolder user, skin;
    WriteText(user.Path() + "/CommunicationConfigure.xml",
              "<CommunicationConfigure><SerialPort BaudRate=\"19200\" Check=\"O\" "
              "Databit=\"7\" Stopbit=\"2\" CommunicationTimeout=\"300\" FrameTimeout=\"20\" "
              "ResendCount=\"3\"/><CanBus Type=\"SIMULATED\" Baudrate=\"125K\" "
              "CommunicationTimeout=\"40\" ResendCount=\"2\" Adapter=\"sim:/tmp/c.sock\"/>"
              "<USB Device=\" /tmp/u.sock \"/></CommunicationConfigure>");
    // A default CommSettings is filled only from the user folder's file, since the skin folder is
    // empty.
    CommSettings s;
    ASSERT_TRUE(LoadSavedCommSettings(user.Path(), skin.Path(), s));
    EXPECT_EQ(s.serial.baudRate, 19200);
    EXPECT_EQ(s.serial.parity, 'O');
    EXPECT_EQ(s.serial.dataBits, 7);
    EXPECT_EQ(s.serial.stopBits, 2);
    EXPECT_EQ(s.serial.commTimeoutMs, 300);
    EXPECT_EQ(s.serial.frameTimeoutMs, 20);
    EXPECT_EQ(s.serial.resendCount, 3);
    // Type SIMULATED reads back as device type 4, the adapter keeps its "sim:" prefix, and the USB
    // device is trimmed of its spaces.
    EXPECT_EQ(s.can.deviceType, 4);
    EXPECT_EQ(s.can.baudKbps, 125);
    EXPECT_EQ(s.can.commTimeoutMs, 40);
    EXPECT_EQ(s.can.resendCount, 2);
    EXPECT_EQ(s.can.adapter, "sim:/tmp/c.sock");
    EXPECT_EQ(s.usb.device, "/tmp/u.sock");
    // No file anywhere: the settings stay as they are.
    TempFolder none;
    CommSettings untouched;
    // With no file in either place, LoadSavedCommSettings returns false and leaves every field at
    // its default.
    EXPECT_FALSE(LoadSavedCommSettings(none.Path(), "", untouched));
    EXPECT_EQ(untouched.serial.baudRate, CommSettings{}.serial.baudRate);
}

TEST(NetSettingFile, StrToIntTakesTheLeadingNumber) {
    // StrToIntA skips leading spaces, takes an optional sign and the digits that follow, and stops
    // at the first other character. It gives 0 when no digits lead and INT32_MAX when the number
    // is too large.
    EXPECT_EQ(StrToIntA("500"), 500);
    EXPECT_EQ(StrToIntA("  -20ms"), -20);
    EXPECT_EQ(StrToIntA("abc"), 0);
    EXPECT_EQ(StrToIntA("99999999999999"), INT32_MAX);
}

}  // namespace
}  // namespace zmt
