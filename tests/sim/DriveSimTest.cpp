// zmt-drive-sim with --drive, asked through libmodbus's client over a pseudo-terminal:
// the register file of a device database, the state file, the motor model behind run
// commands and monitor values, trips, and the oscilloscope's sampling exchange.

#include <errno.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/comm/SimProcess.h"

namespace zmt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Registers of the shipped AV600 database.
constexpr int kAccelTime = 0x000C;     // F00.12, 0.1 s
constexpr int kDecelTime = 0x000D;     // F00.13, 0.1 s
constexpr int kMaxFrequency = 0x0006;  // F00.06, 0.01 Hz
constexpr int kOutputFrequency = 0x1000;
constexpr int kStateWord = 0x2000;
constexpr int kAlarmWord = 0x2001;
constexpr int kCommand = 0x2100;
constexpr int kSetpoint = 0x2101;
constexpr int kRunning = 1, kForward = 2, kReady = 8, kFault = 16, kAtSpeed = 64;
constexpr int kCmdForward = 1, kCmdStop = 6, kCmdReset = 7;

uint16_t Swap(uint16_t v) {
    return static_cast<uint16_t>(v << 8 | v >> 8);
}

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zmt-sim-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A libmodbus master on the simulator's pseudo-terminal.
class Master {
  public:
    explicit Master(const std::string& path) {
        ctx_ = modbus_new_rtu(path.c_str(), 115200, 'N', 8, 1);
        if (ctx_ && modbus_connect(ctx_) != 0) {
            modbus_free(ctx_);
            ctx_ = nullptr;
        }
        if (ctx_) modbus_set_response_timeout(ctx_, 1, 0);
    }
    ~Master() {
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
    }
    bool Ok() const { return ctx_ != nullptr; }
    void SetTimeoutMs(int ms) { modbus_set_response_timeout(ctx_, 0, ms * 1000); }

    // 0 answered, the Modbus exception code, or -1 for anything else.
    int Read(int station, int address, int count, uint16_t* values) {
        modbus_set_slave(ctx_, station);
        return Result(modbus_read_registers(ctx_, address, count, values));
    }
    int Write(int station, int address, uint16_t value) {
        modbus_set_slave(ctx_, station);
        return Result(modbus_write_register(ctx_, address, value));
    }
    int Get(int station, int address) {
        uint16_t v = 0;
        return Read(station, address, 1, &v) == 0 ? v : -1;
    }

  private:
    static int Result(int rc) {
        if (rc >= 0) return 0;
        return errno > MODBUS_ENOBASE && errno < MODBUS_ENOBASE + 12 ? errno - MODBUS_ENOBASE : -1;
    }
    modbus_t* ctx_ = nullptr;
};

// Polls until `done` holds or the deadline passes; answers whether it held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

const std::vector<std::string> kPlant = {"--baud",    "115200",  "--drive",
                                         "1-2:AV600", "--drive", "4:AV200.db"};

