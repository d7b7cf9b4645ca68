// The serial driver on pseudo-terminals: opening and its failures, when a reply counts as
// complete, input discarded before a transmission, and a close that overlaps a receive.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "drivers/serial/SerialDriver.h"

namespace zmt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A pseudo-terminal whose far end (the master) plays the drive.
class Pty {
  public:
    // If any step of opening the pseudo-terminal fails, the constructor returns with Path() empty,
    // which SetUp rejects.
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) || ::unlockpt(master_)) return;
        path_ = ::ptsname(master_);
        // Raw mode on the terminal, so bytes written by either end are neither echoed, held back
        // for a full line nor translated.
        termios t{};
        ::tcgetattr(master_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(master_, TCSANOW, &t);
    }
    ~Pty() {
        if (master_ >= 0) ::close(master_);
    }
    const std::string& Path() const { return path_; }
    void Write(const std::vector<uint8_t>& b) {
        // A short write fails the test, since a partial reply would change what the driver counts
        // as complete.
        ASSERT_EQ(::write(master_, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }
    // What the driver sent, waiting up to a second for `n` bytes.
    std::vector<uint8_t> Read(size_t n) {
        std::vector<uint8_t> out;
        const auto deadline = Clock::now() + 1s;
        // Stops once n bytes have arrived or after one second, so the result may hold fewer than n
        // bytes.
        while (out.size() < n && Clock::now() < deadline) {
            uint8_t b[64];
            // O_NONBLOCK is turned on only around this read, so an empty terminal returns at once
            // and the loop can check its deadline; the old flags are put back so Write stays
            // blocking.
            int flags = ::fcntl(master_, F_GETFL);
            ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
            ssize_t r = ::read(master_, b, sizeof b);
            ::fcntl(master_, F_SETFL, flags);
            if (r > 0)
                out.insert(out.end(), b, b + r);
            else
                std::this_thread::yield();
        }
        return out;
    }

  private:
    int master_ = -1;
    std::string path_;
};

class SerialDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(pty_.Path().empty());
        // Pins COM number 1 to this pseudo-terminal; setenv overwrites, so a test that calls Pin
        // again replaces every earlier pin.
        Pin("1=" + pty_.Path());
    }
    void TearDown() override {
        // Closes every port number, since an open port would leave the next test's open busy.
        for (int p = kSerialPortMin; p <= kSerialPortMax; ++p) QRW_CloseDevice(p);
        // The byte timeout and the expected reply count are settings that outlast a test, so both
        // go back to their defaults here.
        QRW_SetByteTimeout(kDefaultByteTimeoutMs);
        QRW_EvaluateReplyCount(0);
    }
    static void Pin(const std::string& pins) { ::setenv("ZMT_SERIAL_PORTS", pins.c_str(), 1); }

    // Receives one complete reply, waiting up to `wait`.
    static std::vector<uint8_t> ReceiveReply(std::chrono::milliseconds wait) {
        // Anything other than exactly one complete reply within `wait` gives an empty vector,
        // which no expected reply in these tests equals.
        if (QRW_WaitReceive(1, static_cast<int32_t>(wait.count())) != 1) return {};
        uint8_t buf[64];
        QRW_Buffer b{buf, sizeof buf};
        int32_t count = 0;
        if (QRW_Receive(1, &b, &count) != 1 || count != 1) return {};
        // After a receive, b.length holds the length of the reply, not the size of the buffer.
        return std::vector<uint8_t>(buf, buf + b.length);
    }

    Pty pty_;
};

TEST_F(SerialDriverTest, OpenRefusesWithAReason) {
    // Number 2 names a path that does not exist, 3 names a device that is not a terminal, and 9 is
    // not pinned at all.
    Pin("1=" + pty_.Path() + ",2=/dev/zmt-no-such-device,3=/dev/null");
    struct Case {
        const char* name;
        int32_t port, baud;
        char parity;
        int32_t data, stop;
        int result;
        const char* says;
    };
    const Case cases[] = {
        {"port 0", 0, 9600, 'N', 8, 1, kSerialBadPortNumber, "1 to 10"},
        {"port 11", 11, 9600, 'N', 8, 1, kSerialBadPortNumber, "1 to 10"},
        {"no device numbered 9", 9, 9600, 'N', 8, 1, kSerialBadPortNumber, "no serial port"},
        {"baud", 1, 14000, 'N', 8, 1, kSerialBadSettings, "baud"},
        {"parity", 1, 9600, 'X', 8, 1, kSerialBadSettings, "parity"},
        {"data bits", 1, 9600, 'N', 5, 1, kSerialBadSettings, "data bits"},
        {"stop bits", 1, 9600, 'N', 8, 3, kSerialBadSettings, "stop bits"},
        {"missing", 2, 9600, 'N', 8, 1, kSerialMissing, "/dev/zmt-no-such-device"},
        {"not a tty", 3, 9600, 'N', 8, 1, kSerialNotATty, "not a serial device"},
    };
    // Each case checks both the result code and that the last error text contains the phrase
    // listed for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QRW_OpenDevice(c.port, c.baud, c.parity, c.data, c.stop), c.result);
        EXPECT_NE(QRW_LastErrorText().find(c.says), std::string::npos) << QRW_LastErrorText();
    }
}

