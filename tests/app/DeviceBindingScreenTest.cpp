// The pages of the main window stay bound to their devices, driven through the program's
// automation socket as a person uses it (against the simulator where a drive must answer):
// removing a device closes its parameter page; moving a station in the device manager takes
// the parameter page, the monitor group, its run commands and the saved project along; a
// setting row never writes text that is no value; the wizard does not switch the card type
// under an open link; and the communication settings shown and used are the ones in effect.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/ProgramProcess.h"
#include "tests/comm/SimProcess.h"

namespace {

namespace fs = std::filesystem;
using zmt::test::LineClient;
using zmt::test::Occurrences;
using zmt::test::Ok;

const std::string kCard = "\"class\": \"ZMT_INVENTER\"";

// A folder of its own per test (the program's sockets, its settings, saved projects).
struct Folder : zmt::test::ScratchFolder {
    explicit Folder(const std::string& tag) : ScratchFolder("zmt-binding-" + tag) {}
};

std::string ReadFile(const std::string& path) {
    return zmt::test::ReadWholeFile(path);
}

// The wizard puts one device of `kind` ("InventerProject" or "ServoProject") at `station`,
// over `commType` (its position in the wizard's list: 0 COM, 1 CANBUS, 2 USB).
void AddDevice(LineClient& app, int station, const char* kind = "InventerProject",
               int commType = 0) {
    ASSERT_TRUE(Ok(app.Send("click NewProject")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NewProject\""));
    ASSERT_TRUE(Ok(app.Send(std::string("click NewProject/") + kind)));
    ASSERT_TRUE(Ok(app.Send("select NewProject/Combo_CommType " + std::to_string(commType))));
    ASSERT_TRUE(Ok(app.Send("settext NewProject/StartAddress " + std::to_string(station))));
    app.Send("click NewProject/NewProjectOK");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NewProject\"", false));
}

// "Save" as `path` (the extension is added); the text of the file written, empty when none
// was written within the wait.
std::string SaveProject(LineClient& app, const std::string& path) {
    app.Send("answer " + path);
    app.Send("click SaveProject");
    const std::string file = path + ".ZMTProj";
    if (!app.WaitUntil("wait 20", [&](const std::string&) { return fs::exists(file); })) return {};
    return ReadFile(file);
}

// Chooses `item` of the menu that a right click on `control` of the bus page opens.
void MenuCommand(LineClient& app, const std::string& control, const std::string& item) {
    ASSERT_TRUE(Ok(app.Send("click hallswitch")));  // the bus page, where the cards are
    ASSERT_TRUE(Ok(app.Send("rclick " + control)));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MenuWnd\""));
    ASSERT_TRUE(Ok(app.Send("click MenuWnd/" + item)));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MenuWnd\"", false));
}

// Waits until the main window's control `name` shows `property` (`"selected": true`, ...).
bool ShowsProperty(LineClient& app, const std::string& name, const std::string& property) {
    return app.WaitUntil("tree UIMainFrame", [&](const std::string& tree) {
        const size_t at = tree.find("\"name\": \"" + name + "\"");
        if (at == std::string::npos) return false;
        const size_t end = tree.find('}', at);
        return tree.substr(at, end - at).find(property) != std::string::npos;
    });
}

// The program with a settings folder of its own and COM1 pinned to a simulator playing
// `drives` ("9:AV600").
struct StudioOnSim {
    Folder folder;
    zmt::test::SimProcess sim;
    zmt::test::ProgramProcess program;
    LineClient app;
    StudioOnSim(const std::string& tag, const std::string& drives)
        : folder(tag),
          sim({"--drive", drives}),
          program(
              zmt::test::BinDir() + "/zmt-studio", folder / "app.sock",
              {"XDG_CONFIG_HOME=" + folder.dir.string(), "ZMT_SERIAL_PORTS=1=" + sim.PtyPath()}) {}
    bool Started() {
        return !sim.PtyPath().empty() && program.Started() && app.Connect(folder / "app.sock");
    }
};

