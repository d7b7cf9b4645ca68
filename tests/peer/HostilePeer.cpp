#include "tests/peer/HostilePeer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <vector>

namespace zmt::test {

namespace {

using Clock = std::chrono::steady_clock;

// The Modbus CRC, written here on its own so the peer does not lean on the code under test.
uint16_t Crc(const uint8_t* bytes, size_t length) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

void AppendCrc(std::vector<uint8_t>& frame) {
    const uint16_t crc = Crc(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

void WriteAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // the line is gone or full: what a drive cannot send is lost
        }
    }
}

// The answer a drive whose registers hold their own address gives `request` (8 bytes with
// a correct CRC); empty for a function it does not know.
std::vector<uint8_t> AnswerTo(const uint8_t* request) {
    const uint16_t reg = static_cast<uint16_t>(request[2] << 8 | request[3]);
    const uint16_t arg = static_cast<uint16_t>(request[4] << 8 | request[5]);
    std::vector<uint8_t> out{request[0], request[1]};
    if (request[1] == 3) {
        if (arg < 1 || arg > 125) {
            out = {request[0], 0x83, 3};
        } else {
            out.push_back(static_cast<uint8_t>(2 * arg));
            for (uint16_t i = 0; i < arg; ++i) {
                const uint16_t v = HostilePeer::ValueOf(static_cast<uint16_t>(reg + i));
                out.push_back(static_cast<uint8_t>(v >> 8));
                out.push_back(static_cast<uint8_t>(v & 0xFF));
            }
        }
    } else if (request[1] == 6) {
        out.insert(out.end(), request + 2, request + 6);  // the echo
    } else {
        return {};
    }
    AppendCrc(out);
    return out;
}

}  // namespace

HostilePeer::HostilePeer(PeerBehaviour behaviour) : behaviour_(std::move(behaviour)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* name = ::ptsname(master_);
    if (!name) return;
    const std::string path = name;
    slave_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    for (int fd : {master_, slave_}) {
        termios tio{};
        if (fd < 0 || ::tcgetattr(fd, &tio) != 0) continue;
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) return;
    path_ = path;
    thread_ = std::thread([this] { Run(); });
}

HostilePeer::~HostilePeer() {
    if (thread_.joinable()) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &c, 1);
        thread_.join();
    }
    for (int fd : {master_, slave_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0) ::close(fd);
}

void HostilePeer::Run() {
    std::multimap<Clock::time_point, std::vector<uint8_t>> due;  // answers by when they go out
    std::vector<uint8_t> heard;                                  // bytes not yet a request
    std::vector<uint8_t> lastRequest, lastAnswer;                // StaleBeforeResend
    std::mt19937 random(12345);
    const auto ms = [](int v) { return std::chrono::milliseconds(v); };
    for (;;) {
        // 1. Sleep until a request, the next answer, or (flooding) the next burst.
        int timeoutMs = -1;
        const auto now = Clock::now();
        if (!due.empty())
            timeoutMs = static_cast<int>(std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(due.begin()->first - now).count()));
        if (behaviour_.kind == PeerKind::Flood) timeoutMs = 1;
        pollfd fds[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        // 2. Requests: 8-byte frames with a correct CRC for one of our stations; anything
        //    else is skipped a byte at a time.
        uint8_t buf[256];
        for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;)
            heard.insert(heard.end(), buf, buf + n);
        const auto heardAt = Clock::now();
        size_t at = 0;
        while (heard.size() - at >= 8) {
            const uint8_t* r = heard.data() + at;
            if (!behaviour_.stations.count(r[0]) || Crc(r, 6) != (r[6] | r[7] << 8)) {
                ++at;
                continue;
            }
            ++requests_;
            std::vector<uint8_t> answer = AnswerTo(r);
            at += 8;
            if (answer.empty()) continue;
            switch (behaviour_.kind) {
                case PeerKind::Normal:
                    due.emplace(heardAt + ms(behaviour_.answerDelayMs), answer);
                    break;
                case PeerKind::Twice:
                    due.emplace(heardAt + ms(behaviour_.answerDelayMs), answer);
                    due.emplace(heardAt + ms(behaviour_.answerDelayMs + behaviour_.secondAfterMs),
                                answer);
                    break;
                case PeerKind::Late:
                    due.emplace(heardAt + ms(behaviour_.lateMs), answer);
                    break;
                case PeerKind::StaleBeforeResend: {
                    const std::vector<uint8_t> request(r, r + 8);
                    if (request != lastRequest) {
                        lastRequest = request;
                        break;  // the first transmission goes unanswered
                    }
                    std::vector<uint8_t> burst = lastAnswer;
                    burst.insert(burst.end(), answer.begin(), answer.end());
                    due.emplace(heardAt + ms(behaviour_.answerDelayMs), burst);
                    lastAnswer = answer;
                    break;
                }
                case PeerKind::Silent:
                case PeerKind::Flood:
                    break;
            }
        }
        heard.erase(heard.begin(), heard.begin() + static_cast<long>(at));
        // 3. What is due goes out, in order (copies due together go out as one burst).
        std::vector<uint8_t> out;
        while (!due.empty() && due.begin()->first <= Clock::now()) {
            out.insert(out.end(), due.begin()->second.begin(), due.begin()->second.end());
            due.erase(due.begin());
        }
        if (behaviour_.kind == PeerKind::Flood)
            for (int i = 0; i < 16; ++i) out.push_back(static_cast<uint8_t>(random()));
        if (!out.empty()) WriteAll(master_, out.data(), out.size());
    }
}

}  // namespace zmt::test