TEST_F(SerialDriverTest, OpenIsExclusive) {
    ASSERT_EQ(QRW_OpenDevice(1, 9600, 'N', 8, 1), 1);
    // A second open of the same number is refused while the first is still open.
    EXPECT_EQ(QRW_OpenDevice(1, 9600, 'N', 8, 1), kSerialBusy);
    // The same device under a second number: the lock says busy.
    Pin("1=" + pty_.Path() + ",2=" + pty_.Path());
    // Number 2 now names the same device that number 1 holds, so the refusal comes from the device
    // lock, not from the number.
    EXPECT_EQ(QRW_OpenDevice(2, 9600, 'N', 8, 1), kSerialBusy);
    EXPECT_NE(QRW_LastErrorText().find("busy"), std::string::npos);
    EXPECT_EQ(QRW_CloseDevice(1), 1);
    // Closing a number that is already closed answers 0 instead of 1.
    EXPECT_EQ(QRW_CloseDevice(1), 0);
    // Once number 1 is closed the lock is gone, so the same device opens under number 2.
    EXPECT_EQ(QRW_OpenDevice(2, 9600, 'N', 8, 1), 1);
}

TEST_F(SerialDriverTest, NoPermissionNamesTheDialoutGroup) {
    // Root is not stopped by file permissions, so the open would succeed and the check would mean
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root opens everything";
    char dir[] = "/tmp/zmt-serial-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string locked = std::string(dir) + "/ttyLOCKED";
    // The driver reaches the terminal through a symlink in a private folder, and chmod 0 then
    // takes every permission off the terminal itself.
    ASSERT_EQ(::symlink(pty_.Path().c_str(), locked.c_str()), 0);
    ::chmod(pty_.Path().c_str(), 0);
    Pin("4=" + locked);
    EXPECT_EQ(QRW_OpenDevice(4, 9600, 'N', 8, 1), kSerialNoPermission);
    EXPECT_NE(QRW_LastErrorText().find("dialout"), std::string::npos);
    ::unlink(locked.c_str());
    ::rmdir(dir);
}

TEST_F(SerialDriverTest, EveryParityAndFrameFormatOpens) {
    // Five parities, three data-bit counts and two stop-bit counts: all 30 combinations must open,
    // each closed again before the next.
    for (char parity : {'N', 'O', 'E', 'M', 'S'}) {
        for (int32_t data : {6, 7, 8}) {
            for (int32_t stop : {1, 2}) {
                SCOPED_TRACE(std::string(1, parity) + std::to_string(data) + std::to_string(stop));
                ASSERT_EQ(QRW_OpenDevice(1, 115200, parity, data, stop), 1) << QRW_LastErrorText();
                EXPECT_EQ(QRW_CloseDevice(1), 1);
            }
        }
    }
    // Each listed baud rate opens with 8 data bits, no parity and one stop bit.
    for (int32_t baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        EXPECT_EQ(QRW_OpenDevice(1, baud, 'N', 8, 1), 1) << baud;
        QRW_CloseDevice(1);
    }
}

TEST_F(SerialDriverTest, ReplyIsCompleteAtTheExpectedLength) {
    ASSERT_EQ(QRW_OpenDevice(1, 9600, 'N', 8, 1), 1);
    // The byte timeout is far longer than the 500 ms limit below, so only reaching the expected
    // length can end the reply in time.
    QRW_SetByteTimeout(2000);  // the silence cannot be what completes it
    QRW_EvaluateReplyCount(7);
    pty_.Write({0x01, 0x03, 0x02});
    // Three of seven bytes: the wait ends with 0 because no reply is complete yet.
    EXPECT_EQ(QRW_WaitReceive(1, 30), 0);
    uint8_t buf[64];
    QRW_Buffer b{buf, sizeof buf};
    int32_t count = 7;
    // An incomplete reply cannot be received, and the count is set to 0 even though it held 7.
    EXPECT_EQ(QRW_Receive(1, &b, &count), 0);
    EXPECT_EQ(count, 0);
    pty_.Write({0x00, 0x05, 0xAA, 0xBB, 0xCC});  // two bytes more than expected
    const auto t0 = Clock::now();
    auto reply = ReceiveReply(1000ms);
    EXPECT_LT(Clock::now() - t0, 500ms);
    // Eight bytes arrived but the reply is cut at the expected seven, so the last 0xCC is not part
    // of it.
    EXPECT_EQ(reply, (std::vector<uint8_t>{0x01, 0x03, 0x02, 0x00, 0x05, 0xAA, 0xBB}));
}

TEST_F(SerialDriverTest, ExceptionAnswerIsCompleteAtFiveBytes) {
    ASSERT_EQ(QRW_OpenDevice(1, 9600, 'N', 8, 1), 1);
    QRW_SetByteTimeout(2000);
    QRW_EvaluateReplyCount(7);
    // These five bytes count as a complete reply although seven are expected; the 2000 ms byte
    // timeout rules out silence as the cause.
    pty_.Write({0x01, 0x83, 0x02, 0xC0, 0xF1});
    const auto t0 = Clock::now();
    auto reply = ReceiveReply(1000ms);
    EXPECT_LT(Clock::now() - t0, 500ms);
    EXPECT_EQ(reply.size(), 5u);
}

