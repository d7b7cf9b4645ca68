// The bus search in the program, driven through its automation socket against the
// simulated plant: every station found is added with the type it answers, and a station
// whose type cannot be told is added only when the user says so.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/SqliteDb.h"
#include "tests/app/ProgramProcess.h"
#include "tests/comm/SimProcess.h"

namespace {

namespace fs = std::filesystem;
using zmt::test::LineClient;
using zmt::test::Ok;

// A folder of its own per test (the program's sockets, its settings, saved projects).
struct Folder : zmt::test::ScratchFolder {
    explicit Folder(const std::string& tag) : ScratchFolder("zmt-search-" + tag) {}
};

std::string ReadFile(const std::string& path) {
    return zmt::test::ReadWholeFile(path);
}

// An AV600 database that cannot tell its type (no Identification table).
std::string DatabaseWithoutIdentity(const Folder& folder) {
    const std::string path = folder / "NoIdentity.db";
    fs::copy_file(zmt::test::BinDir() + "/DataBase/AV600.db", path);
    zmt::SqliteDb db;
    db.open(path);
    db.execute("DROP TABLE Identification");
    db.close();
    return path;
}

// Searches stations 1-6 and waits for the end.
void Search(LineClient& app) {
    ASSERT_TRUE(Ok(app.Send("click hallswitch")));
    ASSERT_TRUE(Ok(app.Send("rclick NetBus")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MenuWnd\""));
    ASSERT_TRUE(Ok(app.Send("click MenuWnd/MenuSearchBus")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"BusSearchWnd\""));
    ASSERT_TRUE(Ok(app.Send("settext BusSearchWnd/SearchFrom 1")));
    ASSERT_TRUE(Ok(app.Send("settext BusSearchWnd/SearchTo 6")));
    ASSERT_TRUE(Ok(app.Send("settext BusSearchWnd/SearchTimeout 200")));
    ASSERT_TRUE(Ok(app.Send("click BusSearchWnd/SearchStart")));
    ASSERT_TRUE(app.WaitFor("text BusSearchWnd/SearchStatus", "6 stations asked"))
        << app.Send("text BusSearchWnd/SearchStatus");
}

TEST(BusSearchScreenTest, FoundStationsAreAddedWithTheTypeTheyAnswer) {
    Folder folder("types");
    const std::string noIdentity = DatabaseWithoutIdentity(folder);
    zmt::test::SimProcess sim({"--drive", "1-2:AV600", "--drive", "4:AV200", "--drive", "5:KS300",
                               "--drive", "6:" + noIdentity});
    ASSERT_FALSE(sim.PtyPath().empty());
    zmt::test::ProgramProcess program(
        zmt::test::BinDir() + "/zmt-studio", folder / "app.sock",
        {"XDG_CONFIG_HOME=" + folder.dir.string(), "ZMT_SERIAL_PORTS=1=" + sim.PtyPath()});
    ASSERT_TRUE(program.Started());
    LineClient app;
    ASSERT_TRUE(app.Connect(folder / "app.sock"));

    // Station 1 from the wizard, then connected: the search runs over the open link.
    ASSERT_TRUE(Ok(app.Send("click NewProject")));
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NewProject\""));
    ASSERT_TRUE(Ok(app.Send("settext NewProject/StartAddress 1")));
    app.Send("click NewProject/NewProjectOK");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"NewProject\"", false));
    ASSERT_TRUE(Ok(app.Send("click ConnectDevice")));

    // The search type is AV600; each station found says its own type, station 6 none.
    ASSERT_NO_FATAL_FAILURE(Search(app));
    const std::string found = app.Send("text BusSearchWnd/SearchFound");
    for (const char* shown : {"1 AV600", "2 AV600", "4 AV200", "5 KS300"})
        EXPECT_NE(found.find(shown), std::string::npos) << shown << " in " << found;
    EXPECT_NE(found.find("6\""), std::string::npos) << found;

    // Station 6 is asked about and left out.
    app.Send("answer 3");
    ASSERT_TRUE(Ok(app.Send("click BusSearchWnd/SearchAdd")));
    EXPECT_TRUE(app.WaitFor("text BusSearchWnd/SearchStatus",
                            "3 devices added, 1 of unknown type left out"))
        << app.Send("text BusSearchWnd/SearchStatus");
    app.Send("click BusSearchWnd/SearchClose");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"BusSearchWnd\"", false));

    // A second search: station 6 taken as the search's type when the user says so.
    ASSERT_NO_FATAL_FAILURE(Search(app));
    app.Send("answer 2");
    ASSERT_TRUE(Ok(app.Send("click BusSearchWnd/SearchAdd")));
    EXPECT_TRUE(app.WaitFor("text BusSearchWnd/SearchStatus", "1 devices added"))
        << app.Send("text BusSearchWnd/SearchStatus");
    app.Send("click BusSearchWnd/SearchClose");
    ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"BusSearchWnd\"", false));
    ASSERT_TRUE(Ok(app.Send("click DisConnectDevice")));

    // The saved project holds each station with its own type.
    const std::string path = folder / "found";
    app.Send("answer " + path);
    app.Send("click SaveProject");
    ASSERT_TRUE(app.WaitUntil("wait 20",
                              [&](const std::string&) { return fs::exists(path + ".ZMTProj"); }));
    const std::string project = ReadFile(path + ".ZMTProj");
    for (const char* device :
         {"Type=\"AV600\"  MacAddress=\"1\"", "Type=\"AV600\"  MacAddress=\"2\"",
          "Type=\"AV200\"  MacAddress=\"4\"", "Type=\"KS300\"  MacAddress=\"5\"",
          "Type=\"AV600\"  MacAddress=\"6\""})
        EXPECT_NE(project.find(device), std::string::npos) << device << " in\n" << project;
    EXPECT_EQ(program.Quit(app), 0);
}

}  // namespace
