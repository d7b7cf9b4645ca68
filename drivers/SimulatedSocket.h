#pragma once
// The simulated transports of zmt-drive-sim (--can SOCKET, --usb SOCKET): a target text
// names one by "sim:PATH" or by any path with a '/', and the adapter or device connects a
// UNIX socket to it.

#include <string>

namespace zmt {

// Whether `target` names a simulated transport; `path` (may be null) is its socket.
bool IsSimulatedTarget(const std::string& target, std::string* path = nullptr);

// What a simulated transport is, for its socket and its messages.
struct SimulatedTransport {
    const char* what;       // "simulated CAN adapter"
    const char* simOption;  // "--can": the simulator's option that serves it
    int socketType;         // SOCK_DGRAM, SOCK_SEQPACKET
    // A datagram socket needs an address of its own so the simulator can answer: one of
    // the kernel's choosing, in the abstract namespace.
    bool bindOwnAddress;
};

// Connects a non-blocking, close-on-exec socket of the transport's type to `path`. The
// descriptor, or -1 with the reason in `error` (naming the simulator to start when nobody
// listens) and the errno in `errorNumber` (0 when the path itself is unusable).
int ConnectSimulatedSocket(const SimulatedTransport& transport, const std::string& path,
                           std::string& error, int* errorNumber = nullptr);

}  // namespace zmt
