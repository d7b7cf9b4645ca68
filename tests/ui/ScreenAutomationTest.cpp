// The automation interface over its socket: one command per line, one JSON line back, the
// commands run on the UI thread while it pumps, and input arrives as the same notifications
// a user's would raise.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ScreenTestUtil.h"
#include "core/JsonText.h"
#include "ui/automation/Answers.h"
#include "ui/automation/AutomationServer.h"

namespace zmt::ui::test {
namespace {

// A blocking client: sends each command and reads its one-line answer.
std::vector<std::string> Converse(const std::string& path,
                                  const std::vector<std::string>& commands) {
    // The function returns fewer replies than commands when connect fails, a write is short, or
    // the socket ends before a newline; callers detect this by comparing sizes.
    std::vector<std::string> replies;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr was zeroed, so copying at most sizeof(sun_path) - 1 bytes leaves a terminating zero
    // even when the path is too long and gets cut.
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
        // The buffer can already hold a later line from an earlier read, so it is searched before
        // reading again; each read of up to 4096 bytes is appended until a newline appears.
        while ((nl = buffer.find('\n')) == std::string::npos) {
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        if (nl == std::string::npos) break;
        // The reply is stored without its newline; anything after it stays in the buffer for the
        // next command.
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
    // Both paths live in gtest's temp directory; removing the png first lets the exists check
    // prove that the screenshot command wrote it.
    std::string path = ::testing::TempDir() + "zmt_automation.sock";
    std::string png = ::testing::TempDir() + "zmt_automation.png";
    std::filesystem::remove(png);
    automation::AutomationServer server;
    std::string error;
    ASSERT_TRUE(server.Start(path, &error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner's read and write bits may be set on the socket file.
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
    // The client blocks on the socket while this thread pumps, because the commands run on the UI
    // thread; replies is read only after join.
    std::thread client([&] {
        replies = Converse(path, commands);
        done = true;
        PostTask([] {});  // wakes the loop to see it
    });
    // The pump gives up after 20 seconds, and the size check below then fails instead of the test
    // hanging.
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
    // In settext, everything after the control name, spaces included, is the text.
    EXPECT_EQ(replies[3], "{\"ok\":true,\"text\":\"hello world\"}");
    EXPECT_EQ(replies[4], "{\"ok\":true}");
    // Selecting index 1 makes the combo's text "two"; index 9 is out of range and is refused.
    EXPECT_EQ(replies[6], "{\"ok\":true,\"text\":\"two\"}");
    EXPECT_TRUE(Has(replies[7], "\"ok\":false"));
    // Keys are added to the existing text: a and b are typed, {BACK} removes b, then c is typed,
    // giving "hello worldac".
    EXPECT_EQ(replies[9], "{\"ok\":true,\"text\":\"hello worldac\"}");
    EXPECT_EQ(replies[11], "{\"ok\":false,\"error\":\"no control named nothing\"}");
    EXPECT_TRUE(Has(replies[12], "\"ok\":true"));
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(replies[13], "{\"ok\":true}");
    // The answer command only stores its argument; TakePendingAnswer hands it out here.
    EXPECT_EQ(automation::TakePendingAnswer(), std::optional<std::string>("2"));
    EXPECT_TRUE(Has(replies[14], "unknown command bogus"));
    EXPECT_EQ(replies[15], "{\"ok\":true}");
    // An unknown key name in braces makes the whole key command fail.
    EXPECT_TRUE(Has(replies[16], "\"ok\":false"));
    EXPECT_EQ(replies[17], "{\"ok\":true}");

    // The window records every notification as "event:name", so presence checks show input arrived
    // as a user's would.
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
    // The refusal must leave the existing file in place.
    EXPECT_TRUE(std::filesystem::exists(path));
}

// A client socket connected to `path` (-1 when it cannot connect).
int Connect(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The function walks the string by sequence length; a length of 0 marks bytes that do not start a
// valid sequence at i. An empty string counts as valid.
bool IsValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = Utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Runs `converse` on a thread of its own while the UI thread pumps; answers its replies.
std::vector<std::string> ConverseWhilePumping(const std::string& path,
                                              const std::vector<std::string>& commands) {
    std::vector<std::string> replies;
    std::atomic<bool> done{false};
    std::thread client([&] {
        replies = Converse(path, commands);
        done = true;
        PostTask([] {});  // wakes the loop to see it
    });
    PumpUntil([&] { return done.load(); }, std::chrono::milliseconds(20000));
    client.join();
    return replies;
}

// Controls are named by class with a count ("ButtonUI#1"), optionally after a window name
// ("Over/"), by their text ("text=Read all"), and in quotes when the name has spaces.
TEST_F(ScreenTest, AutomationNamesControlsByClassAndTextAndClicksThroughWhatCoversThem) {
    LayoutWindow w(ScreenLayout("overlap.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Over", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    PumpIdle();
    std::string path = ::testing::TempDir() + "zmt_automation_names.sock";
    automation::AutomationServer server;
    ASSERT_TRUE(server.Start(path));
    std::vector<std::string> replies = ConverseWhilePumping(
        path, {"text ButtonUI#1", "text Over/ButtonUI#2", "text ButtonUI#3", "click under",
               "click text=Read all", "dblclick \"Over/text=Third\"", "text text=Nope"});
    PumpIdle();
    server.Stop();
    ASSERT_EQ(replies.size(), 7u);
    EXPECT_EQ(replies[0], "{\"ok\":true,\"text\":\"Read all\"}");
    EXPECT_EQ(replies[1], "{\"ok\":true,\"text\":\"Third\"}");
    // There is no third ButtonUI, so #3 names nothing.
    EXPECT_TRUE(Has(replies[2], "no control named ButtonUI#3"));
    EXPECT_EQ(replies[3], "{\"ok\":true}");
    EXPECT_EQ(replies[4], "{\"ok\":true}");
    EXPECT_EQ(replies[5], "{\"ok\":true}");
    // Text that no control shows fails like an unknown name.
    EXPECT_TRUE(Has(replies[6], "\"ok\":false"));
    auto noted = [&](const std::string& n) {
        return std::find(w.notes.begin(), w.notes.end(), n) != w.notes.end();
    };
    // The cover lies on top of "under" and "Read all": the clicks reach the buttons anyway.
    EXPECT_TRUE(noted("click:under"));
    // "Read all" once, "Third" twice (a double click is two presses).
    EXPECT_EQ(std::count(w.notes.begin(), w.notes.end(), "click:"), 3);
    w.DestroyWindow();
}

TEST_F(ScreenTest, AutomationSurvivesBadClientsAndNeverDelaysTheEnd) {
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    PumpIdle();
    std::string path = ::testing::TempDir() + "zmt_automation_bad.sock";
    auto server = std::make_unique<automation::AutomationServer>();
    // The server is held by a unique_ptr so it can be stopped from another thread below.
    ASSERT_TRUE(server->Start(path));

    // 1. A client that sends a command and leaves before reading: no SIGPIPE, no harm.
    for (int i = 0; i < 5; ++i) {
        int fd = Connect(path);
        ASSERT_GE(fd, 0);
        const char line[] = "tree\n";
        // Without the array's trailing zero byte, the command is sent and the socket closed before
        // any reply can be read.
        ASSERT_EQ(write(fd, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
        close(fd);
    }
    // 2. A silent client does not hold up another one.
    int silent = Connect(path);
    ASSERT_GE(silent, 0);
    // 3. Random bytes: every reply is one line of valid UTF-8 JSON.
    std::vector<std::string> garbage = {std::string("\xff\xfe\x80 \xc3"),
                                        "click \xe4\xb8",
                                        std::string("\x01\x02\x7f\x1b[0m"),
                                        "key edit {\xf0\x9f",
                                        "wait -5",
                                        "wait 1e9",
                                        "text \"unclosed",
                                        std::string("\xed\xa0\x80")};
    std::vector<std::string> replies = ConverseWhilePumping(path, garbage);
    ASSERT_EQ(replies.size(), garbage.size());
    for (const std::string& r : replies) {
        EXPECT_TRUE(IsValidUtf8(r)) << r;
        // rfind with position 0 checks only the prefix, so the reply must start with {"ok":.
        EXPECT_EQ(r.rfind("{\"ok\":", 0), 0u) << r;
        // No byte below 0x20 means no raw newline or control character survives inside a reply, so
        // each reply stays a single line.
        for (unsigned char ch : r) EXPECT_GE(ch, 0x20) << r;
    }
    // 4. A client that never reads its replies, and one whose command the UI thread has not
    // run yet (nothing pumps from here on): stopping the server waits for neither.
    int greedy = Connect(path);
    ASSERT_GE(greedy, 0);
    std::string many;
    // 2000 commands that are never read; the write result is ignored because the point is only
    // that the server holds unread work.
    for (int i = 0; i < 2000; ++i) many += "windows\n";
    [[maybe_unused]] ssize_t n = write(greedy, many.data(), many.size());
    std::atomic<bool> stopped{false};
    // Stop runs on its own thread so this thread can watch a 10-second deadline without pumping
    // the UI loop.
    std::thread stopper([&] {
        server->Stop();
        stopped = true;
    });
    // Stop must end by itself; the UI thread answers nothing meanwhile.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stopped && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(stopped.load());
    stopper.join();
    // The clients are closed only after Stop has returned, so Stop cannot have relied on them
    // leaving.
    close(silent);
    close(greedy);
    // 5. The socket file is gone.
    EXPECT_FALSE(std::filesystem::exists(path));
    // Tasks still queued from the server are pumped before the window is destroyed.
    PumpIdle();
    w.DestroyWindow();
}

TEST(AutomationArgs, TakesTheSocketOutOfArgv) {
    char a0[] = "prog", a1[] = "--automation", a2[] = "/tmp/s", a3[] = "x.xml";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    int argc = 4;
    // The flag and its value are taken out of argv, the rest moves down, and argc drops by 2 from
    // 4.
    EXPECT_EQ(automation::TakeAutomationArg(argc, argv), "/tmp/s");
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "x.xml");
}

}  // namespace
}  // namespace zmt::ui::test