TEST(DriveSim, RegisterFileFollowsTheDatabase) {
    test::SimProcess sim(kPlant);
    ASSERT_FALSE(sim.PtyPath().empty());
    Master m(sim.PtyPath());
    ASSERT_TRUE(m.Ok());

    // Defaults, one register and a block read of consecutive parameters.
    uint16_t v[4] = {};
    ASSERT_EQ(m.Read(1, kAccelTime, 2, v), 0);
    EXPECT_EQ(v[0], 100);  // 10.0 s
    EXPECT_EQ(v[1], 100);
    EXPECT_EQ(m.Get(4, 6), 50);            // AV200 F00.06: 5.0 s
    EXPECT_EQ(m.Get(1, kSetpoint), 5000);  // the setpoint starts at the digital setting

    struct Case {
        const char* what;
        int station, address;
        bool write;
        uint16_t value;
        int count;
        int expected;
    };
    const Case cases[] = {
        {"write inside the limits", 1, kAccelTime, true, 65000, 1, 0},
        {"write above the maximum", 1, kAccelTime, true, 65001, 1, 3},
        {"write below the minimum", 1, kMaxFrequency, true, 4999, 1, 3},
        {"setting above its maximum", 1, kSetpoint, true, 60001, 1, 3},
        {"command value not in the table", 1, kCommand, true, 99, 1, 3},
        {"write to an unknown address", 1, 0x0014, true, 1, 1, 2},
        {"write to a monitor value", 1, kOutputFrequency, true, 1, 1, 2},
        {"write to the state word", 1, kStateWord, true, 1, 1, 2},
        {"read of an unknown address", 1, 0x0014, false, 0, 1, 2},
        {"block read running into an unknown address", 1, 0x0012, false, 0, 3, 2},
        {"AV200 has no F00.12", 4, kAccelTime, false, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t out[4] = {};
        EXPECT_EQ(c.write ? m.Write(c.station, c.address, c.value)
                          : m.Read(c.station, c.address, c.count, out),
                  c.expected);
    }
    EXPECT_EQ(m.Get(1, kAccelTime), 65000);  // the accepted write is stored
    EXPECT_EQ(m.Get(2, kAccelTime), 100);    // ... in that drive only
}

TEST(DriveSim, StateFileKeepsParametersAcrossARestart) {
    TempFolder dir;
    const std::string state = dir.File("drives.state");
    std::vector<std::string> args = kPlant;
    args.insert(args.end(), {"--state", state});
    {
        test::SimProcess sim(args);
        Master m(sim.PtyPath());
        ASSERT_TRUE(m.Ok());
        ASSERT_EQ(m.Write(2, kAccelTime, 123), 0);
        ASSERT_EQ(m.Write(4, 6, 77), 0);
        EXPECT_EQ(sim.Stop(), 0);
    }
    {
        test::SimProcess sim(args);
        Master m(sim.PtyPath());
        ASSERT_TRUE(m.Ok());
        EXPECT_EQ(m.Get(2, kAccelTime), 123);
        EXPECT_EQ(m.Get(4, 6), 77);
        EXPECT_EQ(m.Get(1, kAccelTime), 100);
    }
    // A damaged state file: the simulator refuses to start and leaves the file alone.
    { std::ofstream(state, std::ios::app) << "2 0x000C\n"; }
    std::stringstream before;
    before << std::ifstream(state).rdbuf();
    test::SimProcess broken(args);
    EXPECT_TRUE(broken.PtyPath().empty());
    std::stringstream after;
    after << std::ifstream(state).rdbuf();
    EXPECT_EQ(before.str(), after.str());
}

// How long a ramp took, bounded by the exchanges that saw it: it began between the sending
// of its command and the command's answer, and ended after the last read that saw it
// running was sent and before the first read that saw it done was answered. A loaded
// machine widens the bounds; it never moves them past the true time.
struct RampBounds {
    Clock::time_point commandSent, commandAnswered;
    Clock::time_point lastBusySent{}, firstDoneAnswered{};
    double Shortest() const {
        return std::chrono::duration<double>(lastBusySent - commandAnswered).count();
    }
    double Longest() const {
        return std::chrono::duration<double>(firstDoneAnswered - commandSent).count();
    }
};

TEST(DriveSim, RunRampsToTheSetpointAndStopRampsDown) {
    test::SimProcess sim(kPlant);
    Master m(sim.PtyPath());
    ASSERT_TRUE(m.Ok());
    ASSERT_EQ(m.Write(1, kAccelTime, 10), 0);  // 1.0 s from 0 to 50.00 Hz
    ASSERT_EQ(m.Write(1, kDecelTime, 5), 0);   // 0.5 s back
    EXPECT_EQ(m.Get(1, kStateWord), kReady);

    // Polls `done` (a read) until it holds, keeping the ramp's bounds.
    const auto ramp = [&](RampBounds& b, const std::function<bool(int&)>& done) {
        return WaitFor(
            [&] {
                const auto sent = Clock::now();
                int value = 0;
                const bool over = done(value);
                if (over) {
                    b.firstDoneAnswered = Clock::now();
                } else {
                    b.lastBusySent = sent;
                }
                return over;
            },
            3s);
    };

    RampBounds up;
    up.commandSent = Clock::now();
    ASSERT_EQ(m.Write(1, kCommand, kCmdForward), 0);
    up.commandAnswered = Clock::now();
    up.lastBusySent = up.commandAnswered;
    int word = m.Get(1, kStateWord);
    EXPECT_EQ(word & (kRunning | kForward | kReady | kAtSpeed), kRunning | kForward | kReady);
    int last = 0;
    bool rising = true;
    ASSERT_TRUE(ramp(up, [&](int& f) {
        f = m.Get(1, kOutputFrequency);
        rising = rising && f >= last;
        last = f;
        return f == 5000;
    }));
    EXPECT_TRUE(rising);
    EXPECT_LE(up.Shortest(), 1.0 + 0.1);
    EXPECT_GE(up.Longest(), 1.0 - 0.1);
    EXPECT_NE(m.Get(1, kStateWord) & kAtSpeed, 0);
    EXPECT_NEAR(m.Get(1, 0x1003), 380, 1);     // output voltage at rated frequency
    EXPECT_NEAR(m.Get(1, 0x1004), 5130, 150);  // DC bus, 0.1 V

    RampBounds down;
    down.commandSent = Clock::now();
    ASSERT_EQ(m.Write(1, kCommand, kCmdStop), 0);
    down.commandAnswered = Clock::now();
    down.lastBusySent = down.commandAnswered;
    ASSERT_TRUE(ramp(down, [&](int& w) {
        w = m.Get(1, kStateWord);
        return (w & kRunning) == 0;
    }));
    EXPECT_LE(down.Shortest(), 0.5 + 0.1);
    EXPECT_GE(down.Longest(), 0.5 - 0.1);
    EXPECT_EQ(m.Get(1, kOutputFrequency), 0);
    EXPECT_EQ(m.Get(1, kStateWord), kReady);
}

TEST(DriveSim, TripHoldsUntilAFaultReset) {
    std::vector<std::string> args = kPlant;
    args.insert(args.end(), {"--trip", "over-current:0.3:2"});
    test::SimProcess sim(args);
    Master m(sim.PtyPath());
    ASSERT_TRUE(m.Ok());

    ASSERT_EQ(m.Write(2, kCommand, kCmdForward), 0);
    ASSERT_TRUE(WaitFor([&] { return (m.Get(2, kStateWord) & kFault) != 0; }, 2s));
    EXPECT_EQ(m.Get(2, kStateWord), kFault);  // stopped, not ready
    EXPECT_EQ(m.Get(2, kAlarmWord), 1);       // overcurrent during acceleration
    EXPECT_EQ(m.Get(2, kOutputFrequency), 0);
    EXPECT_EQ(m.Get(2, 0x0D00), 1);                   // F13.00, latest fault type
    EXPECT_EQ(m.Write(2, kCommand, kCmdForward), 4);  // refused while the fault is active
    EXPECT_EQ(m.Get(1, kStateWord), kReady);          // the other drive is untouched

    ASSERT_EQ(m.Write(2, kCommand, kCmdReset), 0);
    EXPECT_EQ(m.Get(2, kStateWord), kReady);
    EXPECT_EQ(m.Get(2, kAlarmWord), 0);
    EXPECT_EQ(m.Write(2, kCommand, kCmdForward), 0);
    EXPECT_NE(m.Get(2, kStateWord) & kRunning, 0);
}

TEST(DriveSim, SamplingExchangeRecordsTheModel) {
    test::SimProcess sim(kPlant);
    Master m(sim.PtyPath());
    ASSERT_TRUE(m.Ok());
    ASSERT_EQ(m.Write(1, kAccelTime, 5), 0);  // 0.5 s to 50.00 Hz: 100 Hz per second
    ASSERT_EQ(m.Write(1, kCommand, kCmdForward), 0);

    // Settings, channels and commands with their bytes exchanged; the first channel of a
    // pair in the register's low byte, the second in its high byte.
    ASSERT_EQ(m.Write(1, 0x0180, Swap(1000)), 0);  // 1000 samples per second
    ASSERT_EQ(m.Write(1, 0x0181, Swap(250)), 0);
    ASSERT_EQ(m.Write(1, 0x0182, 3 << 8 | 1), 0);  // output frequency, output current
    ASSERT_EQ(m.Write(1, 0x0183, 2 << 8 | 5), 0);  // DC bus voltage, set frequency
    ASSERT_EQ(m.Write(1, 0x0186, Swap(0x00)), 0);
    ASSERT_EQ(m.Write(1, 0x0186, Swap(0x37)), 0);
    EXPECT_EQ(m.Write(1, 0x0186, Swap(0x39)), 3);  // no such command

    std::vector<uint16_t> samples[4];
    for (int block = 1; block <= 25; ++block) {
        SCOPED_TRACE(block);
        ASSERT_EQ(m.Write(1, 0x0184, Swap(static_cast<uint16_t>(block))), 0);
        ASSERT_TRUE(WaitFor([&] { return m.Get(1, 0x0185) == block * 256; }, 2s));
        for (int c = 0; c < 4; ++c) {
            uint16_t v[10];
            ASSERT_EQ(m.Read(1, 0x0187 + 10 * c, 10, v), 0);
            samples[c].insert(samples[c].end(), v, v + 10);
        }
    }
    ASSERT_EQ(m.Write(1, 0x0186, Swap(0x38)), 0);

    // Frequency: a ramp of 100 Hz/s over 250 ms, one sample per millisecond.
    const auto& f = samples[0];
    ASSERT_EQ(f.size(), 250u);
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
    EXPECT_NEAR(f.back() - f.front(), 2490, 60);
    // Current: flowing, with its ripple.
    const auto [lo, hi] = std::minmax_element(samples[1].begin(), samples[1].end());
    EXPECT_GT(*lo, 0);
    EXPECT_GT(*hi - *lo, 20);
    // DC bus near 513 V, and the set frequency steady at 50.00 Hz.
    for (uint16_t v : samples[2]) EXPECT_NEAR(v, 5130, 150);
    for (uint16_t v : samples[3]) EXPECT_EQ(v, 5000);
}

// One line to the simulator's control socket; its answer line.
std::string Control(const std::string& path, const std::string& line) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string text = line + "\n";
        if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
            char c;
            while (::read(fd, &c, 1) == 1 && c != '\n') answer += c;
        }
    }
    ::close(fd);
    return answer;
}

