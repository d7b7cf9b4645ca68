/*
 * Serves the automation socket. Start binds a UNIX stream socket and runs Serve on a thread of its
 * own. Serve accepts clients of the same user and gives each one a thread running ServeClient.
 * ServeClient splits the input into lines, answers wait itself and hands every other valid line to
 * RunOnUiThread, which posts RunCommand to the message loop and waits on a future for its JSON
 * reply. RunCommand answers at once from the windows and controls, or posts input as a task of its
 * own. Every thread watches stop_ and the read end of wakePipe_; Stop sets the one and writes the
 * other before joining the threads.
 */
#include "ui/automation/AutomationServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <vector>

#include "ui/ComboUI.h"
#include "ui/ContainerUI.h"
#include "ui/Controls.h"
#include "ui/Layouts.h"
#include "ui/ListUI.h"
#include "ui/PaintManager.h"
#include "ui/automation/Answers.h"
#include "ui/automation/CommandParser.h"
#include "ui/preview/TextCuts.h"
#include "ui/preview/TreeDump.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt::ui::automation {

namespace {

// Longest input a client may leave in its buffer without a newline. Complete lines are taken out
// first, so only an unfinished tail counts toward it.
constexpr size_t kMaxLine = 64 * 1024;
// How long RunOnUiThread waits for the message loop to run a command before it answers an error
// instead.
constexpr auto kCommandTimeout = std::chrono::seconds(30);
constexpr auto kSendTimeout = std::chrono::seconds(5);
// How often RunOnUiThread checks stop_ while it waits, so a stop is noticed within about this
// time.
constexpr auto kStopCheck = std::chrono::milliseconds(20);
// Connections past this count get one error line and are closed. A finished client leaves the
// count only once ReapClients has run.
constexpr size_t kMaxClients = 16;

// extra holds JSON members without braces: "text":"a" gives {"ok":true,"text":"a"}, and no extra
// gives {"ok":true}.
std::string Ok(const std::string& extra = {}) {
    return extra.empty() ? "{\"ok\":true}" : "{\"ok\":true," + extra + "}";
}
std::string Err(const std::string& text) {
    return ErrorReply(text);
}

// Left, top, right and bottom as a JSON array: a rect of 10,20,110,60 gives [10,20,110,60].
std::string RectJson(const Rect& r) {
    std::string out = "[";
    out.append(std::to_string(r.left)).append(",").append(std::to_string(r.top)).append(",");
    out.append(std::to_string(r.right)).append(",").append(std::to_string(r.bottom)).append("]");
    return out;
}

// Walks AllWindows from its end, so when two windows share a name the later entry wins; a window
// class name matches as well.
WindowBase* FindWindowNamed(const std::string& name) {
    std::vector<WindowBase*> all = detail::AllWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->GetName() == name || (*it)->GetWindowClassName() == name) return *it;
    return nullptr;
}

// Both pointers stay null when the lookup fails, and the reason is then in FindTarget's error
// string.
struct Target {
    WindowBase* window = nullptr;
    ControlUI* control = nullptr;
};

// "Window/Control" or "Control" (searched in the top window first, then newest first). The
// control part is a name, CLASS#N or text=TEXT.
Target FindTarget(const std::string& qualifiedName, std::string& error) {
    Target t;
    std::string controlName = qualifiedName;
    std::vector<WindowBase*> order;
    // A text= spec is never split at '/', so text=a/b stays whole. With a window part, only that
    // window is searched.
    size_t slash =
        qualifiedName.rfind("text=", 0) == 0 ? std::string::npos : qualifiedName.find('/');
    if (slash != std::string::npos) {
        WindowBase* w = FindWindowNamed(qualifiedName.substr(0, slash));
        if (!w) {
            error = "no window named " + qualifiedName.substr(0, slash);
            return t;
        }
        order.push_back(w);
        controlName = qualifiedName.substr(slash + 1);
    } else {
        // The top window comes first, then every window in reverse order of AllWindows, as in
        // FindWindowNamed.
        if (WindowBase* top = detail::TopWindow()) order.push_back(top);
        std::vector<WindowBase*> all = detail::AllWindows();
        order.insert(order.end(), all.rbegin(), all.rend());
    }
    for (WindowBase* w : order) {
        PaintManager* pm = w->GetPaintManager();
        // Windows without a paint manager or a root control are skipped; they do not end the
        // search.
        if (!pm || !pm->GetRoot()) continue;
        if (ControlUI* c = FindControlBySpec(pm->GetRoot(), controlName)) {
            t.window = w;
            t.control = c;
            return t;
        }
    }
    error = "no control named " + controlName;
    return t;
}

