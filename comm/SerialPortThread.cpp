/*
 * Builds the RS-485 link thread. The private constructor allocates the port-number cell before the
 * base LinkThread is built, and the backend gets a pointer to that cell when no transport is
 * supplied. SetPort later writes the same cell.
 */
#include "comm/SerialPortThread.h"

#include "drivers/serial/SerialDriver.h"

namespace zmt {

namespace {
std::unique_ptr<LinkBackend> MakeBackend(std::unique_ptr<SerialTransport> transport,
                                         const int32_t* port) {
    // Without a transport, the driver transport gets the port cell's address rather than a number,
    // so a SetPort made before Start reaches it.
    if (!transport) transport = std::make_unique<QrwTransport>(port);
    return std::make_unique<RtuBackend>(std::move(transport));
}
}  // namespace

SerialPortThread::SerialPortThread(FrameQueue* replyQueue,
                                   std::unique_ptr<SerialTransport> transport,
                                   NoticePoster* notices)
    : SerialPortThread(replyQueue, std::move(transport), notices, std::make_unique<int32_t>(0)) {}

SerialPortThread::SerialPortThread(FrameQueue* replyQueue,
                                   std::unique_ptr<SerialTransport> transport,
                                   NoticePoster* notices, std::unique_ptr<int32_t> port)
    : LinkThread(replyQueue, MakeBackend(std::move(transport), port.get()), notices),
      port_(std::move(port)) {}

SerialPortThread::~SerialPortThread() {
    Shutdown();
}

void SerialPortThread::SetPort(int32_t port) {
    // The cell starts at 0, and any value outside 1..10 leaves it as it is.
    if (port >= kSerialPortMin && port <= kSerialPortMax) *port_ = port;
}

}  // namespace zmt
