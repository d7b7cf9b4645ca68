// Connecting through the program as a person does it, against the simulated plant: the
// wizard puts four inverters on the bus (stations 1-3 answer, 4 does not exist), the
// settings window picks the line, the CAN adapter or the USB device, "ConnectDevice" starts
// the online scan, and the cards' online bars follow the stations: a station the simulator
// silences goes offline and comes back when revived. The device menu opens the device
// manager; over CAN and USB a parameter of the first device is read. An oscilloscope run
// has the line to itself: the scan waits for it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/ProgramProcess.h"
#include "tests/comm/SimProcess.h"

namespace {

namespace fs = std::filesystem;
using zmt::test::LineClient;
using zmt::test::Ok;

// The online bars of the bus view's cards, in bus order (-1: no value in the tree).
std::vector<int> OnlineBars(const std::string& tree) {
    std::vector<int> bars;
    const std::string marker = "\"userdata\": \"OnlineShowProgress\"";
    for (size_t at = tree.find(marker); at != std::string::npos; at = tree.find(marker, at + 1)) {
        const size_t v = tree.find("\"value\": ", at);
        const size_t next = tree.find(marker, at + 1);
        if (v == std::string::npos || (next != std::string::npos && v > next)) {
            bars.push_back(-1);
            continue;
        }
        bars.push_back(std::atoi(tree.c_str() + v + 9));
    }
    return bars;
}

struct Plant {
    fs::path dir;
    std::string control;
    explicit Plant(const std::string& tag)
        : dir(fs::temp_directory_path() / ("zmt-connect-" + tag + std::to_string(getpid()))) {
        fs::create_directories(dir);
        control = (dir / "control.sock").string();
    }
    ~Plant() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

enum class Medium { Rs485, Can, Usb };

// The program with three simulated AV600s, each test in a folder of its own: on COM1 (the
// simulator's pty), or behind the simulated CAN adapter or USB device at `lineSocket`,
// which the test chooses on the settings page.
struct SimulatedPlant {
    Plant plant;
    std::string lineSocket;  // empty on RS-485
    zmt::test::SimProcess sim;
    zmt::test::ProgramProcess program;
    LineClient app;
    explicit SimulatedPlant(const std::string& tag, Medium medium = Medium::Rs485)
        : plant(tag),
          lineSocket(
              medium == Medium::Rs485
                  ? ""
                  : (plant.dir / (medium == Medium::Can ? "can.sock" : "usb.sock")).string()),
          sim({"--drive", "1-3:AV600", "--control", plant.control}, SimMedium(medium, lineSocket)),
          program(zmt::test::BinDir() + "/zmt-studio", (plant.dir / "app.sock").string(),
                  ProgramEnvironment(medium)) {}
    // Whether the simulator and the program run and the program's socket answers.
    bool Started() {
        return !sim.PtyPath().empty() && (lineSocket.empty() || sim.PtyPath() == lineSocket) &&
               program.Started() && app.Connect((plant.dir / "app.sock").string());
    }

  private:
    static std::vector<std::string> SimMedium(Medium medium, const std::string& socket) {
        if (medium == Medium::Can) return {"--can", socket};
        if (medium == Medium::Usb) return {"--usb", socket};
        return {"--pty"};
    }
    std::vector<std::string> ProgramEnvironment(Medium medium) const {
        std::vector<std::string> env{"XDG_CONFIG_HOME=" + plant.dir.string()};
        if (medium == Medium::Rs485) env.push_back("ZMT_SERIAL_PORTS=1=" + sim.PtyPath());
        // Without the settings page, the program would not know the USB device.
        if (medium == Medium::Usb) env.push_back("ZMT_USB_DEVICE=");
        return env;
    }
};

// Adds inverters 1-4 through the wizard.
void AddFourInverters(LineClient& app) {
    ASSERT_TRUE(Ok(app.Send("click NewProject")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NewProject\""));
    app.Send("click NewProject/MultSelect");
    app.Send("settext NewProject/StartAddress 1");
    app.Send("settext NewProject/EndAddress 4");
    app.Send("click NewProject/NewProjectOK");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NewProject\"", false));
    ASSERT_EQ(OnlineBars(app.Send("tree UIMainFrame")).size(), 4u);
}

// Waits until the bars are `want`.
bool BarsBecome(LineClient& app, const std::vector<int>& want, std::vector<int>* seen) {
    return app.WaitUntil(
        "tree UIMainFrame",
        [&](const std::string& tree) {
            *seen = OnlineBars(tree);
            return *seen == want;
        },
        20);
}