TEST_F(SerialDriverTest, SilenceOfTheByteTimeoutEndsAShortReply) {
    ASSERT_EQ(QRW_OpenDevice(1, 9600, 'N', 8, 1), 1);
    QRW_SetByteTimeout(20);
    // 25 bytes are expected but only 4 come, so only 20 ms of silence can end this reply.
    QRW_EvaluateReplyCount(25);
    pty_.Write({0x01, 0x03, 0x04, 0x00});
    auto reply = ReceiveReply(1000ms);
    EXPECT_EQ(reply, (std::vector<uint8_t>{0x01, 0x03, 0x04, 0x00}));
}

TEST_F(SerialDriverTest, TransmitDiscardsInputFromAnEarlierExchange) {
    ASSERT_EQ(QRW_OpenDevice(1, 9600, 'N', 8, 1), 1);
    QRW_EvaluateReplyCount(4);
    // Stale bytes arrive in two parts, one of them before the wait and one after; with an expected
    // count of 4 they would form a complete reply on their own.
    pty_.Write({0xEE, 0xEE, 0xEE});  // a late, partial answer
    QRW_WaitReceive(1, 20);          // partly taken in already
    pty_.Write({0xEE});
    uint8_t req[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    QRW_Buffer b{req, sizeof req};
    ASSERT_EQ(QRW_Transmit(1, &b, 1), 1);
    // The request reaches the far end byte for byte.
    EXPECT_EQ(pty_.Read(8), std::vector<uint8_t>(req, req + 8));
    pty_.Write({0x11, 0x22, 0x33, 0x44});
    // The reply is exactly the new four bytes, which shows that the transmit dropped every stale
    // 0xEE, both read and unread.
    EXPECT_EQ(ReceiveReply(1000ms), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(SerialDriverTest, CallsOnAClosedPortFailCleanly) {
    uint8_t buf[64];
    QRW_Buffer b{buf, sizeof buf};
    int32_t count = 1;
    // On a port that is not open a receive fails and zeroes the count it was given.
    EXPECT_EQ(QRW_Receive(1, &b, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(QRW_Transmit(1, &b, 1), 0);
    // The wait answers -1 for a port that is not open, where 0 means nothing has arrived yet.
    EXPECT_EQ(QRW_WaitReceive(1, 5), -1);
    EXPECT_EQ(QRW_CloseDevice(1), 0);
    // A number outside 1 to 10 is answered with 0 like any closed port, not with an error code.
    EXPECT_EQ(QRW_CloseDevice(42), 0);
}

TEST_F(SerialDriverTest, CloseMayOverlapTransmitAndReceiveOfTheLinkThread) {
    ASSERT_EQ(QRW_OpenDevice(1, 9600, 'N', 8, 1), 1);
    std::atomic<bool> closed{false}, done{false};
    std::atomic<int> rounds{0}, roundsAfterClose{0}, refusedAfterClose{0};
    std::thread link([&] {
        uint8_t req[8] = {1, 3, 0, 0, 0, 1, 0x84, 0x0A};
        uint8_t buf[64];
        while (!done) {
            // closed is read before the round's calls, and it is only set after CloseDevice has
            // returned, so a round counted as after-close starts only once the port is closed.
            const bool wasClosed = closed;
            QRW_Buffer t{req, 8};
            int sent = QRW_Transmit(1, &t, 1);
            int waited = QRW_WaitReceive(1, 2);
            QRW_Buffer r{buf, sizeof buf};
            int32_t count = 0;
            int got = QRW_Receive(1, &r, &count);
            ++rounds;
            if (wasClosed) {
                ++roundsAfterClose;
                // After the close a round counts as refused only if all three calls fail in the
                // closed-port way and the count comes back zeroed.
                if (sent == 0 && waited == -1 && got == 0 && count == 0) ++refusedAfterClose;
            }
        }
    });
    // Waits up to five seconds for the condition, so a stuck link thread ends in a failed check
    // and not a hang.
    auto waitFor = [](auto condition) {
        const auto deadline = Clock::now() + 5s;
        while (!condition() && Clock::now() < deadline) std::this_thread::yield();
    };
    // Five rounds done means the link loop is running inside the port's calls when the close
    // comes.
    waitFor([&] { return rounds >= 5; });  // the loop is inside the port
    EXPECT_EQ(QRW_CloseDevice(1), 1);
    closed = true;
    waitFor([&] { return roundsAfterClose >= 3; });
    done = true;
    link.join();
    EXPECT_GE(roundsAfterClose.load(), 3);
    // Every round after the close must have been refused; at least three such rounds make sure
    // this was really exercised.
    EXPECT_EQ(refusedAfterClose.load(), roundsAfterClose.load());
}

}  // namespace
}  // namespace zmt