// An AV600 at station 1 from the wizard, its parameters open and its monitor group shown.
void OpenAndMonitorStationOne(LineClient& app) {
    AddDevice(app, 1);
    MenuCommand(app, "ZMT_INVENTER#0", "MenuOpenParameters");
    ASSERT_TRUE(app.WaitFor("text paramterArea", "Station 1"));
    MenuCommand(app, "ZMT_INVENTER#0", "MenuMonitorDevice");
    ASSERT_TRUE(app.WaitFor("text RunCommand1_0", "\"ok\":true"));
}

// Removing a device closes its parameter page: a drive of another type later put at that
// station never gets the old page's rows (the page of the other device stays open).
TEST(DeviceBindingScreenTest, RemovingADeviceClosesItsParameterPage) {
    Folder folder("remove");
    zmt::test::ProgramProcess program(zmt::test::BinDir() + "/zmt-studio", folder / "app.sock",
                                      {"XDG_CONFIG_HOME=" + folder.dir.string()});
    ASSERT_TRUE(program.Started());
    LineClient app;
    ASSERT_TRUE(app.Connect(folder / "app.sock"));
    AddDevice(app, 1);
    AddDevice(app, 2);

    // Station 2's page; removing station 1 leaves it, removing station 2 closes it.
    MenuCommand(app, "ZMT_INVENTER#1", "MenuOpenParameters");
    ASSERT_TRUE(app.WaitFor("text paramterArea", "Station 2"));
    MenuCommand(app, "ZMT_INVENTER#0", "MenuRemoveDevice");
    ASSERT_TRUE(app.WaitUntil("tree UIMainFrame",
                              [](const std::string& t) { return Occurrences(t, kCard) == 1; }));
    EXPECT_NE(app.Send("text paramterArea").find("Station 2"), std::string::npos);
    EXPECT_TRUE(Ok(app.Send("text Value_F00.12")));
    MenuCommand(app, "ZMT_INVENTER#0", "MenuRemoveDevice");
    EXPECT_TRUE(app.WaitFor("text Value_F00.12", "\"ok\":true", false));
    EXPECT_EQ(app.Send("text paramterArea").find("Station"), std::string::npos);

    // Every device removed with the bus menu: the page of station 1 goes too, and the
    // KS300 put at station 1 afterwards shows none of the AV600's rows.
    AddDevice(app, 1);
    MenuCommand(app, "ZMT_INVENTER#0", "MenuOpenParameters");
    ASSERT_TRUE(app.WaitFor("text paramterArea", "Station 1"));
    ASSERT_TRUE(Ok(app.Send("text Value_F00.12")));
    MenuCommand(app, "NetBus", "MenuRemoveAllDevices");
    EXPECT_TRUE(app.WaitFor("text Value_F00.12", "\"ok\":true", false));
    EXPECT_EQ(app.Send("text paramterArea").find("Station"), std::string::npos);
    AddDevice(app, 1, "ServoProject");
    EXPECT_EQ(Occurrences(app.Send("tree UIMainFrame"), kCard), 1);
    EXPECT_FALSE(Ok(app.Send("text Value_F00.12")));
    EXPECT_EQ(app.Send("text paramterArea").find("Station"), std::string::npos);
    EXPECT_EQ(program.Quit(app), 0);
}