std::string Join(const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += std::to_string(x) + " ";
    return s;
}

// What the cards say, in bus order, each followed by a space ("online offline ...").
std::string CardStates(const std::string& tree) {
    std::string states;
    const std::string marker = "\"state\": \"";
    for (size_t at = tree.find(marker); at != std::string::npos; at = tree.find(marker, at + 1)) {
        const size_t from = at + marker.size();
        states += tree.substr(from, tree.find('"', from) - from) + " ";
    }
    return states;
}

// Waits until the cards say `want` and their bars are `bars`.
bool CardsBecome(LineClient& app, const std::string& want, const std::vector<int>& bars,
                 std::string* seen) {
    return app.WaitUntil(
        "tree UIMainFrame",
        [&](const std::string& tree) {
            *seen = CardStates(tree) + "| " + Join(OnlineBars(tree));
            return CardStates(tree) == want && OnlineBars(tree) == bars;
        },
        20);
}

// The text of the main window's control `name` ("" when there is none).
std::string TextOf(LineClient& app, const std::string& name) {
    const std::string reply = app.Send("text " + name);
    const std::string marker = "\"text\":\"";
    const size_t at = reply.find(marker);
    if (at == std::string::npos) return {};
    return reply.substr(at + marker.size(), reply.rfind('"') - at - marker.size());
}

// Connects, watches 1-3 come online and 2 go offline and back, 3 trip, disconnects. The
// status bar names the link `link` ("COM1 115200 8N1") and whether it is connected; the
// cards say what is known in words: not connected, online, offline, the fault.
void WatchTheScan(LineClient& app, const std::string& controlSocket, const std::string& link) {
    const std::string dash = " \xE2\x80\x94 ";
    std::string seen;
    EXPECT_EQ(CardStates(app.Send("tree UIMainFrame")),
              "notconnected notconnected notconnected notconnected ");
    EXPECT_EQ(TextOf(app, "LinkText"), link + dash + "not connected");
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    EXPECT_TRUE(CardsBecome(app, "online online online offline ", {100, 100, 100, 0}, &seen))
        << seen;
    EXPECT_EQ(TextOf(app, "LinkText"), link + dash + "connected");
    EXPECT_EQ(TextOf(app, "StateCaption"), "Online");  // the first card's words

    LineClient control;
    ASSERT_TRUE(control.Connect(controlSocket));
    EXPECT_EQ(control.Send("silence 2"), "ok");
    EXPECT_TRUE(CardsBecome(app, "online offline online offline ", {100, 0, 100, 0}, &seen))
        << seen;
    EXPECT_EQ(control.Send("revive 2"), "ok");
    EXPECT_TRUE(CardsBecome(app, "online online online offline ", {100, 100, 100, 0}, &seen))
        << seen;

    // Station 3 trips with a heat-sink overheat (alarm 12): its card turns the fault colour
    // with the fault's text; it still answers.
    EXPECT_EQ(control.Send("trip 3 12"), "ok");
    EXPECT_TRUE(CardsBecome(app, "online online fault offline ", {100, 100, 100, 0}, &seen))
        << seen;
    const std::string tree = app.Send("tree UIMainFrame");
    EXPECT_NE(tree.find("\"fault\": \"Heat-sink overheat\""), std::string::npos);

    ASSERT_TRUE(Ok(app.Send("click DisConnectDevice")));
    EXPECT_TRUE(CardsBecome(app, "notconnected notconnected notconnected notconnected ",
                            {0, 0, 0, 0}, &seen))
        << seen;
    EXPECT_EQ(TextOf(app, "LinkText"), link + dash + "not connected");
}

// Waits until the main window's control `name` has `flag` ("enabled", "visible") set, or
// cleared.
bool BecomesTrue(LineClient& app, const std::string& name, const std::string& flag,
                 bool value = true) {
    const std::string want = "\"" + flag + "\": " + (value ? "true" : "false");
    return app.WaitUntil("tree UIMainFrame", [&](const std::string& tree) {
        const size_t at = tree.find("\"name\": \"" + name + "\"");
        return at != std::string::npos &&
               tree.compare(tree.find("\"" + flag + "\": ", at), want.size(), want) == 0;
    });
}

bool BecomesEnabled(LineClient& app, const std::string& name, bool enabled = true) {
    return BecomesTrue(app, name, "enabled", enabled);
}