TEST(DriveSim, ControlSocketSilencesRevivesAndTrips) {
    TempFolder dir;
    const std::string socket = dir.File("control");
    std::vector<std::string> args = kPlant;
    args.insert(args.end(), {"--control", socket});
    test::SimProcess sim(args);
    Master m(sim.PtyPath());
    ASSERT_TRUE(m.Ok());
    m.SetTimeoutMs(200);

    EXPECT_EQ(Control(socket, "silence 2,4"), "ok");
    EXPECT_EQ(m.Get(2, kAccelTime), -1);  // no answer at all
    EXPECT_EQ(m.Get(4, 6), -1);
    EXPECT_EQ(m.Get(1, kAccelTime), 100);
    EXPECT_EQ(Control(socket, "revive 2,4"), "ok");
    EXPECT_EQ(m.Get(2, kAccelTime), 100);

    EXPECT_EQ(Control(socket, "trip 1 overheat"), "ok");
    EXPECT_EQ(m.Get(1, kAlarmWord), 12);  // heat-sink overheat
    EXPECT_EQ(m.Get(1, kStateWord), kFault);
    EXPECT_EQ(Control(socket, "trip 1 nosuchalarm").rfind("error:", 0), 0u);
    EXPECT_EQ(Control(socket, "silence 9").rfind("error:", 0), 0u);
}

