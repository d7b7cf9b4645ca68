// The program itself on the offscreen display with the simulated plant, driven through its
// automation socket: it starts with the example project given on the command line, the
// project is saved, the wizard adds a device, the project is loaded back and everything is
// as it was; then the link to the simulator is connected and a drive's parameters read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/app/ProgramProcess.h"
#include "tests/comm/SimProcess.h"

namespace {

namespace fs = std::filesystem;
using zmt::test::LineClient;
using zmt::test::Occurrences;

const std::string kCard = "\"class\": \"ZMT_";
const std::string kGroup = "\"class\": \"InventerMonitorGroup";

TEST(ProjectScreenTest, TheExamplePlantIsSavedLoadedBackAndAnswersOnTheBus) {
    const std::string bin = zmt::test::BinDir();
    // The plant of the example project, at its baud rate.
    zmt::test::SimProcess sim(
        {"--baud", "19200", "--drive", "1-3:AV600", "--drive", "4:AV200", "--drive", "5:KS300"});
    ASSERT_FALSE(sim.PtyPath().empty());
    fs::path work = fs::temp_directory_path() / ("zmt-project-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string socketPath = (work / "a.sock").string();
    const std::string example = std::string(ZMT_SOURCE_DIR) + "/docs/examples/plant.ZMTProj";
    zmt::test::ProgramProcess program(
        bin + "/zmt-studio", socketPath,
        {"ZMT_SERIAL_PORTS=1=" + sim.PtyPath(), "XDG_CONFIG_HOME=" + (work / "config").string()},
        {example});
    ASSERT_TRUE(program.Started());
    LineClient client;
    ASSERT_TRUE(client.Connect(socketPath));

    // 1. The example plant from the command line: five cards, station 1's parameters, two
    //    monitor groups, the project's name in the title.
    auto expectPlant = [&](const char* when, const char* name) {
        const std::string tree = client.Send("tree UIMainFrame");
        EXPECT_EQ(Occurrences(tree, kCard), 5) << when;
        EXPECT_EQ(Occurrences(tree, kGroup), 2) << when;
        EXPECT_NE(tree.find("-  5  -"), std::string::npos) << when;
        EXPECT_NE(client.Send("text paramterArea").find("Station 1"), std::string::npos) << when;
        EXPECT_NE(client.Send("text CaptionTitle").find(name), std::string::npos) << when;
    };
    expectPlant("at start", "plant");

    // 2. Saved under a new name (the extension is added).
    const std::string saved = (work / "mine").string();
    client.Send("answer " + saved);
    client.Send("click SaveProject");
    ASSERT_TRUE(client.WaitUntil(
        "wait 20", [&](const std::string&) { return fs::exists(saved + ".ZMTProj"); }));

    // 3. The wizard adds a sixth drive.
    client.Send("click NewProject");
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\""));
    client.Send("settext NewProject/StartAddress 9");
    client.Send("click NewProject/NewProjectOK");
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\"", false));
    EXPECT_EQ(Occurrences(client.Send("tree UIMainFrame"), kCard), 6);

    // 4. Loaded back: the arrangement as saved.
    client.Send("answer " + saved + ".ZMTProj");
    client.Send("click LoadProject");
    ASSERT_TRUE(client.WaitUntil("tree UIMainFrame",
                                 [](const std::string& r) { return Occurrences(r, kCard) == 5; }));
    expectPlant("after the load", "mine");

    // 5. Connected to the simulated plant with the project's line settings: station 1's
    //    parameters are read from the drive into the restored parameter page.
    const std::string empty = "\"text\":\"\"";
    EXPECT_NE(client.Send("text Value_F00.01").find(empty), std::string::npos);
    EXPECT_NE(client.Send("click ConnectDevice").find("\"ok\":true"), std::string::npos);
    client.Send("click paramterArea");
    client.Send("click ReadAllParam");
    EXPECT_TRUE(client.WaitFor("text Value_F00.01", empty, false));
    client.Send("click DisConnectDevice");

    EXPECT_EQ(program.Quit(client), 0) << "the program did not quit cleanly";
    std::error_code ec;
    fs::remove_all(work, ec);
}

}  // namespace