// Station 1 moved to 9 in the device manager: the parameter page, the monitor group and its
// run commands go to station 9 (the drive there runs forward), and the saved project names
// station 9 everywhere.
TEST(DeviceBindingScreenTest, AMovedStationTakesItsPagesAndTheProjectAlong) {
    StudioOnSim studio("move", "9:AV600");
    ASSERT_TRUE(studio.Started());
    LineClient& app = studio.app;
    ASSERT_NO_FATAL_FAILURE(OpenAndMonitorStationOne(app));

    // The device manager moves the device to station 9.
    MenuCommand(app, "ZMT_INVENTER#0", "MenuDeviceManager");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"DeviceManagerWnd\""));
    ASSERT_TRUE(Ok(app.Send("settext DeviceManagerWnd/CurrentMac 9")));
    ASSERT_TRUE(Ok(app.Send("notify textchanged DeviceManagerWnd/CurrentMac")));
    ASSERT_TRUE(Ok(app.Send("click DeviceManagerWnd/JoinNet")));
    app.Send("click DeviceManagerWnd/CancelOperate");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"DeviceManagerWnd\"", false));
    EXPECT_TRUE(app.WaitFor("text paramterArea", "Station 9"));
    EXPECT_FALSE(Ok(app.Send("text RunCommand1_0")));

    // The group's "Forward" runs the drive at station 9; its state word says so.
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    ASSERT_TRUE(Ok(app.Send("click MonitorArea")));
    ASSERT_TRUE(Ok(app.Send("click RunCommand9_0")));
    EXPECT_TRUE(ShowsProperty(app, "StateBit9_0", "\"selected\": true"))
        << app.Send("text StatusText");
    // And its parameters are read from station 9.
    ASSERT_TRUE(Ok(app.Send("click paramterArea")));
    ASSERT_TRUE(ShowsProperty(app, "Read_F00.12", "\"visible\": true"));
    ASSERT_TRUE(Ok(app.Send("settext Value_F00.12 1.0")));
    ASSERT_TRUE(Ok(app.Send("click Read_F00.12")));
    EXPECT_TRUE(app.WaitFor("text Value_F00.12", "\"10.0\"")) << app.Send("text StatusText");
    ASSERT_TRUE(Ok(app.Send("click DisConnectDevice")));

    // The saved project: the page, the group and the device at station 9.
    const std::string text = SaveProject(app, studio.folder / "moved");
    EXPECT_NE(text.find("MacAddress=\"9\""), std::string::npos) << text;
    EXPECT_NE(text.find("<ParameterArea MacAddress=\"9\""), std::string::npos) << text;
    EXPECT_NE(text.find("<InventerMonitorGroup Address=\"9\""), std::string::npos) << text;
    EXPECT_EQ(studio.program.Quit(app), 0);
}

// A station another card holds is refused in the device manager with a message, and both
// cards keep their own stations.
TEST(DeviceBindingScreenTest, TheDeviceManagerRefusesATakenStation) {
    StudioOnSim studio("taken", "1-2:AV600");
    ASSERT_TRUE(studio.Started());
    LineClient& app = studio.app;
    AddDevice(app, 1);
    AddDevice(app, 2);

    MenuCommand(app, "ZMT_INVENTER#0", "MenuDeviceManager");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"DeviceManagerWnd\""));
    ASSERT_TRUE(Ok(app.Send("settext DeviceManagerWnd/CurrentMac 2")));
    ASSERT_TRUE(Ok(app.Send("notify textchanged DeviceManagerWnd/CurrentMac")));
    ASSERT_TRUE(Ok(app.Send("click DeviceManagerWnd/JoinNet")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MessageBox\""));
    EXPECT_NE(app.Send("text MessageBox/Edit_HelpShow").find("already in use"), std::string::npos);
    app.Send("click MessageBox/MessageBoxOKBtn");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MessageBox\"", false));
    EXPECT_NE(app.Send("text DeviceManagerWnd/CurrentMac").find("\"1\""), std::string::npos);
    app.Send("click DeviceManagerWnd/CancelOperate");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"DeviceManagerWnd\"", false));

    const std::string tree = app.Send("tree UIMainFrame");
    EXPECT_EQ(Occurrences(tree, "-  1  -"), 1) << tree.substr(0, 600);
    EXPECT_EQ(Occurrences(tree, "-  2  -"), 1);
    EXPECT_EQ(studio.program.Quit(app), 0);
}

