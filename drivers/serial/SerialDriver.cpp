#include "drivers/serial/SerialDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "drivers/serial/SerialPortMap.h"

namespace zmt {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxPendingBytes = 256;  // more than any reply; the rest is dropped
constexpr int kWriteWaitMs = 1000;        // longest a transmit waits for room in the output
constexpr int kExceptionReplyBytes = 5;

// One open port. The mutex serialises the link thread's transmit and receive with a
// close from the UI thread.
struct OpenPort {
    std::mutex mutex;  // protects everything below
    int fd = -1;
    std::string path;
    int32_t baudRate = 9600;
    int bitsPerChar = 10;
    bool pseudoTerminal = false;   // no line: bytes pass at once
    std::vector<uint8_t> pending;  // bytes of the reply being received
    Clock::time_point lastByteAt;
    int32_t byteTimeoutMs = kDefaultByteTimeoutMs;  // the silence that ends a reply
    int32_t expectedReply = 0;                      // length of the next reply; 0 unknown
    bool lost = false;  // the device went away: nothing will arrive or leave any more
};

std::mutex gPortsMutex;  // protects gPorts (the slots, not the ports' contents)
std::shared_ptr<OpenPort> gPorts[kSerialPortMax + 1];

// The byte timeout a port gets when it is opened (QRW_SetByteTimeout).
std::atomic<int32_t> gDefaultByteTimeoutMs{kDefaultByteTimeoutMs};

thread_local std::string tLastError;

std::shared_ptr<OpenPort> FindPort(int32_t port) {
    if (port < kSerialPortMin || port > kSerialPortMax) return nullptr;
    std::lock_guard<std::mutex> lock(gPortsMutex);
    return gPorts[port];
}

speed_t BaudConstant(int32_t baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 1800:
            return B1800;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
    }
}

// The silence that ends a reply: the byte timeout, but never shorter than two characters
// of the line, so that a slow line does not cut its own replies apart.
Clock::duration GapOf(const OpenPort& p) {
    auto setting = std::chrono::milliseconds(std::max<int32_t>(1, p.byteTimeoutMs));
    auto twoChars = std::chrono::microseconds(2LL * p.bitsPerChar * 1000000 / p.baudRate + 1);
    return std::max<Clock::duration>(setting, twoChars);
}

// Errors that say the device behind a descriptor has gone for good (a hung-up tty, a
// pseudo-terminal whose other end closed, an unplugged adapter).
bool DeviceGoneError(int err) {
    return err == EIO || err == ENXIO || err == ENODEV;
}

// Reads what is waiting (never blocks). Caller holds p.mutex.
void Pump(OpenPort& p) {
    if (p.fd < 0 || p.lost) return;
    uint8_t buf[256];
    for (;;) {
        ssize_t n = ::read(p.fd, buf, sizeof buf);
        if (n < 0 && DeviceGoneError(errno)) p.lost = true;
        if (n <= 0) break;
        size_t room = kMaxPendingBytes - std::min(kMaxPendingBytes, p.pending.size());
        p.pending.insert(p.pending.end(), buf, buf + std::min<size_t>(room, n));
        p.lastByteAt = Clock::now();
    }
}

// Length of the complete reply at the front of the pending bytes, or 0. Caller holds
// p.mutex.
size_t CompleteLength(const OpenPort& p, Clock::time_point now) {
    if (p.pending.empty()) return 0;
    size_t expected = static_cast<size_t>(std::max<int32_t>(0, p.expectedReply));
    if (expected > 0 && p.pending.size() >= expected) return expected;
    if (p.pending.size() >= kExceptionReplyBytes && (p.pending[1] & 0x80))
        return kExceptionReplyBytes;
    if (now - p.lastByteAt >= GapOf(p)) return p.pending.size();
    return 0;
}

int Fail(int code, std::string text) {
    tLastError = std::move(text);
    return code;
}

}  // namespace

bool IsSupportedBaudRate(int32_t baudRate) {
    return BaudConstant(baudRate) != B0;
}

bool IsSupportedParity(char parity) {
    return parity == 'N' || parity == 'O' || parity == 'E' || parity == 'M' || parity == 'S';
}

int QRW_OpenDevice(int32_t port, int32_t baudRate, char parity, int32_t dataBits,
                   int32_t stopBits) {
    return QRW_OpenDevicePath(port, {}, baudRate, parity, dataBits, stopBits);
}

