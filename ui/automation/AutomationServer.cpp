#include "ui/automation/AutomationServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <sstream>
#include <vector>

#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/ListUI.h"
#include "ui/PaintManager.h"
#include "ui/automation/Answers.h"
#include "ui/preview/TreeDump.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt::ui::automation {

namespace {

constexpr size_t kMaxLine = 64 * 1024;
constexpr auto kCommandTimeout = std::chrono::seconds(30);
constexpr int kMaxWaitMs = 60000;

std::string Ok(const std::string& extra = {}) {
    return extra.empty() ? "{\"ok\":true}" : "{\"ok\":true," + extra + "}";
}
std::string Err(const std::string& text) {
    return "{\"ok\":false,\"error\":\"" + JsonEscape(text) + "\"}";
}

std::string RectJson(const Rect& r) {
    std::string out = "[";
    out.append(std::to_string(r.left)).append(",").append(std::to_string(r.top)).append(",");
    out.append(std::to_string(r.right)).append(",").append(std::to_string(r.bottom)).append("]");
    return out;
}

WindowBase* FindWindowNamed(const std::string& name) {
    std::vector<WindowBase*> all = detail::AllWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->GetName() == name || (*it)->GetWindowClassName() == name) return *it;
    return nullptr;
}

struct Target {
    WindowBase* window = nullptr;
    ControlUI* control = nullptr;
};

// "Window/Control" or "Control" (searched in the top window first, then newest first).
Target FindTarget(const std::string& qualifiedName, std::string& error) {
    Target t;
    std::string controlName = qualifiedName;
    std::vector<WindowBase*> order;
    size_t slash = qualifiedName.find('/');
    if (slash != std::string::npos) {
        WindowBase* w = FindWindowNamed(qualifiedName.substr(0, slash));
        if (!w) {
            error = "no window named " + qualifiedName.substr(0, slash);
            return t;
        }
        order.push_back(w);
        controlName = qualifiedName.substr(slash + 1);
    } else {
        if (WindowBase* top = detail::TopWindow()) order.push_back(top);
        std::vector<WindowBase*> all = detail::AllWindows();
        order.insert(order.end(), all.rbegin(), all.rend());
    }
    for (WindowBase* w : order) {
        PaintManager* pm = w->GetPaintManager();
        if (!pm) continue;
        if (ControlUI* c = pm->FindControl(controlName)) {
            t.window = w;
            t.control = c;
            return t;
        }
    }
    error = "no control named " + controlName;
    return t;
}

std::vector<std::string> Split(const std::string& line, int maxParts) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < line.size() && static_cast<int>(parts.size()) < maxParts - 1) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        parts.push_back(line.substr(i, j - i));
        i = j;
    }
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size()) parts.push_back(line.substr(i));
    return parts;
}

Point Centre(ControlUI* c) {
    const Rect& r = c->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Keys: plain characters are typed; {ENTER} {TAB} {ESC} {BACK} {DEL} {LEFT} {RIGHT} {UP}
// {DOWN} {HOME} {END} {SPACE} are pressed. Without a paint manager the keys are only checked.
bool SendKeys(PaintManager* pm, const std::string& keys, std::string& error) {
    static const std::pair<const char*, int> kNamed[] = {
        {"ENTER", kKeyReturn}, {"RETURN", kKeyReturn}, {"TAB", kKeyTab},   {"ESC", kKeyEscape},
        {"BACK", kKeyBack},    {"DEL", kKeyDelete},    {"LEFT", kKeyLeft}, {"RIGHT", kKeyRight},
        {"UP", kKeyUp},        {"DOWN", kKeyDown},     {"HOME", kKeyHome}, {"END", kKeyEnd},
        {"SPACE", kKeySpace}};
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '{') {
            size_t close = keys.find('}', i);
            if (close == std::string::npos) {
                error = "unclosed { in keys";
                return false;
            }
            std::string name = keys.substr(i + 1, close - i - 1);
            int key = 0;
            for (auto& [n, k] : kNamed)
                if (name == n) key = k;
            if (!key) {
                error = "unknown key {" + name + "}";
                return false;
            }
            if (pm && !text.empty()) pm->TypeText(text);
            text.clear();
            if (pm) pm->Key(key);
            i = close;
        } else {
            text.push_back(keys[i]);
        }
    }
    if (pm && !text.empty()) pm->TypeText(text);
    return true;
}

}  // namespace