// Text that is no value is never written by a setting row: "abc" and an empty field leave
// the drive's acceleration time as it was (read back through the parameter page), and the
// row says why; a value typed afterwards reaches the drive.
TEST(DeviceBindingScreenTest, ASettingRowNeverWritesTextThatIsNoValue) {
    StudioOnSim studio("setting", "1:AV600");
    ASSERT_TRUE(studio.Started());
    LineClient& app = studio.app;
    ASSERT_NO_FATAL_FAILURE(OpenAndMonitorStationOne(app));
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    ASSERT_TRUE(Ok(app.Send("click MonitorArea")));

    // The acceleration time (F00.12, setting row 1) as the drive holds it, read afresh.
    auto readBack = [&] {
        EXPECT_TRUE(Ok(app.Send("click paramterArea")));
        EXPECT_TRUE(ShowsProperty(app, "Read_F00.12", "\"visible\": true"));
        EXPECT_TRUE(Ok(app.Send("settext Value_F00.12 ?")));
        EXPECT_TRUE(Ok(app.Send("click Read_F00.12")));
        EXPECT_TRUE(app.WaitFor("text Value_F00.12", "\"?\"", false));
        const std::string value = app.Send("text Value_F00.12");
        EXPECT_TRUE(Ok(app.Send("click MonitorArea")));
        return value;
    };
    // The field starts with the drive's value (read again each time the page is shown);
    // the text is set after it came, so that the read does not replace it.
    auto driveValueShown = [&](const char* value) {
        return app.WaitFor("text Setting1_1", std::string("\"") + value + "\"");
    };
    for (const char* typed : {"abc", ""}) {
        ASSERT_TRUE(driveValueShown("10.0"));
        ASSERT_TRUE(Ok(app.Send(std::string("settext Setting1_1 ") + typed)));
        ASSERT_TRUE(Ok(app.Send("notify killfocus Setting1_1")));
        ASSERT_TRUE(Ok(app.Send("click SettingWrite1_1")));
        const std::string status = app.Send("text StatusText");
        EXPECT_NE(status.find("Station 1, Acceleration time: nothing written"), std::string::npos)
            << typed << ": " << status;
        EXPECT_NE(readBack().find("\"10.0\""), std::string::npos) << typed;
    }
    ASSERT_TRUE(driveValueShown("10.0"));
    ASSERT_TRUE(Ok(app.Send("settext Setting1_1 3.0")));
    ASSERT_TRUE(Ok(app.Send("click SettingWrite1_1")));
    // The focus leaving the button checks the field, never the button's caption.
    ASSERT_TRUE(Ok(app.Send("notify killfocus SettingWrite1_1")));
    EXPECT_EQ(app.Send("text SettingWrite1_1").find("Input Error"), std::string::npos);
    EXPECT_NE(app.Send("text Setting1_1").find("3.0"), std::string::npos);
    EXPECT_NE(readBack().find("\"3.0\""), std::string::npos);
    EXPECT_TRUE(driveValueShown("3.0"));
    ASSERT_TRUE(Ok(app.Send("click DisConnectDevice")));
    EXPECT_EQ(studio.program.Quit(app), 0);
}