int QRW_OpenDevicePath(int32_t port, const std::string& devicePath, int32_t baudRate, char parity,
                       int32_t dataBits, int32_t stopBits) {
    tLastError.clear();
    const std::string com = "COM" + std::to_string(port);
    if (port < kSerialPortMin || port > kSerialPortMax)
        return Fail(kSerialBadPortNumber, com + ": port numbers go from 1 to 10");
    if (!IsSupportedBaudRate(baudRate))
        return Fail(kSerialBadSettings,
                    com + ": unsupported baud rate " + std::to_string(baudRate));
    if (!IsSupportedParity(parity))
        return Fail(kSerialBadSettings, com + ": unsupported parity '" + std::string(1, parity) +
                                            "' (use N, O, E, M or S)");
    if (dataBits < 6 || dataBits > 8)
        return Fail(kSerialBadSettings, com + ": data bits must be 6, 7 or 8");
    if (stopBits != 1 && stopBits != 2)
        return Fail(kSerialBadSettings, com + ": stop bits must be 1 or 2");
    if (FindPort(port)) return Fail(kSerialBusy, com + " is already open");

    const std::string path = devicePath.empty() ? SerialPortPath(port) : devicePath;
    if (path.empty())
        return Fail(kSerialBadPortNumber,
                    com + ": no serial port has that number (see 'zmt-cli ports'; pin one in " +
                        UserPortsConfigFile() + " or with " + kSerialPortsEnv + ")");
    const std::string where = com + " (" + path + ")";

    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT || err == ENODEV || err == ENXIO)
            return Fail(kSerialMissing,
                        where + ": the device does not exist (is the adapter plugged in?)");
        if (err == EACCES || err == EPERM)
            return Fail(kSerialNoPermission,
                        where +
                            ": permission denied; the user must be in the 'dialout' group "
                            "(sudo usermod -aG dialout $USER, then log in again)");
        if (err == EBUSY)
            return Fail(kSerialBusy, where + ": the port is busy (another program has it open)");
        return Fail(kSerialOtherError, where + ": " + std::strerror(err));
    }
    if (!::isatty(fd)) {
        ::close(fd);
        return Fail(kSerialNotATty, where + ": not a serial device");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Fail(kSerialBusy, where + ": the port is busy (another program has it open)");
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        int err = errno;
        ::close(fd);
        return Fail(kSerialOtherError, where + ": " + std::strerror(err));
    }
    ::cfmakeraw(&tio);
    speed_t speed = BaudConstant(baudRate);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag |= dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
    switch (parity) {
        case 'O':
            tio.c_cflag |= PARENB | PARODD;
            break;
        case 'E':
            tio.c_cflag |= PARENB;
            break;
        case 'M':
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;  // parity bit always 1
        case 'S':
            tio.c_cflag |= PARENB | CMSPAR;
            break;  // parity bit always 0
        default:
            break;
    }
    if (stopBits == 2) tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        int err = errno;
        ::close(fd);
        return Fail(kSerialBadSettings,
                    where + ": the line settings were refused: " + std::strerror(err));
    }
    ::ioctl(fd, TIOCEXCL);  // no second open while we have it (the owner of root excepted)
    ::tcflush(fd, TCIOFLUSH);

    auto p = std::make_shared<OpenPort>();
    p->fd = fd;
    p->path = path;
    p->baudRate = baudRate;
    p->bitsPerChar = 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits;
    // Unix98 pseudo-terminal slaves have the majors 136 to 143.
    struct stat st {};
    p->pseudoTerminal = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
                        major(st.st_rdev) <= 143;
    p->byteTimeoutMs = gDefaultByteTimeoutMs.load();
    {
        std::lock_guard<std::mutex> lock(gPortsMutex);
        if (gPorts[port]) {  // opened by another thread meanwhile
            ::close(fd);
            return Fail(kSerialBusy, com + " is already open");
        }
        gPorts[port] = p;
    }
    return kSerialOpened;
}

int QRW_CloseDevice(int32_t port) {
    if (port < kSerialPortMin || port > kSerialPortMax) return 0;
    std::shared_ptr<OpenPort> p;
    {
        std::lock_guard<std::mutex> lock(gPortsMutex);
        p.swap(gPorts[port]);
    }
    if (!p) return 0;
    // Waits for a transmit or receive in progress; later ones find the port gone.
    std::lock_guard<std::mutex> lock(p->mutex);
    if (p->fd >= 0) {
        ::ioctl(p->fd, TIOCNXCL);
        ::close(p->fd);
        p->fd = -1;
    }
    p->pending.clear();
    return 1;
}

namespace {
// Applies `apply` to every open port.
template <class F>
void ForEachOpenPort(F apply) {
    for (int32_t port = kSerialPortMin; port <= kSerialPortMax; ++port) {
        if (auto p = FindPort(port)) {
            std::lock_guard<std::mutex> lock(p->mutex);
            apply(*p);
        }
    }
}
}  // namespace

int QRW_SetByteTimeout(int32_t ms) {
    const int32_t v = ms < 1 ? 1 : ms;
    gDefaultByteTimeoutMs = v;
    ForEachOpenPort([v](OpenPort& p) { p.byteTimeoutMs = v; });
    return 1;
}

int QRW_SetPortByteTimeout(int32_t port, int32_t ms) {
    auto p = FindPort(port);
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(p->mutex);
    p->byteTimeoutMs = ms < 1 ? 1 : ms;
    return 1;
}

int QRW_EvaluateReplyCount(int32_t bytes) {
    const int32_t v = bytes < 0 ? 0 : bytes;
    ForEachOpenPort([v](OpenPort& p) { p.expectedReply = v; });
    return 1;
}