// Midpoint of the control's current rect, using integer division: 10,20,111,61 gives 60,40.
Point Centre(ControlUI* c) {
    const Rect& r = c->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

// Parse errors are answered before any window is touched. The window-level verbs come first and
// need no control; every verb after FindTarget needs one resolved NAME.
std::string RunCommand(const std::string& rawLine) {
    const ParsedCommand a = ParseCommand(rawLine);
    if (!a.error.empty()) return Err(a.error);
    const std::string& cmd = a.verb;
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
        WindowBase* w = !a.name.empty() ? FindWindowNamed(a.name) : detail::TopWindow();
        if (!w) return Err(!a.name.empty() ? "no window named " + a.name : "no window");
        PaintManager* pm = w->GetPaintManager();
        if (!pm || !pm->GetRoot()) return Err("the window has no controls");
        // Lays out first so the dumped positions match the screen. The newlines of the dump are
        // then dropped, because each reply must be a single line.
        pm->DoLayout();
        std::string tree = DumpTreeJson(pm->GetRoot(), 0);
        std::string flat;
        for (char c : tree)
            if (c != '\n') flat.push_back(c);
        return Ok("\"window\":\"" + JsonEscape(w->GetName()) + "\",\"tree\":" + flat);
    }
    if (cmd == "cuts") {
        // The single-line texts the window's shown controls cut, as laid out now.
        WindowBase* w = !a.name.empty() ? FindWindowNamed(a.name) : detail::TopWindow();
        if (!w) return Err(!a.name.empty() ? "no window named " + a.name : "no window");
        PaintManager* pm = w->GetPaintManager();
        if (!pm || !pm->GetRoot()) return Err("the window has no controls");
        pm->DoLayout();
        // The cuts come out in the map's key order, not in tree order; needs and has are the
        // needed and available widths.
        std::map<std::string, preview::CutText> cuts;
        preview::CollectShownCutTexts(*pm, cuts);
        std::string out = "\"cuts\":[";
        bool first = true;
        for (const auto& [key, cut] : cuts) {
            if (!first) out += ",";
            first = false;
            out += "{\"control\":\"" + JsonEscape(cut.control) + "\",\"text\":\"" +
                   JsonEscape(cut.text) + "\",\"needs\":" + std::to_string(cut.needed.cx) +
                   ",\"has\":" + std::to_string(cut.available.cx) + "}";
        }
        return Ok(out + "]");
    }
    if (cmd == "answer") {
        // The answer is only stored here; the next dialog that opens takes it, and a second answer
        // before then replaces the first.
        SetPendingAnswer(a.arg);
        return Ok();
    }
    if (cmd == "wait") {
        // ServeClient answers wait without the UI thread, so this branch serves direct callers of
        // RunCommand. It keeps the message loop running for waitMs.
        MessageLoop::Instance().RunUntil([] { return false; }, std::chrono::milliseconds(a.waitMs));
        return Ok();
    }
    if (cmd == "screenshot") {
        WindowBase* w = !a.name.empty() ? FindWindowNamed(a.name) : detail::TopWindow();
        if (!w) return Err("no window");
        // Invalidates everything and paints at once, so the saved image shows the current state
        // rather than the last paint.
        if (PaintManager* pm = w->GetPaintManager()) pm->InvalidateAll();
        w->PaintNow();
        if (!w->SaveScreenshot(a.arg)) return Err("cannot write " + a.arg);
        return Ok("\"file\":\"" + JsonEscape(a.arg) + "\"");
    }

    Target t = FindTarget(a.name, error);
    if (!t.control) return Err(error);
    // Input runs as a task of its own after the answer is sent, so an action that opens a
    // modal window (a nested loop) does not hold up the reply.
    if (cmd == "notify" || cmd == "click" || cmd == "rclick" || cmd == "dblclick" || cmd == "key") {
        // Clicks are refused on hidden controls; notify and key go to hidden controls too.
        if (cmd != "notify" && cmd != "key" && !t.control->IsVisible())
            return Err(a.name + " is not visible");
        // Only the window and the control part of the name are captured. The task looks the
        // control up again when it runs, since the control may be gone by then, and IsWindow drops
        // the task if the window has closed.
        WindowHandle window = t.window;
        std::string spec = a.name;
        if (a.name.rfind("text=", 0) != 0 && a.name.find('/') != std::string::npos)
            spec = a.name.substr(a.name.find('/') + 1);
        std::string arg = a.arg;
        PostTask([window, spec, cmd, arg] {
            if (!IsWindow(window) || !window->GetPaintManager()) return;
            PaintManager* pm = window->GetPaintManager();
            pm->DoLayout();
            ControlUI* c = FindControlBySpec(pm->GetRoot(), spec);
            if (!c) return;
            Point p = Centre(c);
            std::string err;
            // The input goes to the named control itself, whatever lies on top of it.
            if (cmd == "notify") {
                pm->SendNotify(c, arg);
            } else if (cmd == "click" || cmd == "rclick") {
                MouseButton button = cmd == "click" ? MouseButton::Left : MouseButton::Right;
                pm->MouseMove(p);
                pm->MouseDownOn(c, p, button);
                pm->MouseUp(p, button);
            } else if (cmd == "dblclick") {
                pm->MouseMove(p);
                pm->MouseDownOn(c, p);
                pm->MouseUp(p);
                pm->DoubleClickOn(c, p);
                pm->MouseUp(p);
            } else {
                // Focus moves to the control first so the keys reach it; ParseCommand has already
                // checked the key names.
                pm->SetFocus(c);
                SendKeys(pm, arg, err);
            }
        });
        return Ok();
    }
    // Runs on the UI thread, so the answer is the control's text as it is now, and settext takes
    // effect before the reply is sent.
    if (cmd == "text") return Ok("\"text\":\"" + JsonEscape(t.control->GetText()) + "\"");
    if (cmd == "settext") {
        t.control->SetText(a.arg);
        return Ok();
    }
    if (cmd == "select") {
        // The first interface the control has decides, in the order Combo, List, TabLayout. A
        // false from SelectItem is answered as out of range.
        int index = std::atoi(a.arg.c_str());
        bool done = false;
        if (auto* combo = static_cast<ComboUI*>(t.control->GetInterface("Combo")))
            done = combo->SelectItem(index);
        else if (auto* list = static_cast<ListUI*>(t.control->GetInterface("List")))
            done = list->SelectItem(index);
        else if (auto* tab = static_cast<TabLayoutUI*>(t.control->GetInterface("TabLayout")))
            done = tab->SelectItem(index);
        else
            return Err(a.name + " has no items to select");
        return done ? Ok() : Err("index " + a.arg + " is out of range");
    }
    return Err("unknown command " + cmd);
}

