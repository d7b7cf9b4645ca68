#pragma once
// Runs zmt-drive-sim on a pseudo-terminal (or another medium) for a test and stops it
// afterwards.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace zmt::test {

inline std::string BinDir() {
    if (const char* d = std::getenv("ZMT_BIN_DIR"); d && *d) return d;
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "bin";
    std::string p(self, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/')) + "/../bin";
}

class SimProcess {
  public:
    // Starts the simulator with `medium` (--pty, --can SOCKET or --usb SOCKET) and `args`;
    // PtyPath() (the path it serves on) is empty when that failed.
    explicit SimProcess(const std::vector<std::string>& args,
                        const std::vector<std::string>& medium = {"--pty"}) {
        const std::string exe = BinDir() + "/zmt-drive-sim";
        std::vector<std::string> all{exe};
        all.insert(all.end(), medium.begin(), medium.end());
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The first line is "PTY <path>" (or "CAN <path>", "USB <path>").
        std::string line;
        while (pid_ > 0 && line.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            char c[128];
            ssize_t n = ::read(out[0], c, sizeof c);
            if (n <= 0) break;
            line.append(c, static_cast<size_t>(n));
        }
        ::close(out[0]);
        if (line.rfind("PTY ", 0) == 0 || line.rfind("CAN ", 0) == 0 || line.rfind("USB ", 0) == 0)
            path_ = line.substr(4, line.find('\n') - 4);
    }
    ~SimProcess() { Stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& PtyPath() const { return path_; }
    // SIGTERM, then the exit status (-1 when it was not running).
    int Stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    std::string path_;
};

// One line to the simulator's control socket (--control PATH); its answer line.
inline std::string SimControl(const std::string& path, const std::string& line) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string text = line + "\n";
        if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
            char c;
            while (::read(fd, &c, 1) == 1 && c != '\n') answer += c;
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace zmt::test
