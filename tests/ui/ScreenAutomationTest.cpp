// The automation interface over its socket: one command per line, one JSON line back, the
// commands run on the UI thread while it pumps, and input arrives as the same notifications
// a user's would raise.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ScreenTestUtil.h"
#include "ui/automation/Answers.h"
#include "ui/automation/AutomationServer.h"

namespace zmt::ui::test {
namespace {

// A blocking client: sends each command and reads its one-line answer.
std::vector<std::string> Converse(const std::string& path,
                                  const std::vector<std::string>& commands) {
    std::vector<std::string> replies;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return replies;
    }
    std::string buffer;
    for (const std::string& c : commands) {
        std::string line = c + "\n";
        if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        size_t nl;
        char chunk[4096];
        while ((nl = buffer.find('\n')) == std::string::npos) {
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        if (nl == std::string::npos) break;
        replies.push_back(buffer.substr(0, nl));
        buffer.erase(0, nl + 1);
    }
    close(fd);
    return replies;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ScreenTest, AutomationCommandsReadAndDriveAWindow) {
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    PumpIdle();
    std::string path = ::testing::TempDir() + "zmt_automation.sock";
    std::string png = ::testing::TempDir() + "zmt_automation.png";
    std::filesystem::remove(png);
    automation::AutomationServer server;
    std::string error;
    ASSERT_TRUE(server.Start(path, &error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::vector<std::string> commands = {
        "windows",                          // 0
        "tree",                             // 1
        "settext Dialog/edit hello world",  // 2
        "text edit",                        // 3
        "click okbtn",                      // 4
        "select combo 1",                   // 5
        "text combo",                       // 6
        "select combo 9",                   // 7
        "key edit ab{BACK}c",               // 8
        "text edit",                        // 9
        "notify custom okbtn",              // 10
        "click nothing",                    // 11
        "screenshot " + png,                // 12
        "answer 2",                         // 13
        "bogus",                            // 14
        "wait 10",                          // 15
        "key edit {NOPE}",                  // 16
        "rclick Dialog/okbtn",              // 17
        "dblclick edit",                    // 18
    };
    std::vector<std::string> replies;
    std::atomic<bool> done{false};
    std::thread client([&] {
        replies = Converse(path, commands);
        done = true;
    });
    PumpUntil([&] { return done.load(); }, std::chrono::milliseconds(20000));
    client.join();
    PumpIdle();
    server.Stop();
    ASSERT_EQ(replies.size(), commands.size());

    EXPECT_TRUE(Has(replies[0], "{\"ok\":true,\"windows\":[{\"name\":\"Dialog\""));
    EXPECT_TRUE(Has(replies[0], "\"modal\":false"));
    EXPECT_TRUE(Has(replies[1], "\"tree\":{") && Has(replies[1], "okbtn"));
    EXPECT_EQ(replies[1].find('\n'), std::string::npos);
    EXPECT_EQ(replies[2], "{\"ok\":true}");
    EXPECT_EQ(replies[3], "{\"ok\":true,\"text\":\"hello world\"}");
    EXPECT_EQ(replies[4], "{\"ok\":true}");
    EXPECT_EQ(replies[6], "{\"ok\":true,\"text\":\"two\"}");
    EXPECT_TRUE(Has(replies[7], "\"ok\":false"));
    EXPECT_EQ(replies[9], "{\"ok\":true,\"text\":\"hello worldac\"}");
    EXPECT_EQ(replies[11], "{\"ok\":false,\"error\":\"no control named nothing\"}");
    EXPECT_TRUE(Has(replies[12], "\"ok\":true"));
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(replies[13], "{\"ok\":true}");
    EXPECT_EQ(automation::TakePendingAnswer(), std::optional<std::string>("2"));
    EXPECT_TRUE(Has(replies[14], "unknown command bogus"));
    EXPECT_EQ(replies[15], "{\"ok\":true}");
    EXPECT_TRUE(Has(replies[16], "\"ok\":false"));
    EXPECT_EQ(replies[17], "{\"ok\":true}");

    auto noted = [&](const std::string& n) {
        return std::find(w.notes.begin(), w.notes.end(), n) != w.notes.end();
    };
    EXPECT_TRUE(noted("click:okbtn"));
    EXPECT_TRUE(noted("itemselect:combo"));
    EXPECT_TRUE(noted("custom:okbtn"));
    EXPECT_TRUE(noted("textchanged:edit"));
    w.DestroyWindow();
}

TEST_F(ScreenTest, AutomationRefusesToReplaceAFileThatIsNotASocket) {
    std::string path = ::testing::TempDir() + "zmt_not_a_socket";
    { std::ofstream(path) << "keep"; }
    automation::AutomationServer server;
    std::string error;
    EXPECT_FALSE(server.Start(path, &error));
    EXPECT_TRUE(Has(error, "not a socket"));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(AutomationArgs, TakesTheSocketOutOfArgv) {
    char a0[] = "prog", a1[] = "--automation", a2[] = "/tmp/s", a3[] = "x.xml";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    int argc = 4;
    EXPECT_EQ(automation::TakeAutomationArg(argc, argv), "/tmp/s");
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "x.xml");
}

}  // namespace
}  // namespace zmt::ui::test