AutomationServer::AutomationServer() = default;

AutomationServer::~AutomationServer() {
    Stop();
}

// Every failure goes through fail, which reports the path and the reason and closes the listening
// socket made so far.
bool AutomationServer::Start(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = "automation socket " + path + ": " + text;
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    // A running server must be stopped before it can start again.
    if (thread_.joinable()) return fail("already serving");
    sockaddr_un addr{};
    // sun_path also needs room for the terminating zero, which addr{} supplies, so the path must
    // be shorter than the field.
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) return fail("path empty or too long");
    struct stat st {};
    // lstat does not follow links, so a symlink at the path counts as not a socket and is refused;
    // only an old socket file is removed.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return fail("a file that is not a socket is in the way");
        unlink(path.c_str());
    }
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail(std::strerror(errno));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    // 0177 masks the group and other bits and the owner's execute bit. The mask is restored right
    // after bind, so it applies only to the socket file.
    mode_t old = umask(0177);  // the socket file is created with mode 0600
    int rc = bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    umask(old);
    if (rc != 0) return fail(std::strerror(errno));
    chmod(path.c_str(), 0600);
    // Backlog of 4 connections that are not yet accepted.
    if (listen(listenFd_, 4) != 0) return fail(std::strerror(errno));
    // stop_ is cleared before the thread starts, so an earlier Stop does not end the new server at
    // once.
    if (pipe2(wakePipe_, O_CLOEXEC) != 0) return fail(std::strerror(errno));
    path_ = path;
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// A second call finds nothing to do, since each descriptor is set to -1 and the client list is
// emptied.
void AutomationServer::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        // The pipe stays readable from now on: every poll of every serving thread wakes.
        char c = 'q';
        [[maybe_unused]] ssize_t n = write(wakePipe_[1], &c, 1);
        thread_.join();
    }
    for (auto& client : clients_) {
        // shutdown wakes a client thread blocked on this socket, and client threads also see the
        // pipe and stop_, so the join does not wait on a silent client.
        shutdown(client->fd, SHUT_RDWR);
        if (client->thread.joinable()) client->thread.join();
        close(client->fd);
    }
    clients_.clear();
    for (int& fd : wakePipe_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        // The socket file is removed together with the listening socket, using the path kept by
        // Start.
        unlink(path_.c_str());
    }
}

