// The program itself on the offscreen display, driven through its automation socket the
// way a person would use it: open the wizard, add a range of inverters and a servo drive,
// and find their cards, numbered in bus order, on the bus view.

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

extern char** environ;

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
    // Sends `command` until its reply holds `part` (or lacks it), within ten seconds.
    bool WaitFor(const std::string& command, const std::string& part, bool present = true) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if ((Send(command).find(part) != std::string::npos) == present) return true;
            Send("wait 20");
        }
        return false;
    }

  private:
    int fd_ = -1;
    std::string buffer_;
};

// How the control tree names a device card.
const std::string kCardClass = "\"class\": \"ZMT_INVENTER\"";

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(WizardScreenTest, TheWizardPutsInvertersAndAServoOnTheBusView) {
    const std::string bin = std::getenv("ZMT_BIN_DIR") ? std::getenv("ZMT_BIN_DIR") : ZMT_BIN_DIR;
    const std::string socketPath =
        (fs::temp_directory_path() / ("zmt-wizard-" + std::to_string(getpid()) + ".sock")).string();
    const std::string program = bin + "/zmt-studio";
    std::vector<std::string> args = {program, "--automation", socketPath};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    Client client;
    bool connected = false;
    for (int i = 0; i < 500 && !connected; ++i) {
        if (fs::exists(socketPath)) connected = client.Connect(socketPath);
        if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(connected);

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
    EXPECT_EQ(Count(tree, kCardClass), 3) << tree.substr(0, 400);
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
    EXPECT_EQ(Count(tree, kCardClass), 4);
    EXPECT_NE(tree.find("-  4  -"), std::string::npos);

    // Cancel adds nothing.
    client.Send("click NewProject");
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\""));
    client.Send("click NewProject/CancelNewProject");
    ASSERT_TRUE(client.WaitFor("windows", "\"name\":\"NewProject\"", false));
    EXPECT_EQ(Count(client.Send("tree UIMainFrame"), kCardClass), 4);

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
}

}  // namespace