int QRW_EvaluatePortReplyCount(int32_t port, int32_t bytes) {
    auto p = FindPort(port);
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(p->mutex);
    p->expectedReply = bytes < 0 ? 0 : bytes;
    return 1;
}

int QRW_Transmit(int32_t port, const QRW_Buffer* buffers, int32_t count) {
    auto p = FindPort(port);
    if (!p || !buffers || count < 0) return 0;
    std::lock_guard<std::mutex> lock(p->mutex);
    if (p->fd < 0 || p->lost) return 0;
    // Start the exchange clean: whatever is waiting belongs to an earlier one.
    ::tcflush(p->fd, TCIFLUSH);
    Pump(*p);
    p->pending.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteWaitMs);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* data = buffers[i].data;
        size_t left = buffers[i].length;
        if (!data && left) return 0;
        while (left > 0) {
            ssize_t n = ::write(p->fd, data, left);
            if (n > 0) {
                data += n;
                left -= static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && DeviceGoneError(errno)) p->lost = true;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return 0;
            auto now = Clock::now();
            if (now >= deadline) return 0;
            pollfd pfd{p->fd, POLLOUT, 0};
            int ms =
                static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) +
                1;
            ::poll(&pfd, 1, ms);
        }
    }
    return 1;
}

int QRW_Receive(int32_t port, QRW_Buffer* buffer, int32_t* count) {
    if (count) *count = 0;
    auto p = FindPort(port);
    if (!p || !buffer || !buffer->data || !count) return 0;
    std::lock_guard<std::mutex> lock(p->mutex);
    if (p->fd < 0) return 0;
    Pump(*p);
    size_t n = CompleteLength(*p, Clock::now());
    if (n == 0) return 0;
    size_t copy = std::min<size_t>(n, buffer->length);
    std::memcpy(buffer->data, p->pending.data(), copy);
    p->pending.erase(p->pending.begin(), p->pending.begin() + static_cast<std::ptrdiff_t>(n));
    buffer->length = static_cast<uint32_t>(copy);
    *count = 1;
    return 1;
}

int QRW_WaitReceive(int32_t port, int32_t maxWaitMs) {
    return QRW_WaitReceiveUs(port, int64_t{maxWaitMs} * 1000);
}

int QRW_WaitReceiveUs(int32_t port, int64_t maxWaitUs) {
    auto p = FindPort(port);
    if (!p) return -1;
    const auto deadline = Clock::now() + std::chrono::microseconds(std::max<int64_t>(0, maxWaitUs));
    std::lock_guard<std::mutex> lock(p->mutex);
    for (;;) {
        if (p->fd < 0 || p->lost) return -1;
        Pump(*p);
        auto now = Clock::now();
        if (CompleteLength(*p, now) > 0) return 1;
        if (p->lost) return -1;
        if (now >= deadline) return 0;
        // Wake for the next byte, the end of the silence that completes a reply, or the
        // caller's deadline, whichever comes first.
        auto until = deadline;
        if (!p->pending.empty()) until = std::min(until, p->lastByteAt + GapOf(*p));
        auto waitUs = std::chrono::duration_cast<std::chrono::microseconds>(until - now).count();
        pollfd pfd{p->fd, POLLIN, 0};
        timespec ts{static_cast<time_t>(waitUs / 1000000),
                    static_cast<long>(waitUs % 1000000) * 1000};
        if (waitUs < 0) ts = {0, 0};
        const int r = ::ppoll(&pfd, 1, &ts, nullptr);
        // The other end is gone (a hang-up, an error on the device): nothing will arrive
        // any more, and every poll would return at once.
        if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            Pump(*p);  // what arrived before the hang-up is still taken
            p->lost = true;
            return CompleteLength(*p, Clock::now()) > 0 ? 1 : -1;
        }
    }
}

int QRW_PortLost(int32_t port) {
    auto p = FindPort(port);
    if (!p) return -1;
    std::lock_guard<std::mutex> lock(p->mutex);
    if (p->fd < 0) return -1;
    return p->lost ? 1 : 0;
}

int QRW_PendingBytes(int32_t port) {
    auto p = FindPort(port);
    if (!p) return -1;
    std::lock_guard<std::mutex> lock(p->mutex);
    if (p->fd < 0) return -1;
    Pump(*p);
    return static_cast<int>(p->pending.size());
}

int QRW_PortLineTiming(int32_t port, int64_t* charNs, int64_t* silenceNs) {
    if (charNs) *charNs = 0;
    if (silenceNs) *silenceNs = 0;
    auto p = FindPort(port);
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(p->mutex);
    if (p->fd < 0 || p->pseudoTerminal) return 0;
    const int64_t c = 1000000000LL * p->bitsPerChar / p->baudRate;
    if (charNs) *charNs = c;
    if (silenceNs) *silenceNs = p->baudRate <= 19200 ? c * 7 / 2 : 1750000;
    return 1;
}

std::string QRW_LastErrorText() {
    return tLastError;
}

std::string QRW_DevicePath(int32_t port) {
    auto p = FindPort(port);
    if (!p) return {};
    std::lock_guard<std::mutex> lock(p->mutex);
    return p->path;
}

}  // namespace zmt