// The monitor page of a drive as an engineer meets it: the setting fields show nothing
// until the drive's values are read, then those; the values carry their units; the alarm
// row is polled from the start and shows a trip's text; a run refused for the fault leaves
// the status bar once the fault is reset; and the poll ticks are kept in the project.
TEST(DeviceBindingScreenTest, TheMonitorPageShowsTheDrivesOwnValuesAndKeepsItsTicks) {
    Folder folder("monitor");
    const std::string control = folder / "sim-control.sock";
    zmt::test::SimProcess sim({"--drive", "1:AV600", "--control", control});
    ASSERT_FALSE(sim.PtyPath().empty());
    zmt::test::ProgramProcess program(
        zmt::test::BinDir() + "/zmt-studio", folder / "app.sock",
        {"XDG_CONFIG_HOME=" + folder.dir.string(), "ZMT_SERIAL_PORTS=1=" + sim.PtyPath()});
    ASSERT_TRUE(program.Started());
    LineClient app;
    ASSERT_TRUE(app.Connect(folder / "app.sock"));
    ASSERT_NO_FATAL_FAILURE(OpenAndMonitorStationOne(app));

    // 1. Not connected: no value the drive did not send; the alarm row ticked already.
    ASSERT_TRUE(Ok(app.Send("click MonitorArea")));
    EXPECT_NE(app.Send("text Setting1_0").find("\"text\":\"\""), std::string::npos);
    EXPECT_TRUE(ShowsProperty(app, "MonitorPoll1_21", "\"selected\": true"));
    EXPECT_TRUE(ShowsProperty(app, "MonitorPoll1_0", "\"selected\": false"));
    // 2. Connected: the drive's setpoint (F00.05, 50.00 Hz) and times fill the fields; a
    //    ticked value shows in its unit, the alarm row tells that there is none.
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    EXPECT_TRUE(app.WaitFor("text Setting1_0", "\"50.00\"")) << app.Send("text Setting1_0");
    EXPECT_TRUE(app.WaitFor("text Setting1_1", "\"10.0\""));
    ASSERT_TRUE(Ok(app.Send("click MonitorPoll1_1")));
    EXPECT_TRUE(app.WaitFor("text MonitorValue1_1", "\"50.00 Hz\""))
        << app.Send("text MonitorValue1_1");
    EXPECT_TRUE(app.WaitFor("text MonitorValue1_21", "\xE2\x80\x94"));
    // 3. A trip: the alarm row shows its whole text; "Forward" is refused for the fault,
    //    and that leaves the status bar once "Reset" has cleared the fault.
    EXPECT_NE(zmt::test::SimControl(control, "trip 1 overcurrent").find("ok"), std::string::npos);
    EXPECT_TRUE(app.WaitFor("text MonitorValue1_21", "Overcurrent"))
        << app.Send("text MonitorValue1_21");
    ASSERT_TRUE(Ok(app.Send("click RunCommand1_0")));
    EXPECT_TRUE(app.WaitFor("text StatusText", "run refused, fault active"))
        << app.Send("text StatusText");
    ASSERT_TRUE(Ok(app.Send("click RunCommand1_6")));
    EXPECT_TRUE(app.WaitFor("text StatusText", "\"text\":\"\"")) << app.Send("text StatusText");
    EXPECT_TRUE(app.WaitFor("text MonitorValue1_21", "\xE2\x80\x94"));
    ASSERT_TRUE(Ok(app.Send("click DisConnectDevice")));

    // 4. The ticks are saved with the project and come back with it; an old project file
    //    without them gets the defaults.
    const std::string saved = SaveProject(app, folder / "ticks");
    EXPECT_NE(saved.find("<InventerMonitorGroup Address=\"1\" Polled=\"4097,8193\" />"),
              std::string::npos)
        << saved;
    ASSERT_TRUE(Ok(app.Send("click MonitorPoll1_1")));
    ASSERT_TRUE(ShowsProperty(app, "MonitorPoll1_1", "\"selected\": false"));
    app.Send("answer " + (folder / "ticks.ZMTProj"));
    ASSERT_TRUE(Ok(app.Send("click LoadProject")));
    EXPECT_TRUE(ShowsProperty(app, "MonitorPoll1_1", "\"selected\": true"));
    EXPECT_TRUE(ShowsProperty(app, "MonitorPoll1_21", "\"selected\": true"));
    std::ofstream(folder / "old.ZMTProj")
        << std::string(saved).replace(saved.find(" Polled=\"4097,8193\""),
                                      std::string(" Polled=\"4097,8193\"").size(), "");
    app.Send("answer " + (folder / "old.ZMTProj"));
    ASSERT_TRUE(Ok(app.Send("click LoadProject")));
    EXPECT_TRUE(ShowsProperty(app, "MonitorPoll1_1", "\"selected\": false"));
    EXPECT_TRUE(ShowsProperty(app, "MonitorPoll1_21", "\"selected\": true"));
    EXPECT_EQ(program.Quit(app), 0);
}

