// "SaveProject" and "LoadProject" on the main window's layout: an arrangement saved and
// loaded back, files refused with nothing cleared, devices that cannot be restored, the
// USB project that keeps the line settings, saves that fail without harming the old file
// or widen its permissions, a FIFO and a project of more devices than a bus can hold.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "MainWindowFixture.h"
#include "app/ProjectCommands.h"
#include "monitor/MonitorNet.h"
#include "netview/NetBus.h"
#include "param/ParameterArea.h"
#include "param/ParameterRows.h"
#include "tests/data/TempDir.h"
#include "ui/ListUI.h"

namespace zmt::test {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates or truncates the file and writes the text byte for byte.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class ProjectCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        main.controller.Bus().SetProgramFolder(ZMT_BIN_DIR);
        main.context.Links().SetCommCardType(kCardRs485);
    }
    NetBus* View() { return main.controller.Bus().BusView(); }
    MonitorNet* Area() { return main.controller.MonitorAreaCommands().Area(); }
    // Creates the devices through the bus, so each one gets both a project entry and a card; the
    // picture name is built from the type, for example "device_AV600.png", and ASSERT_TRUE leaves
    // only this helper.
    void Add(const char* type, const char* database, std::vector<int> addresses) {
        CatalogEntry entry;
        entry.type = type;
        entry.Database = database;
        entry.Picture = std::string("device_") + type + ".png";
        std::string error;
        ASSERT_TRUE(main.controller.Bus().CreateDevices(entry, addresses, &error)) << error;
    }
    std::vector<int> Addresses() {
        std::vector<int> out;
        for (const auto& d : main.context.Project().Devices())
            out.push_back(int(d->stationAddress));
        return out;
    }
    std::vector<int> CardAddresses() {
        std::vector<int> out;
        for (int i = 0; i < View()->CardCount(); ++i)
            out.push_back(View()->CardAt(i)->MacAddress());
        return out;
    }
    // Items before kMonitorAreaGroupsFrom are not groups; each group reports the station it
    // watches through its register address.
    std::vector<int> Groups() {
        std::vector<int> out;
        for (int i = kMonitorAreaGroupsFrom; i < Area()->GetCount(); ++i)
            out.push_back(int(Area()->GetItemAt(i)->GetRegisterAddr()));
        return out;
    }
    ui::ListUI* ParameterList() { return dynamic_cast<ui::ListUI*>(main.Find("ParameterList")); }
    // Three AV600 and an AV200, the parameters of station 4 open, stations 3 and 5 watched.
    void BuildPlant() {
        Add("AV600", "AV600.db", {3, 4});
        Add("AV200", "AV200.db", {5});
        OpenParameterArea(main.manager, main.context.Project(), nullptr,
                          main.context.Project().Devices()[1].get());
        ASSERT_EQ(Area()->AddMonitorGroup(1, 3), 1);
        ASSERT_EQ(Area()->AddMonitorGroup(1, 5), 1);
        main.controller.Projects().FinishProjectChange();
    }
    // The path is queued for the fake shell's file dialog before the click; Load works the same
    // way, and a click with nothing queued stands for a cancelled dialog.
    void Save(const std::string& path) {
        main.shell.projectPaths.push_back(path);
        main.Click("SaveProject");
    }
    void Load(const std::string& path) {
        main.shell.projectPaths.push_back(path);
        main.Click("LoadProject");
    }

    MainWindowFixture main;
    TempDir dir;
};