// Opens the first card's parameters from its menu and reads F00.12 (10.0 s on a fresh
// drive) over the open link.
void ReadARowOfTheFirstCard(LineClient& app) {
    ASSERT_TRUE(Ok(app.Send("rclick ZMT_INVENTER#0")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MenuWnd\""));
    app.Send("click MenuWnd/MenuOpenParameters");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MenuWnd\"", false));
    // The page is filled after the menu has closed; then its buttons are there to click.
    ASSERT_TRUE(app.WaitFor("text Value_F00.12", "\"ok\":true"));
    ASSERT_TRUE(Ok(app.Send("click paramterArea")));
    ASSERT_TRUE(BecomesTrue(app, "Read_F00.12", "visible"));
    ASSERT_TRUE(Ok(app.Send("settext Value_F00.12 1.0")));
    ASSERT_TRUE(Ok(app.Send("click Read_F00.12")));
    EXPECT_TRUE(app.WaitFor("text Value_F00.12", "\"10.0\""))
        << app.Send("text Value_F00.12") << app.Send("text MessageBox/Edit_HelpShow");
    ASSERT_TRUE(Ok(app.Send("click hallswitch")));
}

// The line: COM1 (the simulator's pty) at 115200.
void PickTheLine(LineClient& app, zmt::test::SimProcess& sim) {
    ASSERT_TRUE(Ok(app.Send("click 485NetCard")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\""));
    EXPECT_TRUE(Ok(app.Send("select NetSettingWnd/Combo_SelectedCom 0")));
    EXPECT_NE(app.Send("text NetSettingWnd/Combo_SelectedCom").find(sim.PtyPath()),
              std::string::npos);
    EXPECT_TRUE(Ok(app.Send("select NetSettingWnd/Combo_selectedBaudRate 7")));
    app.Send("click NetSettingWnd/Config_YES");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\"", false));
    EXPECT_TRUE(app.WaitFor("text BusCardLabel", "\"RS-485\""));
}

TEST(ConnectScreenTest, Rs485CardsFollowTheStationsThatAnswer) {
    SimulatedPlant rs485("rtu");
    ASSERT_TRUE(rs485.Started());
    Plant& plant = rs485.plant;
    zmt::test::SimProcess& sim = rs485.sim;
    zmt::test::ProgramProcess& program = rs485.program;
    LineClient& app = rs485.app;
    AddFourInverters(app);

    PickTheLine(app, sim);
    EXPECT_TRUE(fs::exists(plant.dir / "zmt-drive-studio" / "EN" / "CommunicationConfigure.xml"));

    // The device manager of the second card, from the device menu.
    ASSERT_TRUE(Ok(app.Send("rclick ZMT_INVENTER#1")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MenuWnd\""));
    app.Send("click MenuWnd/MenuDeviceManager");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"DeviceManagerWnd\""));
    EXPECT_NE(app.Send("text DeviceManagerWnd/CurrentMac").find("\"2\""), std::string::npos);
    app.Send("click DeviceManagerWnd/CancelOperate");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"DeviceManagerWnd\"", false));

    WatchTheScan(app, plant.control, "COM1 115200 8N1");
    EXPECT_EQ(program.Quit(app), 0);
}

TEST(ConnectScreenTest, CanCardsFollowTheStationsOverTheSimulatedAdapter) {
    SimulatedPlant can("can", Medium::Can);
    ASSERT_TRUE(can.Started());
    Plant& plant = can.plant;
    const std::string& canSocket = can.lineSocket;
    zmt::test::ProgramProcess& program = can.program;
    LineClient& app = can.app;
    AddFourInverters(app);

    // CAN: the simulated adapter at the simulator's socket, 500 kbit/s; OK confirms the
    // change of card type.
    ASSERT_TRUE(Ok(app.Send("click 485NetCard")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\""));
    EXPECT_TRUE(Ok(app.Send("click NetSettingWnd/CanlinkSetting")));
    EXPECT_TRUE(Ok(app.Send("select NetSettingWnd/Combo_CanlinkSelectedCom 3")));
    EXPECT_TRUE(Ok(app.Send("settext NetSettingWnd/Edit_CanlinkAdapter " + canSocket)));
    EXPECT_TRUE(Ok(app.Send("select NetSettingWnd/Combo_CanlinkselectedBaudRate 2")));
    app.Send("answer 2");
    app.Send("click NetSettingWnd/Config_YES");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\"", false));
    EXPECT_TRUE(app.WaitFor("text BusCardLabel", "\"CAN\""));

    WatchTheScan(app, plant.control, "CAN sim 500 kbit/s");
    // A parameter over CAN.
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    ReadARowOfTheFirstCard(app);
    EXPECT_EQ(program.Quit(app), 0);
}