// The saved settings are in effect from the start: the simulated CAN adapter the settings
// file names is what "Connect" opens, without the settings window; and with CAN connected
// the wizard refuses a device over COM (the card type would change under the open link),
// so Disconnect still disconnects.
TEST(DeviceBindingScreenTest, SavedSettingsAreInEffectAndTheCardTypeStaysWhileALinkIsOpen) {
    Folder folder("can");
    const std::string canSocket = folder / "can.sock";
    zmt::test::SimProcess sim({"--drive", "1:AV600"}, {"--can", canSocket});
    ASSERT_EQ(sim.PtyPath(), canSocket);
    fs::create_directories(folder.dir / "zmt-drive-studio" / "EN");
    std::ofstream(folder.dir / "zmt-drive-studio" / "EN" / "CommunicationConfigure.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CommunicationConfigure>\r\n"
           "<CanBus Type=\"SIMULATED\" Baudrate=\"500K\" CommunicationTimeout=\"300\" "
           "ResendCount=\"1\" Adapter=\"sim:"
        << canSocket << "\" />\r\n</CommunicationConfigure>\r\n";
    zmt::test::ProgramProcess program(zmt::test::BinDir() + "/zmt-studio", folder / "app.sock",
                                      {"XDG_CONFIG_HOME=" + folder.dir.string()});
    ASSERT_TRUE(program.Started());
    LineClient app;
    ASSERT_TRUE(app.Connect(folder / "app.sock"));
    // A device over CANBUS; OK confirms the change of card type.
    app.Send("answer 2");
    AddDevice(app, 1, "InventerProject", 1);
    ASSERT_TRUE(app.WaitFor("text BusCardLabel", "\"CAN\""));
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    ASSERT_TRUE(ShowsProperty(app, "DisConnectDevice", "\"enabled\": true"))
        << app.Send("text MessageBox/Edit_HelpShow");

    // Over COM while CAN is connected: refused, the wizard stays open, nothing added.
    ASSERT_TRUE(Ok(app.Send("click NewProject")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NewProject\""));
    ASSERT_TRUE(Ok(app.Send("select NewProject/Combo_CommType 0")));
    ASSERT_TRUE(Ok(app.Send("settext NewProject/StartAddress 2")));
    app.Send("click NewProject/NewProjectOK");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MessageBox\""));
    const std::string told = app.Send("text MessageBox/Edit_HelpShow");
    EXPECT_NE(told.find("cannot change while a link is connected"), std::string::npos) << told;
    app.Send("click MessageBox/MessageBoxOKBtn");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MessageBox\"", false));
    EXPECT_NE(app.Send("windows").find("\"name\":\"NewProject\""), std::string::npos);
    app.Send("click NewProject/CancelNewProject");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NewProject\"", false));
    EXPECT_EQ(Occurrences(app.Send("tree UIMainFrame"), kCard), 1);
    EXPECT_NE(app.Send("text BusCardLabel").find("\"CAN\""), std::string::npos);

    ASSERT_TRUE(Ok(app.Send("click DisConnectDevice")));
    EXPECT_TRUE(ShowsProperty(app, "ConnectDevice", "\"enabled\": true"));
    EXPECT_EQ(app.Send("windows").find("MessageBox"), std::string::npos);
    EXPECT_EQ(program.Quit(app), 0);
}

// With the example plant open (19200 baud, 200 ms) and a saved file of 9600 / 500, the
// settings window shows the plant's line, and OK without a change keeps it: the project
// saved afterwards still has 19200 baud and 200 ms.
TEST(DeviceBindingScreenTest, TheSettingsWindowShowsTheLineInEffect) {
    Folder folder("settings");
    fs::create_directories(folder.dir / "zmt-drive-studio" / "EN");
    std::ofstream(folder.dir / "zmt-drive-studio" / "EN" / "CommunicationConfigure.xml")
        << "<CommunicationConfigure><SerialPort BaudRate=\"9600\" CommunicationTimeout=\"500\" "
           "/></CommunicationConfigure>";
    zmt::test::ProgramProcess program(
        zmt::test::BinDir() + "/zmt-studio", folder / "app.sock",
        {"XDG_CONFIG_HOME=" + folder.dir.string()},
        {std::string(ZMT_SOURCE_DIR) + "/docs/examples/plant.ZMTProj"});
    ASSERT_TRUE(program.Started());
    LineClient app;
    ASSERT_TRUE(app.Connect(folder / "app.sock"));
    ASSERT_TRUE(app.WaitFor("text paramterArea", "Station 1"));
    ASSERT_TRUE(Ok(app.Send("click 485NetCard")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\""));
    EXPECT_NE(app.Send("text NetSettingWnd/Combo_selectedBaudRate").find("\"19200\""),
              std::string::npos);
    EXPECT_NE(app.Send("text NetSettingWnd/Edit_CommTimeout").find("\"200\""), std::string::npos);
    app.Send("click NetSettingWnd/Config_YES");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\"", false));

    const std::string text = SaveProject(app, folder / "plant");
    EXPECT_NE(text.find("BaudRate=\"19200\""), std::string::npos) << text;
    EXPECT_NE(text.find("CommunicationTimeout=\"200\""), std::string::npos) << text;
    EXPECT_EQ(program.Quit(app), 0);
}

}  // namespace
