/*
 * Recognises target texts that name a simulated transport and connects a UNIX socket to one.
 * IsSimulatedTarget only classifies the text. ConnectSimulatedSocket checks the path, creates the
 * socket, optionally binds it to an address the kernel picks, and connects. Each failure comes
 * back through the error text and the errno out-parameter.
 */
#include "drivers/SimulatedSocket.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace zmt {

bool IsSimulatedTarget(const std::string& target, std::string* path) {
    std::string p;
    // rfind at position 0 is a prefix test: "sim:/tmp/a" gives "/tmp/a", "/tmp/a" is taken whole,
    // and "can0" is no simulated target.
    if (target.rfind("sim:", 0) == 0)
        p = target.substr(4);
    else if (target.find('/') != std::string::npos)
        p = target;
    else
        return false;
    if (path) *path = p;
    return true;
}

int ConnectSimulatedSocket(const SimulatedTransport& transport, const std::string& path,
                           std::string& error, int* errorNumber) {
    const std::string what = transport.what;
    if (errorNumber) *errorNumber = 0;
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL copied below, so a path of sizeof sun_path bytes
    // or more is refused.
    if (path.empty() || path.size() >= sizeof peer.sun_path) {
        error = what + ": the socket path '" + path + "' is empty or too long";
        return -1;
    }
    std::memcpy(peer.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, transport.socketType | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (errorNumber) *errorNumber = errno;
        error = what + ": " + std::strerror(errno);
        return -1;
    }
    sockaddr_un self{};
    self.sun_family = AF_UNIX;
    // A bind whose address length covers only the family makes Linux autobind an abstract address.
    // connect is attempted only when that bind succeeded or was not asked for.
    if ((transport.bindOwnAddress &&
         ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(sa_family_t)) != 0) ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        const int e = errno;
        ::close(fd);
        if (errorNumber) *errorNumber = e;
        error = what + ": cannot reach " + path + ": " + std::strerror(e) + " (is zmt-drive-sim " +
                transport.simOption + " " + path + " running?)";
        return -1;
    }
    return fd;
}

}  // namespace zmt
