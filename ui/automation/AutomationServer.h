#pragma once
// The automation interface, for tests and support: a UNIX stream socket (mode 0600) that
// takes one command per line and answers one line of JSON. Commands run on the UI thread
// (posted to the message loop), so they see and drive the windows as a user would:
//   windows | tree [WINDOW] | click NAME | rclick NAME | dblclick NAME | notify TYPE NAME
//   text NAME | settext NAME TEXT | select NAME INDEX | key NAME KEYS | answer RESULT
//   screenshot FILE.png | wait MS
// A NAME is a control's name, its class and position in tree order ("ZMT_INVENTER#2", the
// third control of that class) or its text ("text=Read all"), and may be qualified by its
// window: "MessageBox/MessageBoxOKBtn". Double quotes group spaces into one NAME.
//
// Each client is served on a thread of its own; a client that does not read its replies is
// dropped after a few seconds, and stopping the server never waits for a client.

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "ui/automation/CommandParser.h"

namespace zmt::ui::automation {

// Runs one command line on the calling (UI) thread and answers its JSON line (without the
// newline). The server uses it; tests may call it directly.
std::string RunCommand(const std::string& line);

class AutomationServer {
  public:
    AutomationServer();
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    // Creates the socket at `path` (an old socket file there is replaced; any other file is
    // left alone and refused) and starts serving. False with a message on failure.
    bool Start(const std::string& path, std::string* error = nullptr);
    void Stop();
    const std::string& Path() const { return path_; }

  private:
    struct Client {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void Serve();
    void ServeClient(int fd);
    void ReapClients();
    bool SendAll(int fd, const std::string& data);
    std::string RunOnUiThread(const std::string& line);
    std::string path_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};  // written by Stop to end the serving thread's poll
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Clients being served; touched by the serving thread, and by Stop once it has ended.
    std::list<std::unique_ptr<Client>> clients_;
};

// Parses `--automation SOCKET` out of argv (removing both) and answers the path, or empty.
std::string TakeAutomationArg(int& argc, char** argv);

}  // namespace zmt::ui::automation