// The requests the status bar counts for the station it names ("Station 1: requests 33,
// ..."): the station and the count, or {-1, -1}.
std::pair<int, int> StatusStatistics(LineClient& app) {
    const std::string text = TextOf(app, "LineStatsText");
    int station = -1, requests = -1;
    if (std::sscanf(text.c_str(), "Station %d: requests %d", &station, &requests) != 2)
        return {-1, -1};
    return {station, requests};
}

// The status bar's line statistics belong to the station of the page shown and keep up
// with the line on every page: the parameter page of station 1 shows station 1's, also
// while station 2 is the current device, and a read of all of its parameters counts every
// exchange there (they stood still off the bus page, where only the online scan refreshed
// them).
TEST(ConnectScreenTest, TheStatusBarCountsThePageStationsExchangesOnEveryPage) {
    SimulatedPlant rs485("stats");
    ASSERT_TRUE(rs485.Started());
    LineClient& app = rs485.app;
    AddFourInverters(app);
    PickTheLine(app, rs485.sim);
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    std::vector<int> seen;
    ASSERT_TRUE(BarsBecome(app, {100, 100, 100, 0}, &seen)) << Join(seen);

    // Station 1's parameters, then station 2 the current device: the bus page names it.
    ASSERT_TRUE(Ok(app.Send("rclick ZMT_INVENTER#0")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MenuWnd\""));
    app.Send("click MenuWnd/MenuOpenParameters");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MenuWnd\"", false));
    ASSERT_TRUE(app.WaitFor("text Value_F00.12", "\"ok\":true"));
    ASSERT_TRUE(Ok(app.Send("click hallswitch")));
    ASSERT_TRUE(Ok(app.Send("click ZMT_INVENTER#1")));
    ASSERT_TRUE(app.WaitUntil("wait 20", [&](const std::string&) {
        return StatusStatistics(app).first == 2;
    })) << TextOf(app, "LineStatsText");

    // The parameter page: station 1's statistics.
    ASSERT_TRUE(Ok(app.Send("click paramterArea")));
    std::pair<int, int> before;
    ASSERT_TRUE(app.WaitUntil("wait 20", [&](const std::string&) {
        before = StatusStatistics(app);
        return before.first == 1;
    })) << TextOf(app, "LineStatsText");

    // Read all: every exchange of the read counts, while the page stays.
    ASSERT_TRUE(Ok(app.Send("click ReadAllParam")));
    ASSERT_TRUE(app.WaitUntil("text StatusText", [](const std::string& reply) {
        return reply.find(" read\"") != std::string::npos;
    })) << TextOf(app, "StatusText");
    std::pair<int, int> after;
    EXPECT_TRUE(app.WaitUntil("wait 20",
                              [&](const std::string&) {
                                  after = StatusStatistics(app);
                                  return after.first == 1 && after.second >= before.second + 20;
                              }))
        << "before: " << before.second << ", now: " << TextOf(app, "LineStatsText");
    ASSERT_TRUE(Ok(app.Send("click hallswitch")));
    ASSERT_TRUE(Ok(app.Send("click DisConnectDevice")));
    EXPECT_EQ(rs485.program.Quit(app), 0);
}

// An oscilloscope run has the line to itself: while it samples the scan sends no probe, so
// a station silenced during the run keeps its bar; once the run is over the scan goes on
// and every answer counts again (the stations that answer stay online, the silent one
// goes offline).
TEST(ConnectScreenTest, TheScanWaitsWhileAnOscilloscopeRunSamples) {
    SimulatedPlant rs485("scope");
    ASSERT_TRUE(rs485.Started());
    Plant& plant = rs485.plant;
    zmt::test::SimProcess& sim = rs485.sim;
    zmt::test::ProgramProcess& program = rs485.program;
    LineClient& app = rs485.app;
    AddFourInverters(app);
    PickTheLine(app, sim);
    std::vector<int> seen;
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    ASSERT_TRUE(BarsBecome(app, {100, 100, 100, 0}, &seen)) << Join(seen);

    // A run of 250 samples at 50 a second: the drive records for five seconds.
    ASSERT_TRUE(Ok(app.Send("click ShowWaveArea")));
    ASSERT_TRUE(Ok(app.Send("settext SampleBaudRate 50")));
    ASSERT_TRUE(Ok(app.Send("click StartSample")));
    ASSERT_TRUE(app.WaitFor("text StatusText", "Sampling..."));
    ASSERT_TRUE(Ok(app.Send("click hallswitch")));
    LineClient control;
    ASSERT_TRUE(control.Connect(plant.control));
    ASSERT_EQ(control.Send("silence 2"), "ok");

    // While it samples, no card changes (a probe of station 2 would take its bar to 0
    // within one round of the scan, 1.6 s for four cards).
    const auto silenced = std::chrono::steady_clock::now();
    bool complete = false;
    app.WaitUntil(
        "tree UIMainFrame",
        [&](const std::string& tree) {
            EXPECT_EQ(OnlineBars(tree), (std::vector<int>{100, 100, 100, 0}));
            complete = app.Send("text StatusText").find("Sampling complete") != std::string::npos;
            return complete;
        },
        30);
    ASSERT_TRUE(complete) << app.Send("text SampleProgressText");
    EXPECT_GT(std::chrono::steady_clock::now() - silenced, std::chrono::seconds(2));

    // After the run the scan goes on, and the answers of 1 and 3 count again.
    EXPECT_TRUE(BarsBecome(app, {100, 0, 100, 0}, &seen)) << Join(seen);
    ASSERT_TRUE(Ok(app.Send("click DisConnectDevice")));
    EXPECT_EQ(program.Quit(app), 0);
}

