#pragma once
// The program as a person starts it, on the offscreen display, driven through its
// automation socket: one command per line, one JSON line back.

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zmt::test {

// A line-oriented client of a UNIX stream socket (the program's automation socket, the
// simulator's control socket).
class LineClient {
  public:
    LineClient() = default;
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;
    ~LineClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Tries to connect for up to ten seconds (the socket appears once the peer is up).
    bool Connect(const std::string& path) {
        for (int i = 0; i < 500; ++i) {
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
            ::close(fd_);
            fd_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string Send(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
        size_t nl;
        char chunk[65536];
        while ((nl = buffer_.find('\n')) == std::string::npos) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        std::string reply = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return reply;
    }
    // Sends `command` until `done` holds for its reply, within `seconds`.
    bool WaitUntil(const std::string& command, const std::function<bool(const std::string&)>& done,
                   int seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(Send(command))) return true;
            Send("wait 20");
        }
        return false;
    }
    // Sends `command` until its reply holds `part` (or lacks it).
    bool WaitFor(const std::string& command, const std::string& part, bool present = true) {
        return WaitUntil(command, [&](const std::string& reply) {
            return (reply.find(part) != std::string::npos) == present;
        });
    }

  private:
    int fd_ = -1;
    std::string buffer_;
};

// How often `part` stands in `text`.
inline int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A folder of its own per test and process (the program's sockets, its settings, saved
// files), removed with everything in it at the end.
struct ScratchFolder {
    std::filesystem::path dir;
    explicit ScratchFolder(const std::string& tag)
        : dir(std::filesystem::temp_directory_path() / (tag + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

// The whole content of the file at `path`; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool Ok(const std::string& reply) {
    return reply.find("\"ok\":true") != std::string::npos;
}

// zmt-studio with an automation socket, extra environment variables and extra arguments
// (a project file to open).
class ProgramProcess {
  public:
    ProgramProcess(const std::string& program, const std::string& socketPath,
                   const std::vector<std::string>& env,
                   const std::vector<std::string>& extraArgs = {}) {
        std::vector<std::string> args = {program, "--automation", socketPath};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> all(env);
        all.push_back("SDL_VIDEODRIVER=offscreen");
        for (char** e = environ; *e; ++e) {
            const std::string_view kv(*e);
            const std::string_view key = kv.substr(0, kv.find('='));
            bool overridden = key == "SDL_VIDEODRIVER";
            for (const auto& mine : env) overridden |= mine.rfind(std::string(key) + "=", 0) == 0;
            if (!overridden) all.emplace_back(kv);
        }
        std::vector<char*> envp;
        for (auto& e : all) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ~ProgramProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    // Waits up to ten seconds for the program to end; its exit status, or -1 (then it is
    // killed).
    int WaitExit() {
        int status = 0;
        for (int i = 0; i < 500 && pid_ > 0; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    // Clicks the main window's quit button and waits for the program to end; its exit
    // status, or -1.
    int Quit(LineClient& app) {
        app.Send("click quitbtn");
        return WaitExit();
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace zmt::test