std::string RunCommand(const std::string& rawLine) {
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::vector<std::string> a = Split(line, 3);
    if (a.empty()) return Err("empty command");
    const std::string& cmd = a[0];
    std::string error;

    if (cmd == "windows") {
        std::string out = "\"windows\":[";
        bool first = true;
        for (WindowBase* w : detail::AllWindows()) {
            if (!first) out += ",";
            first = false;
            out += "{\"name\":\"" + JsonEscape(w->GetName()) + "\",\"class\":\"" +
                   JsonEscape(std::string(w->GetWindowClassName())) +
                   "\",\"rect\":" + RectJson(w->GetWindowRect()) +
                   ",\"modal\":" + (w->IsModal() ? "true" : "false") +
                   ",\"visible\":" + (w->IsVisible() ? "true" : "false") + "}";
        }
        return Ok(out + "]");
    }
    if (cmd == "tree") {
        WindowBase* w = a.size() > 1 ? FindWindowNamed(a[1]) : detail::TopWindow();
        if (!w) return Err(a.size() > 1 ? "no window named " + a[1] : "no window");
        PaintManager* pm = w->GetPaintManager();
        if (!pm || !pm->GetRoot()) return Err("the window has no controls");
        pm->DoLayout();
        std::string tree = DumpTreeJson(pm->GetRoot(), 0);
        std::string flat;
        for (char c : tree)
            if (c != '\n') flat.push_back(c);
        return Ok("\"window\":\"" + JsonEscape(w->GetName()) + "\",\"tree\":" + flat);
    }
    if (cmd == "answer") {
        if (a.size() < 2) return Err("usage: answer RESULT");
        std::string answer = a[1];
        if (a.size() > 2) answer.append(" ").append(a[2]);
        SetPendingAnswer(std::move(answer));
        return Ok();
    }
    if (cmd == "wait") {
        if (a.size() < 2) return Err("usage: wait MS");
        int ms = std::atoi(a[1].c_str());
        if (ms < 0 || ms > kMaxWaitMs) return Err("wait takes 0 to 60000 ms");
        MessageLoop::Instance().RunUntil([] { return false; }, std::chrono::milliseconds(ms));
        return Ok();
    }
    if (cmd == "screenshot") {
        if (a.size() < 2) return Err("usage: screenshot FILE.png [WINDOW]");
        WindowBase* w = a.size() > 2 ? FindWindowNamed(a[2]) : detail::TopWindow();
        if (!w) return Err("no window");
        if (PaintManager* pm = w->GetPaintManager()) pm->InvalidateAll();
        w->PaintNow();
        if (!w->SaveScreenshot(a[1])) return Err("cannot write " + a[1]);
        return Ok("\"file\":\"" + JsonEscape(a[1]) + "\"");
    }

    // Commands on one control.
    static const char* const kControlCommands[] = {"click", "rclick",  "dblclick", "notify",
                                                   "text",  "settext", "select",   "key"};
    if (std::find(std::begin(kControlCommands), std::end(kControlCommands), cmd) ==
        std::end(kControlCommands))
        return Err("unknown command " + cmd);
    if (a.size() < 2) return Err("usage: " + cmd + " NAME ...");
    // Input runs as a task of its own after the answer is sent, so an action that opens a
    // modal window (a nested loop) does not hold up the reply.
    if (cmd == "notify" || cmd == "click" || cmd == "rclick" || cmd == "dblclick" || cmd == "key") {
        std::string attr = cmd == "notify" ? (a.size() > 2 ? a[2] : std::string()) : a[1];
        if (attr.empty()) return Err("usage: notify TYPE NAME");
        Target t = FindTarget(attr, error);
        if (!t.control) return Err(error);
        if (cmd != "notify" && cmd != "key" && !t.control->IsVisible())
            return Err(attr + " is not visible");
        if (cmd == "key") {
            // Check the keys now; errors are answered.
            if (!SendKeys(nullptr, a.size() > 2 ? a[2] : std::string(), error)) return Err(error);
        }
        WindowHandle window = t.window;
        std::string control =
            attr.substr(attr.find('/') == std::string::npos ? 0 : attr.find('/') + 1);
        std::string arg = a.size() > 2 ? a[2] : std::string();
        std::string type = a[1];
        PostTask([window, control, cmd, arg, type] {
            if (!IsWindow(window) || !window->GetPaintManager()) return;
            PaintManager* pm = window->GetPaintManager();
            ControlUI* c = pm->FindControl(control);
            if (!c) return;
            pm->DoLayout();
            Point p = Centre(c);
            std::string err;
            if (cmd == "notify") {
                pm->SendNotify(c, type);
            } else if (cmd == "click") {
                pm->Click(p, MouseButton::Left);
            } else if (cmd == "rclick") {
                pm->Click(p, MouseButton::Right);
            } else if (cmd == "dblclick") {
                pm->Click(p, MouseButton::Left);
                pm->DoubleClick(p);
                pm->MouseUp(p);
            } else {
                pm->SetFocus(c);
                SendKeys(pm, arg, err);
            }
        });
        return Ok();
    }
    Target t = FindTarget(a[1], error);
    if (!t.control) return Err(error);
    if (cmd == "text") return Ok("\"text\":\"" + JsonEscape(t.control->GetText()) + "\"");
    if (cmd == "settext") {
        t.control->SetText(a.size() > 2 ? a[2] : std::string());
        return Ok();
    }
    if (cmd == "select") {
        if (a.size() < 3) return Err("usage: select NAME INDEX");
        int index = std::atoi(a[2].c_str());
        bool done = false;
        if (auto* combo = static_cast<ComboUI*>(t.control->GetInterface("Combo")))
            done = combo->SelectItem(index);
        else if (auto* list = static_cast<ListUI*>(t.control->GetInterface("List")))
            done = list->SelectItem(index);
        else if (auto* tab = static_cast<TabLayoutUI*>(t.control->GetInterface("TabLayout")))
            done = tab->SelectItem(index);
        else
            return Err(a[1] + " has no items to select");
        return done ? Ok() : Err("index " + a[2] + " is out of range");
    }
    return Err("unknown command " + cmd);
}