// USB as a person sets it up: the settings page's device field names the simulated device
// (kept in the settings file and shown again), "ConnectDevice" opens it, a parameter is
// read over it, pulling it out disconnects and says so, and once it is back it connects
// again.
TEST(ConnectScreenTest, UsbDeviceChosenOnTheSettingsPage) {
    SimulatedPlant usb("usb", Medium::Usb);
    ASSERT_TRUE(usb.Started());
    Plant& plant = usb.plant;
    const std::string& usbSocket = usb.lineSocket;
    zmt::test::ProgramProcess& program = usb.program;
    LineClient& app = usb.app;
    AddFourInverters(app);

    // 1. USB, the device the simulator's socket; OK confirms the change of card type.
    ASSERT_TRUE(Ok(app.Send("click 485NetCard")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\""));
    EXPECT_TRUE(Ok(app.Send("click NetSettingWnd/USBSetting")));
    EXPECT_TRUE(Ok(app.Send("settext NetSettingWnd/Edit_USBDevice " + usbSocket)));
    app.Send("answer 2");
    app.Send("click NetSettingWnd/Config_YES");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\"", false));
    EXPECT_TRUE(app.WaitFor("text BusCardLabel", "\"USB\""));
    std::ifstream file(plant.dir / "zmt-drive-studio" / "EN" / "CommunicationConfigure.xml");
    const std::string written{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(written.find("<USB Device=\"" + usbSocket + "\" />"), std::string::npos) << written;

    // 2. Connected.
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    ASSERT_TRUE(BecomesEnabled(app, "DisConnectDevice"))
        << app.Send("windows") << app.Send("text MessageBox/Edit_HelpShow");
    EXPECT_TRUE(BecomesEnabled(app, "ConnectDevice", false));
    ReadARowOfTheFirstCard(app);

    // 3. Pulled out: the program disconnects and tells which device went away.
    LineClient control;
    ASSERT_TRUE(control.Connect(plant.control));
    EXPECT_EQ(control.Send("unplug"), "ok");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MessageBox\""));
    const std::string told = app.Send("text MessageBox/Edit_HelpShow");
    // The device by its setting, in no language; the link's English reason stays out.
    EXPECT_NE(told.find("USB " + usbSocket), std::string::npos) << told;
    EXPECT_EQ(told.find("unplugged"), std::string::npos) << told;
    app.Send("click MessageBox/MessageBoxOKBtn");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MessageBox\"", false));
    EXPECT_TRUE(BecomesEnabled(app, "ConnectDevice"));
    EXPECT_TRUE(BecomesEnabled(app, "DisConnectDevice", false));

    // 4. Back in: it connects again; disconnected, the settings page shows the device.
    EXPECT_EQ(control.Send("plug"), "ok");
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));
    ASSERT_TRUE(BecomesEnabled(app, "DisConnectDevice"));
    ASSERT_TRUE(Ok(app.Send("click DisConnectDevice")));
    ASSERT_TRUE(BecomesEnabled(app, "ConnectDevice"));
    ASSERT_TRUE(Ok(app.Send("click 485NetCard")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\""));
    EXPECT_NE(app.Send("text NetSettingWnd/Edit_USBDevice").find(usbSocket), std::string::npos);
    app.Send("click NetSettingWnd/Config_Cancel");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NetSettingWnd\"", false));
    EXPECT_EQ(program.Quit(app), 0);
}

}  // namespace
