// The program itself on the offscreen display, driven through its automation socket the
// way a person would use it: open the wizard, add a range of inverters and a servo drive,
// and find their cards, numbered in bus order, on the bus view.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/ProgramProcess.h"

namespace {

namespace fs = std::filesystem;
using zmt::test::LineClient;
using zmt::test::Occurrences;

// How the control tree names a device card.
const std::string kCardClass = "\"class\": \"ZMT_INVENTER\"";

TEST(WizardScreenTest, TheWizardPutsInvertersAndAServoOnTheBusView) {
    const std::string bin = std::getenv("ZMT_BIN_DIR") ? std::getenv("ZMT_BIN_DIR") : ZMT_BIN_DIR;
    const std::string socketPath =
        (fs::temp_directory_path() / ("zmt-wizard-" + std::to_string(getpid()) + ".sock")).string();
    zmt::test::ProgramProcess program(bin + "/zmt-studio", socketPath, {});
    ASSERT_TRUE(program.Started());
    LineClient client;
    ASSERT_TRUE(client.Connect(socketPath));

    // A range of three inverters at 3, 4 and 5.
    EXPECT_NE(client.Send("click NewProject").find("\"ok\":true"), std::string::npos);
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\""));
    EXPECT_NE(client.Send("text NewProject/DeviceType").find("AV600"), std::string::npos);
    EXPECT_NE(client.Send("click NewProject/MultSelect").find("\"ok\":true"), std::string::npos);
    client.Send("settext NewProject/StartAddress 3");
    client.Send("settext NewProject/EndAddress 5");
    client.Send("click NewProject/NewProjectOK");
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\"", false));
    std::string tree = client.Send("tree UIMainFrame");
    EXPECT_EQ(Occurrences(tree, kCardClass), 3) << tree.substr(0, 400);
    for (const char* label : {"-  1  -", "-  2  -", "-  3  -"})
        EXPECT_NE(tree.find(label), std::string::npos) << label;

    // A servo drive at the next free address (6), in single mode.
    client.Send("click NewProject");
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\""));
    client.Send("click NewProject/ServoProject");
    ASSERT_TRUE(client.WaitFor("text NewProject/DeviceType", "KS300"));
    EXPECT_NE(client.Send("text NewProject/StartAddress").find("\"6\""), std::string::npos);
    client.Send("click NewProject/NewProjectOK");
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\"", false));
    tree = client.Send("tree UIMainFrame");
    EXPECT_EQ(Occurrences(tree, kCardClass), 4);
    EXPECT_NE(tree.find("-  4  -"), std::string::npos);

    // Cancel adds nothing.
    client.Send("click NewProject");
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\""));
    client.Send("click NewProject/CancelNewProject");
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\"", false));
    EXPECT_EQ(Occurrences(client.Send("tree UIMainFrame"), kCardClass), 4);

    EXPECT_EQ(program.Quit(client), 0) << "the program did not quit cleanly";
}

// Enter in an address field confirms like "OK", and the demonstration list's folders
// follow the program's language.
TEST(WizardScreenTest, EnterConfirmsAndTheListSpeaksTheProgramsLanguage) {
    const std::string bin = std::getenv("ZMT_BIN_DIR") ? std::getenv("ZMT_BIN_DIR") : ZMT_BIN_DIR;
    struct Case {
        const char* language;  // the language choice the program starts with
        const char* folder;    // the first folder of the list
        const char* other;     // the other language's folder, never shown
    };
    for (const Case& c :
         {Case{"1", "ZMT inverters", "ZMT变频器"}, Case{"2", "ZMT变频器", "ZMT inverters"}}) {
        SCOPED_TRACE(c.language);
        const fs::path config = fs::temp_directory_path() /
                                ("zmt-wizard-cfg-" + std::to_string(getpid()) + "-" + c.language);
        fs::create_directories(config / "zmt-drive-studio");
        std::ofstream(config / "zmt-drive-studio" / "language") << c.language << "\n";
        const std::string socketPath =
            (fs::temp_directory_path() /
             ("zmt-wizard-" + std::to_string(getpid()) + "-" + c.language + ".sock"))
                .string();
        zmt::test::ProgramProcess program(bin + "/zmt-studio", socketPath,
                                          {"XDG_CONFIG_HOME=" + config.string()});
        ASSERT_TRUE(program.Started());
        LineClient client;
        ASSERT_TRUE(client.Connect(socketPath));

        client.Send("click NewProject");
        ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\""));
        const std::string wizard = client.Send("tree NewProject");
        EXPECT_NE(wizard.find(c.folder), std::string::npos);
        EXPECT_EQ(wizard.find(c.other), std::string::npos);

        client.Send("settext NewProject/StartAddress 7");
        EXPECT_NE(client.Send("key NewProject/StartAddress {ENTER}").find("\"ok\":true"),
                  std::string::npos);
        ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\"", false));
        const std::string tree = client.Send("tree UIMainFrame");
        EXPECT_EQ(Occurrences(tree, kCardClass), 1) << tree.substr(0, 400);

        EXPECT_EQ(program.Quit(client), 0) << "the program did not quit cleanly";
        fs::remove_all(config);
    }
}

}  // namespace