// Runs on the serving thread. done is set only after ServeClient returns, so the join here is
// short. The fd is closed here, not by the client thread, so its number cannot be reused while
// that thread still uses it.
void AutomationServer::ReapClients() {
    for (auto it = clients_.begin(); it != clients_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            close((*it)->fd);
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

void AutomationServer::Serve() {
    while (!stop_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // Wakes now and then to reap the clients that have left.
        if (poll(fds, 2, 1000) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Reaping runs after every wake, the one-second timeout included, before the stop check.
        ReapClients();
        // Any event on the wake pipe means Stop was called; the pipe stays readable, so the signal
        // cannot be missed.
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
        if (clients_.size() >= kMaxClients) {
            // The refusal is sent without blocking; a client whose buffer is full gets no message
            // before the close.
            std::string reply = Err("too many automation clients") + "\n";
            [[maybe_unused]] ssize_t w =
                send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            close(fd);
            continue;
        }
        // Every client is served on a thread of its own, so a silent or slow client never
        // holds up another one.
        auto client = std::make_unique<Client>();
        client->fd = fd;
        // The list holds unique_ptrs, so raw stays valid until ReapClients or Stop erases the
        // entry, and both do so only after joining the thread.
        Client* raw = client.get();
        client->thread = std::thread([this, raw] {
            ServeClient(raw->fd);
            // done is set last, after ServeClient has finished with fd, so ReapClients may then
            // join the thread and close fd.
            raw->done = true;
        });
        clients_.push_back(std::move(client));
    }
}

bool AutomationServer::SendAll(int fd, const std::string& data) {
    // A client that does not read for kSendTimeout is given up; a client that left is never
    // a signal (MSG_NOSIGNAL), and the stop signal ends the wait at once.
    const auto deadline = std::chrono::steady_clock::now() + kSendTimeout;
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0 && !stop_) {
        ssize_t w = send(fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            p += w;
            left -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // A zero return, or any error other than EINTR and EAGAIN, gives up on the client.
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // One is added after rounding down: 0.4 ms before the deadline gives a 1 ms poll rather
        // than a busy 0 ms one.
        int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, ms) < 0 && errno != EINTR) return false;
        if (fds[1].revents) return false;
    }
    return left == 0;
}

// The promise is shared with the task, so a value set after this wait has given up still lands in
// a live promise.
std::string AutomationServer::RunOnUiThread(const std::string& line) {
    auto promise = std::make_shared<std::promise<std::string>>();
    std::future<std::string> future = promise->get_future();
    PostTask([promise, line] { promise->set_value(RunCommand(line)); });
    // The wait watches the stop signal: a program that is ending never waits for a reply.
    const auto deadline = std::chrono::steady_clock::now() + kCommandTimeout;
    while (!stop_) {
        if (future.wait_for(kStopCheck) == std::future_status::ready) return future.get();
        if (std::chrono::steady_clock::now() >= deadline)
            return Err("the UI thread did not answer in time");
    }
    return Err("the program is ending");
}

// Reads in 4 KiB chunks and answers each complete line in order before reading again. Any read
// error, end of input or failed send ends the client.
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
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos && !stop_) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            std::string reply;
            ParsedCommand parsed = ParseCommand(line);
            // Parsing here decides where the line runs; RunCommand parses it again on the UI
            // thread.
            if (parsed.verb == "wait" && parsed.error.empty()) {
                // Waiting happens here, so the UI thread keeps running meanwhile.
                pollfd wake{wakePipe_[0], POLLIN, 0};
                // Polls only the wake pipe, so this is a sleep of waitMs that Stop cuts short, and
                // the UI thread is not involved.
                poll(&wake, 1, parsed.waitMs);
                reply = Ok();
            } else if (!parsed.error.empty()) {
                reply = Err(parsed.error);
            } else {
                reply = RunOnUiThread(line);
            }
            reply.push_back('\n');
            if (!SendAll(fd, reply)) return;
        }
        // Checked after all complete lines are taken out, so only an unterminated tail over 64 KiB
        // ends the client.
        if (buffer.size() > kMaxLine) {
            SendAll(fd, Err("command line too long") + "\n");
            return;
        }
    }
}

// Removes every --automation SOCKET and --automation=SOCKET from argv and answers the last path
// given. With prog --automation /tmp/s -v, argv becomes prog -v, argc drops from 4 to 2 and
// argv[2] becomes nullptr; i steps back so the shifted argument is examined too.
std::string TakeAutomationArg(int& argc, char** argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        int take = 0;
        if (arg == "--automation" && i + 1 < argc) {
            path = argv[i + 1];
            take = 2;
        } else if (arg.rfind("--automation=", 0) == 0) {
            // 13 is the length of --automation=.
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