AutomationServer::AutomationServer() = default;

AutomationServer::~AutomationServer() {
    Stop();
}

bool AutomationServer::Start(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = "automation socket " + path + ": " + text;
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    if (thread_.joinable()) return fail("already serving");
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) return fail("path empty or too long");
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return fail("a file that is not a socket is in the way");
        unlink(path.c_str());
    }
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail(std::strerror(errno));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    mode_t old = umask(0177);  // the socket file is created with mode 0600
    int rc = bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    umask(old);
    if (rc != 0) return fail(std::strerror(errno));
    chmod(path.c_str(), 0600);
    if (listen(listenFd_, 4) != 0) return fail(std::strerror(errno));
    if (pipe2(wakePipe_, O_CLOEXEC) != 0) return fail(std::strerror(errno));
    path_ = path;
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void AutomationServer::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        char c = 'q';
        [[maybe_unused]] ssize_t n = write(wakePipe_[1], &c, 1);
        thread_.join();
    }
    for (int& fd : wakePipe_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        unlink(path_.c_str());
    }
}

void AutomationServer::Serve() {
    while (!stop_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Only the user that runs the program may drive it.
        ucred cred{};
        socklen_t len = sizeof(cred);
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
            close(fd);
            continue;
        }
        ServeClient(fd);
        close(fd);
    }
}

void AutomationServer::ServeClient(int fd) {
    std::string buffer;
    char chunk[4096];
    while (!stop_) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            std::string reply;
            std::vector<std::string> parts = Split(line, 2);
            if (!parts.empty() && parts[0] == "wait") {
                // Waiting happens here, so the UI thread keeps running meanwhile.
                int ms = parts.size() > 1 ? std::atoi(parts[1].c_str()) : -1;
                if (ms < 0 || ms > kMaxWaitMs) {
                    reply = Err("wait takes 0 to 60000 ms");
                } else {
                    pollfd wake{wakePipe_[0], POLLIN, 0};
                    poll(&wake, 1, ms);
                    reply = Ok();
                }
            } else {
                auto promise = std::make_shared<std::promise<std::string>>();
                std::future<std::string> future = promise->get_future();
                PostTask([promise, line] { promise->set_value(RunCommand(line)); });
                if (future.wait_for(kCommandTimeout) == std::future_status::ready)
                    reply = future.get();
                else
                    reply = Err("the UI thread did not answer in time");
            }
            reply.push_back('\n');
            const char* p = reply.data();
            size_t left = reply.size();
            while (left > 0) {
                ssize_t w = write(fd, p, left);
                if (w <= 0) return;
                p += w;
                left -= static_cast<size_t>(w);
            }
        }
        if (buffer.size() > kMaxLine) {
            std::string reply = Err("command line too long") + "\n";
            [[maybe_unused]] ssize_t w = write(fd, reply.data(), reply.size());
            return;
        }
    }
}

std::string TakeAutomationArg(int& argc, char** argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        int take = 0;
        if (arg == "--automation" && i + 1 < argc) {
            path = argv[i + 1];
            take = 2;
        } else if (arg.rfind("--automation=", 0) == 0) {
            path = arg.substr(13);
            take = 1;
        }
        if (take) {
            for (int k = i; k + take < argc; ++k) argv[k] = argv[k + take];
            argc -= take;
            argv[argc] = nullptr;
            --i;
        }
    }
    return path;
}

}  // namespace zmt::ui::automation
