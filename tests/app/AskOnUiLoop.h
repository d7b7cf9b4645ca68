#pragma once
// A test that runs the main window in its own process asks the automation socket from a
// thread of its own while the UI loop keeps pumping: the server answers on the UI thread.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ui/sdl/MessageLoop.h"

namespace zmt::test {

// One command over the automation socket at `socketPath`; its reply line, or "" when none
// came within `wait`.
inline std::string AskOnUiLoop(const std::string& socketPath, const std::string& command,
                               std::chrono::milliseconds wait) {
    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> ready = answer->get_future();
    std::thread client([socketPath, command, answer] {
        std::string reply;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
        const std::string line = command + "\n";
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            char c;
            while (::read(fd, &c, 1) == 1 && c != '\n') reply += c;
        }
        ::close(fd);
        answer->set_value(reply);
        ui::PostTask([] {});  // wakes the loop that waits for this answer
    });
    ui::MessageLoop::Instance().RunUntil(
        [&] { return ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, wait);
    client.join();
    return ready.get();
}

}  // namespace zmt::test