TEST_F(ProjectCommandsTest, ASavedPlantComesBackWithItsParameterAreaAndMonitorGroups) {
    BuildPlant();
    // A servo card is written as a servo.
    {
        // Added to the view only, not through CreateDevices, yet it is still saved as a Servo
        // element.
        auto servo = std::make_unique<ZMT_Servo>();
        servo->SetDeviceType("KS300", "device_ks300.png", "KS300.db");
        servo->SetStationAddress(6);
        View()->Add(std::move(servo));
    }
    // A path without an extension is saved with .ZMTProj appended.
    Save(dir.File("plant"));
    EXPECT_TRUE(main.shell.messages.empty());
    const std::string saved = dir.File("plant.ZMTProj");
    ASSERT_TRUE(fs::exists(saved));
    // The check matches the writer's exact text, including the two spaces before MacAddress.
    EXPECT_NE(ReadAll(saved).find("<Servo Type=\"KS300\"  MacAddress=\"6\""), std::string::npos);
    // Saving again under the full name replaces that file; no second extension.
    Save(saved);
    EXPECT_FALSE(fs::exists(saved + ".ZMTProj"));
    EXPECT_EQ(main.shell.projectDialogs.back(), ProjectDialog::Save);

    // The arrangement changes, then the project comes back.
    Add("AV200", "AV200.db", {9});
    Area()->AddMonitorGroup(1, 9);
    Load(saved);
    EXPECT_TRUE(main.shell.messages.empty()) << main.shell.messages.front();
    // The project list is rebuilt from the file in file order, servo included.
    EXPECT_EQ(Addresses(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(CardAddresses(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(main.context.Project().Devices()[3]->entry.kind, "Servo");
    EXPECT_EQ(main.context.Project().Devices()[3]->entry.type, "KS300");
    EXPECT_EQ(View()->CardAt(3)->Database(), "KS300.db");
    // Groups come back for stations 3 and 5, not for 9.
    EXPECT_EQ(Groups(), (std::vector<int>{3, 5}));
    ASSERT_NE(ParameterList(), nullptr);
    // The parameter page reopens on station 4.
    EXPECT_EQ(ParameterList()->GetRegisterAddr(), 4u);
    EXPECT_GT(ParameterList()->GetCount(), 10);
    EXPECT_EQ(main.context.Project().GetParamAreaAddress(), 4);
    // Closing steps: the first device is current, the cards are numbered from 1.
    EXPECT_EQ(main.context.Project().CurrentDeviceAddress(), 3);
    EXPECT_EQ(View()->CardAt(3)->GetItemAt(kCardCountChild)->GetText(), "-  4  -");
    EXPECT_NE(main.Find("CaptionTitle")->GetText().find("plant"), std::string::npos);
}

TEST_F(ProjectCommandsTest, ALoadedParameterPageKeepsTheSearch) {
    BuildPlant();
    Save(dir.File("plant"));
    // A second parameter area is attached with a search for "F00.05"; the page the load brings
    // back must apply that search and show one row out of more than ten.
    ParameterArea::Environment env;
    env.bus = &main.context.Bus();
    env.project = &main.context.Project();
    env.language = [] { return 1; };
    ParameterArea area(main.manager, env, nullptr);
    AttachParameterArea(main.controller, area);
    area.SetFilter("F00.05", false);
    // The page the project brings back shows only what the search finds.
    Load(dir.File("plant.ZMTProj"));
    ASSERT_GT(ParameterList()->GetCount(), 10);
    int shown = 0;
    for (int i = 0; i < ParameterList()->GetCount(); ++i)
        shown += ParameterList()->GetItemAt(i)->IsOwnVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

TEST_F(ProjectCommandsTest, ARefusedFileClearsNothingAndTheClosingStepsStillRun) {
    BuildPlant();
    const std::string english = dir.File("english.ZMTProj");
    Save(english);
    std::string text = ReadAll(english);
    // Replaces the first occurrence of `from` in the saved English text.
    auto variant = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // A language mismatch, a missing language and another bus type give kTextFileNoMatch; a cut,
    // empty or wrongly rooted file gives kTextProjectNotLoaded.
    const struct {
        const char* name;
        std::string text;
        int message;
    } cases[] = {
        {"chinese", variant("LanguageType=\"English\"", "LanguageType=\"Chinese\""),
         kTextFileNoMatch},
        {"nolanguage", variant("LanguageType=\"English\"", ""), kTextFileNoMatch},
        {"otherbus", variant("LanType=\"1\"", "LanType=\"2\""), kTextFileNoMatch},
        {"cut", text.substr(0, text.size() / 2), kTextProjectNotLoaded},
        {"empty", "", kTextProjectNotLoaded},
        {"root", variant("<Project ", "<Plant "), kTextProjectNotLoaded},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".ZMTProj");
        WriteAll(path, c.text);
        // Garbled position labels show that the closing steps ran after the refusal.
        View()->CardAt(0)->GetItemAt(kCardCountChild)->SetText("?");
        main.shell.messages.clear();
        Load(path);
        EXPECT_EQ(main.shell.messages, std::vector<int>{c.message}) << c.name;
        // After each refusal the plant is untouched: stations 3 to 5, their cards and groups 3 and
        // 5, while the first label reads "-  1  -" again.
        EXPECT_EQ(Addresses(), (std::vector<int>{3, 4, 5})) << c.name;
        EXPECT_EQ(CardAddresses(), (std::vector<int>{3, 4, 5})) << c.name;
        EXPECT_EQ(Groups(), (std::vector<int>{3, 5})) << c.name;
        EXPECT_EQ(View()->CardAt(0)->GetItemAt(kCardCountChild)->GetText(), "-  1  -");
    }
    // A Chinese project is refused by the Chinese program's opposite the same way.
    main.context.SetLanguage(kLanguageChinese);
    main.shell.messages.clear();
    Load(english);
    EXPECT_EQ(main.shell.messages, std::vector<int>{kTextFileNoMatch});
    EXPECT_EQ(Addresses(), (std::vector<int>{3, 4, 5}));
    // Restored so that the rest of the test runs in English.
    main.context.SetLanguage(kLanguageEnglish);

    // Cancelling the open dialog changes nothing, but the first device becomes current and
    // the cards are numbered again.
    main.context.Project().SelectCurrentDevice(5);
    View()->CardAt(2)->GetItemAt(kCardCountChild)->SetText("?");
    main.shell.messages.clear();
    // Nothing is queued, so the dialog counts as cancelled.
    main.Click("LoadProject");
    EXPECT_TRUE(main.shell.messages.empty());
    EXPECT_EQ(main.context.Project().CurrentDeviceAddress(), 3);
    EXPECT_EQ(View()->CardAt(2)->GetItemAt(kCardCountChild)->GetText(), "-  3  -");
}

// Of the six entries only the first AV600 at 3 and the KS300 at 7 load; a missing database, a
// database path with parent-folder steps, station 0 and a repeat of station 3 are skipped, four in
// all. Group 5 and the parameter page for station 4 go with them, and a single detail message
// lists each skipped device as type @ station.
TEST_F(ProjectCommandsTest, DevicesThatCannotBeRestoredAreLeftOutAndTold) {
    const std::string path = dir.File("skips.ZMTProj");
    WriteAll(path,
             "<Project LanguageType=\"English\"><NetBus LanType=\"1\">"
             "<Inverter Type=\"AV600\" MacAddress=\"3\" DataBase=\"AV600.db\"/>"
             "<Inverter Type=\"XX\" MacAddress=\"4\" DataBase=\"Missing.db\"/>"
             "<Inverter Type=\"YY\" MacAddress=\"5\" DataBase=\"../../etc/passwd\"/>"
             "<Inverter Type=\"AV600\" MacAddress=\"0\" DataBase=\"AV600.db\"/>"
             "<Inverter Type=\"AV600\" MacAddress=\"3\" DataBase=\"AV600.db\"/>"
             "<Servo Type=\"KS300\" MacAddress=\"7\" DataBase=\"KS300.db\"/>"
             "</NetBus><ParameterArea MacAddress=\"4\"/>"
             "<MonitorArea><InventerMonitorGroup Address=\"5\"/>"
             "<InventerMonitorGroup Address=\"7\"/></MonitorArea></Project>");
    Load(path);
    EXPECT_EQ(Addresses(), (std::vector<int>{3, 7}));
    EXPECT_EQ(CardAddresses(), (std::vector<int>{3, 7}));
    EXPECT_EQ(Groups(), std::vector<int>{7});
    EXPECT_EQ(ParameterList()->GetCount(), 0);  // station 4 was not restored
    ASSERT_EQ(main.shell.details.size(), 1u);
    EXPECT_EQ(main.shell.details[0].first, kTextDevicesSkipped);
    const std::string& told = main.shell.details[0].second;
    for (const char* part : {"XX @ 4", "Missing.db", "YY @ 5", "AV600 @ 0", "AV600 @ 3"})
        EXPECT_NE(told.find(part), std::string::npos) << part << " in " << told;
    EXPECT_EQ(main.controller.Projects().Skipped().size(), 4u);
}

// A USB project saves no line settings, so loading it keeps the program's own card type and baud
// rate, RS485 at 38400.
TEST_F(ProjectCommandsTest, LineSettingsComeFromTheFileAndAUsbProjectKeepsTheProgramsOwn) {
    Add("AV600", "AV600.db", {3});
    // A USB project has no line settings.
    main.context.Links().SetCommCardType(kCardUsb);
    Save(dir.File("usb"));
    main.context.Links().SetCommCardType(kCardRs485);
    main.context.Links().Settings().serial.baudRate = 38400;
    Load(dir.File("usb.ZMTProj"));
    EXPECT_EQ(main.context.Links().GetCommCardType(), kCardRs485);
    EXPECT_EQ(main.context.Links().Settings().serial.baudRate, 38400);
    EXPECT_EQ(Addresses(), std::vector<int>{3});

    // A CAN project: the type mapped, the values in the settings and on the CAN link.
    const std::string can = dir.File("can.ZMTProj");
    // A file with communication settings and no NetBus: the load switches to CAN, maps the file's
    // Type instead of copying it into the settings and onto the link, and leaves no device.
    WriteAll(can,
             "<Project LanguageType=\"English\"><CommunicationConfigure>"
             "<Canbus ResendCount=\"2\" Type=\"5\" CommunicationTimeout=\"250\" "
             "BaudRate=\"500\"/></CommunicationConfigure></Project>");
    Load(can);
    EXPECT_EQ(main.context.Links().GetCommCardType(), kCardCan);
    const CanSettings& c = main.context.Links().Settings().can;
    EXPECT_EQ(c.deviceType, 21);
    EXPECT_EQ(main.context.Links().Can().GetCanType(), 3);
    EXPECT_EQ(c.baudKbps, 500);
    EXPECT_EQ(c.commTimeoutMs, 250);
    EXPECT_EQ(c.resendCount, 2);
    EXPECT_TRUE(Addresses().empty());
}

// With no device the save stops before any dialog; with the RS485 link open, both save and load
// are refused before a dialog.
TEST_F(ProjectCommandsTest, SaveAndLoadAreRefusedWithoutDevicesOrWithAnOpenLink) {
    main.Click("SaveProject");
    EXPECT_EQ(main.shell.messages, std::vector<int>{kTextProjectHasNoDevice});
    EXPECT_TRUE(main.shell.projectDialogs.empty());
    Add("AV600", "AV600.db", {3});
    main.shell.rs485Open = true;
    main.shell.messages.clear();
    main.Click("SaveProject");
    main.Click("LoadProject");
    EXPECT_EQ(main.shell.messages, (std::vector<int>{kTextSerialOpen, kTextSerialOpen}));
    EXPECT_TRUE(main.shell.projectDialogs.empty());
}

// A full disk stops the write half-way: the new file is too large for the limit below.
class FileSizeLimit {
  public:
    // Lowers only the soft file-size limit and ignores SIGXFSZ, so a write past the limit fails
    // with an error instead of the signal ending the test process; the destructor restores both.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, previous_);
    }

  private:
    rlimit old_{};
    sighandler_t previous_;
};

TEST_F(ProjectCommandsTest, AFailedSaveIsToldAndLeavesThePreviousProjectIntact) {
    Add("AV600", "AV600.db", {3});
    const std::string path = dir.File("plant.ZMTProj");
    Save(path);
    const std::string before = ReadAll(path);
    ASSERT_FALSE(before.empty());
    Add("AV600", "AV600.db", {4, 5, 6, 7, 8, 9});
    {
        // Seven devices make the new file larger than the old size plus ten bytes, so the write is
        // cut short.
        FileSizeLimit full(before.size() + 10);
        Save(path);
    }
    ASSERT_EQ(main.shell.details.size(), 1u);
    EXPECT_EQ(main.shell.details[0].first, kTextProjectNotSaved);
    // The old file survives byte for byte.
    EXPECT_EQ(ReadAll(path), before);
    // A folder that cannot hold the file (a plain file stands where it should be).
    WriteAll(dir.File("notafolder"), "x");
    // A plain file named notafolder stands where the folder would be, so the save cannot create
    // the file.
    Save(dir.File("notafolder/plant"));
    ASSERT_EQ(main.shell.details.size(), 2u);
    EXPECT_EQ(main.shell.details[1].first, kTextProjectNotSaved);
    // No temporary file is left behind.
    int files = 0;
    // Only plant.ZMTProj and notafolder remain, so neither failure left a temporary file behind.
    for (const auto& e : fs::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

TEST_F(ProjectCommandsTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    BuildPlant();
    const std::string fifo = dir.File("pipe.ZMTProj");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should the load wait for a writer, one comes after a while and lets it go on, so
    // that a fault fails this test instead of hanging it.
    std::atomic<bool> loaded{false}, released{false};
    // Opening a FIFO for reading blocks until a writer appears; if the load is still running after
    // about 500 × 10 ms, this thread opens the write end without blocking, which releases a
    // waiting reader, and sets `released` so the test fails instead of hanging.
    std::thread writer([&] {
        for (int i = 0; i < 500 && !loaded.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (loaded.load()) return;
        released = true;
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    Load(fifo);
    loaded = true;
    writer.join();
    EXPECT_FALSE(released.load()) << "the load waited on the FIFO";
    // Refused with kTextProjectNotLoaded, with the plant unchanged.
    EXPECT_EQ(main.shell.messages, std::vector<int>{kTextProjectNotLoaded});
    EXPECT_EQ(Addresses(), (std::vector<int>{3, 4, 5}));
}

TEST_F(ProjectCommandsTest, AProjectWithMoreDevicesThanABusHasStationsIsRefusedAtOnce) {
    BuildPlant();
    // 38,000 devices, most on stations taken twice over.
    std::string text = "<Project LanguageType=\"English\"><NetBus LanType=\"1\">";
    // i % 300 + 1 spreads the entries over stations 1 to 300, so each station appears 126 or 127
    // times.
    for (int i = 0; i < 38000; ++i)
        text += "<Inverter Type=\"AV600\" MacAddress=\"" + std::to_string(i % 300 + 1) +
                "\" DataBase=\"AV600.db\"/>";
    text += "</NetBus></Project>";
    // The file stays within kMaxProjectFileBytes, so the refusal comes from the device count and
    // not from the size.
    ASSERT_LE(text.size(), kMaxProjectFileBytes);
    const std::string path = dir.File("huge.ZMTProj");
    WriteAll(path, text);
    Load(path);
    EXPECT_EQ(main.shell.messages, std::vector<int>{kTextProjectNotLoaded});
    ASSERT_EQ(main.shell.details.size(), 1u);
    EXPECT_EQ(main.shell.details[0].first, kTextProjectNotLoaded);
    // The detail states the reason, and the plant's stations and groups stay as they were.
    EXPECT_NE(main.shell.details[0].second.find("more than 247 devices"), std::string::npos)
        << main.shell.details[0].second;
    EXPECT_EQ(Addresses(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Groups(), (std::vector<int>{3, 5}));
    // As many as the bus has stations still load.
    text = "<Project LanguageType=\"English\"><NetBus LanType=\"1\">";
    // Stations 1 to 247, each listed once, load without any detail message.
    for (int i = 1; i <= 247; ++i)
        text += "<Inverter Type=\"AV600\" MacAddress=\"" + std::to_string(i) +
                "\" DataBase=\"AV600.db\"/>";
    WriteAll(path, text + "</NetBus></Project>");
    main.shell.details.clear();
    Load(path);
    EXPECT_TRUE(main.shell.details.empty());
    EXPECT_EQ(Addresses().size(), 247u);
}

TEST_F(ProjectCommandsTest, ASaveKeepsTheProjectsPermissions) {
    Add("AV600", "AV600.db", {3});
    const std::string path = dir.File("private.ZMTProj");
    Save(path);
    // The second save has to keep the owner-only mode set here and still write station 4 without
    // an error.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    Add("AV600", "AV600.db", {4});
    Save(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadAll(path).find("MacAddress=\"4\""), std::string::npos);
    EXPECT_TRUE(main.shell.details.empty());
}

}  // namespace
}  // namespace zmt::test