// With --line-timing no exchange is faster than on a real line: the request, the silence
// that ends it (3.5 characters up to 19200 baud, 1.75 ms above), the drive's own answer
// delay (3 ms unless --turnaround-ms says otherwise), the reply.
TEST(DriveSim, LineTimingKeepsTheRealSilencesAndTheDrivesAnswerDelay) {
    struct Case {
        const char* baud;
        std::vector<std::string> extra;
        double lineMs;  // one-register read: 8 + 7 characters of 10 bits, two silences
    };
    const Case cases[] = {
        {"115200", {}, 15 * 10 / 115.2 + 1.75 + 3},
        {"115200", {"--turnaround-ms", "0"}, 15 * 10 / 115.2 + 1.75},
        {"9600", {}, (15 + 3.5) * 10 / 9.6 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.baud) + (c.extra.empty() ? "" : " turnaround 0"));
        std::vector<std::string> args{"--baud", c.baud, "--line-timing"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        test::SimProcess sim(args);
        ASSERT_FALSE(sim.PtyPath().empty());
        Master m(sim.PtyPath());
        ASSERT_TRUE(m.Ok());
        double fastest = 1e9;
        for (int i = 0; i < 10; ++i) {
            uint16_t v = 0;
            const auto t0 = Clock::now();
            ASSERT_EQ(m.Read(1, 0x10, 1, &v), 0);
            fastest = std::min(
                fastest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            EXPECT_EQ(v, 0x10);
        }
        // The request is on the line from the moment it is written; the reply's silence
        // before the next request is not part of one exchange.
        EXPECT_GE(fastest, c.lineMs - 0.05);
    }
}

}  // namespace
}  // namespace zmt
