/*
 * Spawns the zmt-cli binary from test::BinDir() with stdout and stderr on two pipes. It drains
 * both pipes through poll until each reaches end of file, then reaps the child. The exit status is
 * kept only when the child exits normally.
 */
#pragma once
// Runs zmt-cli with arguments and collects its exit status, stdout and stderr.

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/comm/SimProcess.h"

namespace zmt {

// status stays -1 when a pipe or the spawn fails, or when the child ends by a signal instead of
// exiting.
struct CliResult {
    int status = -1;
    std::string out, err;
};

inline CliResult RunCli(const std::vector<std::string>& args) {
    const std::string exe = test::BinDir() + "/zmt-cli";
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings held by all, so all must stay alive until posix_spawn has run.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    CliResult r;
    if (::pipe(out) || ::pipe(err)) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child closes its copies of the read ends; only the dup2'd descriptors 1 and 2 are meant
    // to feed the pipes.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends were closed just above, so read returns 0 once the child's ends
    // close; otherwise end of file would never come.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    // open counts the streams still being read; it starts at 0 when the spawn failed, so nothing
    // is polled.
    int open = spawned == 0 ? 2 : 0;
    // If neither pipe has data for 20 s, or poll fails, the loop ends and any later output is
    // dropped.
    while (open > 0 && ::poll(fds, 2, 20000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                // A read of 0 (end of file) or -1 retires that stream; poll ignores a negative fd
                // from then on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    // waitpid blocks until the child exits, even after a poll timeout. For example, exit(1) gives
    // status 1, while a signal leaves -1.
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    return r;
}

}  // namespace zmt
