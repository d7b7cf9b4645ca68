// The program itself on the offscreen display with the simulated plant, driven through its
// automation socket: it starts with the example project given on the command line, the
// project is saved, the wizard adds a device, the project is loaded back and everything is
// as it was; then the link to the simulator is connected and a drive's parameters read.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/comm/SimProcess.h"

namespace {

namespace fs = std::filesystem;

class Client {
  public:
    bool Connect(const std::string& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) return true;
        close(fd_);
        fd_ = -1;
        return false;
    }
    ~Client() {
        if (fd_ >= 0) close(fd_);
    }
    std::string Send(const std::string& command) {
        const std::string line = command + "\n";
        if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
        size_t nl;
        char chunk[65536];
        while ((nl = buffer_.find('\n')) == std::string::npos) {
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        std::string reply = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return reply;
    }
    // Sends `command` until `holds` accepts its reply, within `seconds`.
    template <typename Pred>
    bool WaitUntil(const std::string& command, Pred holds, int seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (holds(Send(command))) return true;
            Send("wait 20");
        }
        return false;
    }
    bool WaitFor(const std::string& command, const std::string& part, bool present = true) {
        return WaitUntil(command, [&](const std::string& r) {
            return (r.find(part) != std::string::npos) == present;
        });
    }

  private:
    int fd_ = -1;
    std::string buffer_;
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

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
    const std::string program = bin + "/zmt-studio";
    const std::string example = std::string(ZMT_SOURCE_DIR) + "/docs/examples/plant.ZMTProj";
    std::vector<std::string> args = {program, "--automation", socketPath, example};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ZMT_SERIAL_PORTS", ("1=" + sim.PtyPath()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    Client client;
    bool connected = false;
    for (int i = 0; i < 500 && !connected; ++i) {
        if (fs::exists(socketPath)) connected = client.Connect(socketPath);
        if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(connected);

    // 1. The example plant from the command line: five cards, station 1's parameters, two
    //    monitor groups, the project's name in the title.
    auto expectPlant = [&](const char* when, const char* name) {
        const std::string tree = client.Send("tree UIMainFrame");
        EXPECT_EQ(Count(tree, kCard), 5) << when;
        EXPECT_EQ(Count(tree, kGroup), 2) << when;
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
    EXPECT_EQ(Count(client.Send("tree UIMainFrame"), kCard), 6);

    // 4. Loaded back: the arrangement as saved.
    client.Send("answer " + saved + ".ZMTProj");
    client.Send("click LoadProject");
    ASSERT_TRUE(client.WaitUntil("tree UIMainFrame",
                                 [](const std::string& r) { return Count(r, kCard) == 5; }));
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

    client.Send("click quitbtn");
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not quit";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::error_code ec;
    fs::remove_all(work, ec);
}

}  // namespace
