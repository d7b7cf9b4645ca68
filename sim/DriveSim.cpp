// zmt-drive-sim: drives on an RS-485 line, answering Modbus RTU requests, on a simulated
// CAN adapter (--can), answering the CAN requests of the drives' CAN protocol, or as a
// simulated USB device (--usb), answering the 64-byte packets that wrap an RTU request.
//
// libmodbus frames every request (and checks its CRC) and builds every answer; the
// simulator decides what the answer says (a plain register map, or the drives of
// sim/drive), when and how it goes out: the line's own timing, a turnaround pause, and the
// faults asked for. Several stations share the line: libmodbus serves one station per
// context, so a request for another of our stations is checked again by a second context
// set to that station. The loop sleeps in poll() while nothing arrives; the drives' models
// catch up with the clock when they are asked.

#include <errno.h>
#include <fcntl.h>
#include <linux/can.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/HexText.h"
#include "sim/drive/DrivePlant.h"
#include "sim/drive/SimOptions.h"

namespace zmt::sim {
namespace {

using Clock = std::chrono::steady_clock;
// Only the first unsaved change sets the save time, so changes that follow within this window go
// into the same write.
constexpr auto kSaveDelay = std::chrono::milliseconds(200);

// Set by the signal handler and read by every wait and loop; volatile sig_atomic_t makes the
// handler's store visible to the main loop.
volatile sig_atomic_t gStop = 0;
// The handler writes into this pipe to wake poll() in Serve at once; the read end is polled but
// never read, because the loop ends as soon as gStop is seen.
int gSignalPipe[2] = {-1, -1};

// Does only async-signal-safe work: a flag and a one-byte write. Run makes the pipe non-blocking,
// so a full pipe cannot stall the handler.
void OnSignal(int) {
    gStop = 1;
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

// Sleeps until `t`; false when a stop signal came first.
bool SleepUntil(Clock::time_point t) {
    // nanosleep may return early when a signal interrupts it, so the time left is worked out again
    // on each turn until the deadline passes or a stop arrives.
    while (!gStop) {
        auto left = t - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        ::nanosleep(&ts, nullptr);
    }
    return false;
}

// Writes every byte and carries on after partial writes; on EAGAIN or EINTR it waits up to 100 ms
// for the descriptor to take more. It returns false only on a stop, another error, or a write that
// returns 0.
bool WriteAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            if (gStop) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads exactly `length` bytes that libmodbus just wrote into a pipe.
bool ReadExactly(int fd, uint8_t* data, size_t length) {
    // The out pipe is blocking, so each read waits for the bytes libmodbus wrote; end of file or
    // an error other than EINTR returns false with the buffer only partly filled.
    while (length > 0) {
        ssize_t n = ::read(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Empties a pipe without blocking. The descriptor is non-blocking only for this loop and gets its
// old flags back afterwards, so later reads on it wait again.
void Drain(int fd) {
    uint8_t buf[256];
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    ::fcntl(fd, F_SETFL, flags);
}

// Deleters, so a ModbusPtr or MappingPtr frees its libmodbus object with libmodbus's own free
// function.
struct ModbusFree {
    void operator()(modbus_t* c) const { modbus_free(c); }
};
struct MappingFree {
    void operator()(modbus_mapping_t* m) const { modbus_mapping_free(m); }
};
using ModbusPtr = std::unique_ptr<modbus_t, ModbusFree>;
using MappingPtr = std::unique_ptr<modbus_mapping_t, MappingFree>;

// One simulator session. Run opens the pipes, maps and control socket, then the medium, and Serve
// loops until a stop signal. AnswerCan and AnswerUsb, and Answer for RTU requests, each count the
// request, apply any fault and reply at a due time.
class DriveSim {
  public:
    explicit DriveSim(const SimOptions& o) : o_(o) {}

    int Run();

  private:
    bool OpenLine();
    bool MakeMaps();
    bool OpenControl();
    // Parameter changes reach the state file kSaveDelay after the first of them (a
    // parameter copy does not rewrite it for every register) and when the simulator ends.
    void NoteChanges();
    void SaveState();
    void AcceptControl();
    void ReadControl(size_t index);
    std::string ControlCommand(const std::string& line);
    // Only one of the two sources is filled: MakeMaps loads the drives when any are given and
    // builds register maps only when none are.
    bool Serves(int station) const {
        return plant_.Find(station) != nullptr || maps_.count(station) != 0;
    }
    // The time base handed to the drives' Read, Write and TripNow, in microseconds since the
    // simulator started.
    int64_t NowUs(Clock::time_point t) const {
        return std::chrono::duration_cast<std::chrono::microseconds>(t - start_).count();
    }
    ModbusPtr NewContext(int fd, int slave) const;
    bool OpenCan();
    // Answers the CAN frames waiting on the CAN socket.
    void ServeCan();
    void AnswerCan(const can_frame& request, const sockaddr_un& from, socklen_t fromLength);
    // The USB device: a listening socket (none while unplugged) and its connections.
    bool OpenUsb();
    void AcceptUsb();
    void ServeUsb(size_t index);
    void AnswerUsb(int fd, const uint8_t* packet);
    void Unplug();
    void Serve();
    void Answer(const uint8_t* request, int length, int station);
    bool Compose(const uint8_t* request, int length, int station, std::vector<uint8_t>& reply,
                 Clock::time_point at);
    bool Frame(const std::vector<uint8_t>& withoutCrc, std::vector<uint8_t>& framed);
    const Fault* FaultFor(uint64_t requestNumber) const;
    // Bits of one character on the line: a start bit, the data bits, a parity bit unless parity is
    // none, and the stop bits. At 9600 baud 8N1 that is 10 bits, or about 1041.7 µs a character.
    double CharUs() const {
        int bits = 1 + o_.dataBits + (o_.parity == 'N' ? 0 : 1) + o_.stopBits;
        return bits * 1e6 / o_.baud;
    }
    // The silence that ends a frame: 3.5 characters up to 19200 baud, a fixed 1.75 ms above.
    double SilenceUs() const { return o_.baud <= 19200 ? 3.5 * CharUs() : 1750.0; }

    // A reference, so the options must outlive the simulator; main keeps them on its stack for the
    // whole of Run.
    const SimOptions& o_;
    // What poll() watches for requests: the pty master, the serial port libmodbus opened, the CAN
    // datagram socket, or the USB listening socket, which is -1 while unplugged.
    int lineFd_ = -1;
    int ptySlaveFd_ = -1;  // held open so the line stays up while no master is attached
    ModbusPtr line_;       // frames requests on the line; set to the first station
    ModbusPtr check_;      // checks requests for our other stations
    ModbusPtr out_;        // builds answers into a pipe
    // Each pipe lets a libmodbus context work without a line: check_ reads requests written into
    // checkPipe_, and out_ writes answers into outPipe_, where ReadExactly collects them.
    int checkPipe_[2] = {-1, -1};
    int outPipe_[2] = {-1, -1};
    std::map<int, MappingPtr> maps_;            // station -> registers (without --drive)
    DrivePlant plant_;                          // the drives (with --drive)
    // Holds 65536 registers, so a drive's Read can fill the registers at the request's own address
    // and modbus_reply takes them from that spot.
    MappingPtr scratch_;                        // a drive's answer is built from here
    // Requests for these stations are still counted, so they keep the fault numbering moving, but
    // they get no answer until 'revive'.
    std::set<int> silenced_;                    // stations that do not answer for now
    // Empty while no save is pending; Serve shortens its poll timeout so it wakes at this moment.
    std::optional<Clock::time_point> saveDue_;  // when the state file is to be written
    int controlFd_ = -1;
    struct ControlClient {
        int fd;
        std::string pending;
    };
    // Each client keeps the part of a line that has not reached its newline yet.
    std::vector<ControlClient> controlClients_;
    std::vector<int> usbClients_;
    bool unplugged_ = false;
    const Clock::time_point start_ = Clock::now();
    // Numbers the requests for served stations from 1; FaultFor chooses a fault from this number.
    uint64_t requests_ = 0;
    // Used only with line timing: the moment the line falls quiet after our last answer, so a
    // request that arrived while we were still sending is timed from then.
    Clock::time_point lineFreeAt_{};
};

ModbusPtr DriveSim::NewContext(int fd, int slave) const {
    // The device name is not opened when the socket is handed over.
    char parity = (o_.parity == 'M' || o_.parity == 'S') ? 'N' : o_.parity;
    // libmodbus RTU contexts accept only N, E or O parity, so mark and space are passed as N here.
    ModbusPtr ctx(modbus_new_rtu("/dev/null", o_.baud, parity, o_.dataBits, o_.stopBits));
    if (!ctx) return ctx;
    modbus_set_slave(ctx.get(), slave);
    // The context reads and writes the descriptor it is given, the pty master or a pipe, and opens
    // no device of its own.
    modbus_set_socket(ctx.get(), fd);
    // 100 ms allowed between the bytes of one frame, and 100 ms for an answer.
    modbus_set_byte_timeout(ctx.get(), 0, 100000);
    modbus_set_response_timeout(ctx.get(), 0, 100000);
    return ctx;
}

// CAN comes before USB, USB before a pty, and a pty before a serial port. Each path sets lineFd_
// and, when it succeeds, prints the medium and its name on stdout for whoever started the
// simulator.
bool DriveSim::OpenLine() {
    if (!o_.canSocket.empty()) return OpenCan();
    if (!o_.usbSocket.empty()) return OpenUsb();
    if (o_.pty) {
        int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            std::fprintf(stderr, "zmt-drive-sim: cannot create a pseudo-terminal: %s\n",
                         std::strerror(errno));
            return false;
        }
        const char* name = ::ptsname(master);
        if (!name) return false;
        std::string path = name;
        ptySlaveFd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ptySlaveFd_ >= 0) {
            // Raw mode on both ends lets the terminal layer pass every byte unchanged, with no
            // echo, line editing or character translation to spoil binary frames.
            termios tio{};
            ::tcgetattr(ptySlaveFd_, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(ptySlaveFd_, TCSANOW, &tio);
        }
        termios mt{};
        ::tcgetattr(master, &mt);
        ::cfmakeraw(&mt);
        ::tcsetattr(master, TCSANOW, &mt);
        lineFd_ = master;
        // This context answers for the first station only; modbus_receive returns 0 for requests
        // to the other stations, and Serve checks those again itself.
        line_ = NewContext(lineFd_, o_.stations.front());
        std::printf("PTY %s\n", path.c_str());
        std::fflush(stdout);
        return line_ != nullptr;
    }
    line_.reset(modbus_new_rtu(o_.port.c_str(), o_.baud, o_.parity, o_.dataBits, o_.stopBits));
    if (!line_ || modbus_connect(line_.get()) != 0) {
        std::fprintf(stderr, "zmt-drive-sim: cannot open %s: %s\n", o_.port.c_str(),
                     modbus_strerror(errno));
        return false;
    }
    modbus_set_slave(line_.get(), o_.stations.front());
    modbus_set_byte_timeout(line_.get(), 0, 100000);
    // Serve polls the descriptor libmodbus opened directly.
    lineFd_ = modbus_get_socket(line_.get());
    std::printf("PORT %s\n", o_.port.c_str());
    std::fflush(stdout);
    return true;
}

bool DriveSim::MakeMaps() {
    if (!o_.drives.empty()) {
        std::string error;
        if (!plant_.Load(o_, error)) {
            std::fprintf(stderr, "zmt-drive-sim: %s\n", error.c_str());
            return false;
        }
        // One scratch map for all drives; each answer is built from it right after the drive fills
        // it.
        scratch_.reset(modbus_mapping_new(0, 0, 0x10000, 0));
        return scratch_ != nullptr;
    }
    std::map<uint16_t, uint16_t> values;
    if (!o_.registersFile.empty()) {
        std::string error;
        if (!LoadRegisterFile(o_.registersFile, values, error)) {
            std::fprintf(stderr, "zmt-drive-sim: %s\n", error.c_str());
            return false;
        }
    }
    for (int station : o_.stations) {
        MappingPtr m;
        if (values.empty()) {
            // Every register holds its own address.
            m.reset(modbus_mapping_new(0, 0, 0x10000, 0));
            if (!m) return false;
            // Example: a read of register 0x0185 returns 0x0185.
            for (int a = 0; a < 0x10000; ++a) m->tab_registers[a] = static_cast<uint16_t>(a);
        } else {
            // Example: a file that sets registers 0x0100 and 0x0104 gives a map that starts at
            // 0x0100 and holds 5 registers; the three in between keep the mapping's initial
            // values.
            const int first = values.begin()->first;
            const int count = values.rbegin()->first - first + 1;
            m.reset(modbus_mapping_new_start_address(0, 0, 0, 0, first, count, 0, 0));
            if (!m) return false;
            for (auto [a, v] : values) m->tab_registers[a - first] = v;
        }
        // Each station has its own map, so a write to one station never shows in another.
        maps_[station] = std::move(m);
    }
    return true;
}

// The first fault in option order whose period divides the request number wins. With faults every
// 3 and every 5, request 15 gets the every-3 fault and request 10 the every-5 fault.
const Fault* DriveSim::FaultFor(uint64_t requestNumber) const {
    for (const Fault& f : o_.faults)
        if (requestNumber % f.every == 0) return &f;
    return nullptr;
}

bool DriveSim::Frame(const std::vector<uint8_t>& raw, std::vector<uint8_t>& framed) {
    // libmodbus adds the CRC of a raw message and writes it into the pipe.
    int n = modbus_send_raw_request(out_.get(), raw.data(), static_cast<int>(raw.size()));
    // n is the number of bytes written into the pipe with the CRC included, and exactly that many
    // are read back.
    if (n <= 0) return false;
    framed.resize(static_cast<size_t>(n));
    return ReadExactly(outPipe_[0], framed.data(), framed.size());
}

// Builds the framed answer for a request libmodbus has already checked. The out_ context writes it
// into outPipe_, and it is read back into `reply`.
bool DriveSim::Compose(const uint8_t* request, int length, int station, std::vector<uint8_t>& reply,
                       Clock::time_point at) {
    int n = 0;
    if (Drive* drive = plant_.Find(station)) {
        // The drive decides; libmodbus frames its answer from the scratch map.
        const int function = request[1];
        // Bytes 2-3 hold the register address; bytes 4-5 hold the count for a read, or the value
        // for a single write.
        const uint16_t address = static_cast<uint16_t>(request[2] << 8 | request[3]);
        const uint16_t argument = static_cast<uint16_t>(request[4] << 8 | request[5]);
        sim::Answer a = sim::Answer::IllegalFunction;
        if (function == MODBUS_FC_READ_HOLDING_REGISTERS) {
            // A read count outside 1 to MODBUS_MAX_READ_REGISTERS is refused before the drive is
            // asked. Otherwise the drive writes its values into scratch_ at the requested address,
            // and modbus_reply reads them from there.
            a = (argument < 1 || argument > MODBUS_MAX_READ_REGISTERS)
                    ? sim::Answer::IllegalValue
                    : drive->Read(address, argument, scratch_->tab_registers + address, NowUs(at));
        } else if (function == MODBUS_FC_WRITE_SINGLE_REGISTER) {
            a = drive->Write(address, argument, NowUs(at));
        }
        // Any answer other than Ok goes out as an exception whose code is the sim::Answer value
        // itself; functions other than read and single write get IllegalFunction.
        n = a == sim::Answer::Ok ? modbus_reply(out_.get(), request, length, scratch_.get())
                                 : modbus_reply_exception(out_.get(), request, static_cast<int>(a));
        // Runs after every drive request, read or write, so any changed parameter schedules a
        // save.
        NoteChanges();
    } else {
        // Without drives, the station's own map answers, and libmodbus itself refuses addresses
        // outside that map.
        n = modbus_reply(out_.get(), request, length, maps_[station].get());
    }
    if (n <= 0) return false;
    reply.resize(static_cast<size_t>(n));
    return ReadExactly(outPipe_[0], reply.data(), reply.size());
}

void DriveSim::Answer(const uint8_t* request, int length, int station) {
    const auto receivedAt = Clock::now();
    // The request is counted before the silence check, so silenced requests still move the
    // numbering that faults follow.
    const uint64_t number = ++requests_;
    const Fault* fault = FaultFor(number);
    if (o_.verbose)
        std::fprintf(stderr, "sim: #%llu station %d <- %s%s%s\n",
                     static_cast<unsigned long long>(number), station,
                     HexBytes(request, length).c_str(), fault ? "  fault " : "",
                     fault ? FaultName(fault->kind) : "");
    if (silenced_.count(station)) {
        if (o_.verbose) std::fprintf(stderr, "sim: station %d is silenced\n", station);
        return;
    }
    std::vector<uint8_t> reply;
    if (!Compose(request, length, station, reply, receivedAt)) return;  // broadcast: no answer
    // The answer is built before it is dropped, so a dropped write still changes the drive.
    if (fault && fault->kind == FaultKind::Drop) return;

    if (fault) {
        switch (fault->kind) {
            case FaultKind::BadCrc:
                // Changes the last byte, the high byte of the CRC, so the frame fails its check.
                reply.back() ^= 0x5A;
                break;
            case FaultKind::Garbage: {
                // Bytes of the answer's length that are no answer at all.
                static const uint8_t kNoise[] = {0x00, 0xFF, 0x13, 0x37, 0xC0, 0xDE, 0x7E, 0x81};
                for (size_t i = 0; i < reply.size(); ++i) reply[i] = kNoise[i % sizeof kNoise];
                break;
            }
            case FaultKind::WrongStation: {
                // The same answer from another station, with a correct CRC.
                std::vector<uint8_t> raw(reply.begin(), reply.end() - 2);
                // Example: station 5 answers as station 6, and station 247 wraps round to 1.
                raw[0] = static_cast<uint8_t>(station % 247 + 1);
                std::vector<uint8_t> framed;
                if (Frame(raw, framed)) reply = framed;
                break;
            }
            default:
                break;
        }
    }

    // When the answer's last byte may arrive.
    auto due = receivedAt + std::chrono::milliseconds(o_.turnaroundMs);
    // Models the whole exchange on the wire: the request's bytes and the silence that ends it, the
    // turnaround, then the answer's bytes. At 9600 baud 8N1, an 8-byte request and a 7-byte answer
    // with no turnaround end about 8 × 1041.7 + 3645.8 + 7 × 1041.7 ≈ 19271 µs after the start.
    if (o_.lineTiming) {
        const double c = CharUs();
        // A request cannot have started before our previous answer and its closing silence left
        // the line.
        auto start = std::max(receivedAt, lineFreeAt_);
        auto us = [](double v) {
            return std::chrono::microseconds(static_cast<long long>(v + 0.5));
        };
        due = start + us(length * c + SilenceUs()) + std::chrono::milliseconds(o_.turnaroundMs) +
              us(reply.size() * c);
        // The next frame may start only after the silence that ends this answer.
        lineFreeAt_ = due + us(SilenceUs());
    }
    // Late adds its delay on top of whatever time was worked out above.
    if (fault && fault->kind == FaultKind::Late) due += std::chrono::milliseconds(o_.lateMs);
    // A stop signal during the wait means the answer is never sent.
    if (!SleepUntil(due)) return;

    // Example: a 7-byte answer goes out as 3 bytes, a pause of splitGapMs, then the other 4 bytes.
    if (fault && fault->kind == FaultKind::Split) {
        const size_t half = reply.size() / 2;
        if (!WriteAll(lineFd_, reply.data(), half)) return;
        if (!SleepUntil(Clock::now() + std::chrono::milliseconds(o_.splitGapMs))) return;
        WriteAll(lineFd_, reply.data() + half, reply.size() - half);
    } else {
        WriteAll(lineFd_, reply.data(), reply.size());
    }
    if (o_.verbose)
        std::fprintf(stderr, "sim: #%llu station %d -> %s\n",
                     static_cast<unsigned long long>(number), station,
                     HexBytes(reply.data(), reply.size()).c_str());
}

// The CAN protocol: a request's identifier carries 0x11, the service (4 read, 5 write), the
// station and 0xFF; its four data bytes the value (high, low) and the register (high,
// low). The answer's identifier carries the service (0xFF: error) and the answering
// station in its low byte; an error answer carries the exception code in data byte 1.
namespace {
constexpr uint32_t kCanRequestTag = 0x11;
constexpr uint32_t kCanRead = 4;
constexpr uint32_t kCanWrite = 5;
// Put in an answer's service field in place of the request's service when the request was refused.
constexpr uint32_t kCanError = 0xFF;
}  // namespace

// Binds a datagram socket at the --can path. Clients send can_frame structs to it and get their
// answers sent back to the address they sent from.
bool DriveSim::OpenCan() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its closing zero byte must both fit in sun_path, which is why the check uses
    // >=.
    if (o_.canSocket.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "zmt-drive-sim: the socket path %s is too long\n",
                     o_.canSocket.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, o_.canSocket.c_str(), o_.canSocket.size() + 1);
    // A socket left behind by an earlier run is replaced; any other file is not.
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link at the path is refused rather than
    // followed.
    if (::lstat(o_.canSocket.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            std::fprintf(stderr, "zmt-drive-sim: %s exists and is not a socket\n",
                         o_.canSocket.c_str());
            return false;
        }
        ::unlink(o_.canSocket.c_str());
    }
    // Non-blocking, so ServeCan can read until the queue is empty without stalling the loop.
    lineFd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (lineFd_ < 0 || ::bind(lineFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "zmt-drive-sim: cannot serve on %s: %s\n", o_.canSocket.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::printf("CAN %s\n", o_.canSocket.c_str());
    std::fflush(stdout);
    return true;
}

void DriveSim::ServeCan() {
    for (;;) {
        can_frame f;
        sockaddr_un from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(lineFd_, &f, sizeof f, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // On the non-blocking socket, EAGAIN, like any other error, ends this batch until poll
        // reports more.
        if (n < 0) return;  // nothing more waiting
        if (n != static_cast<ssize_t>(sizeof f)) {
            if (o_.verbose) std::fprintf(stderr, "sim: %zd bytes are no CAN frame\n", n);
            continue;
        }
        AnswerCan(f, from, fromLength);
    }
}

void DriveSim::AnswerCan(const can_frame& request, const sockaddr_un& from, socklen_t fromLength) {
    const auto receivedAt = Clock::now();
    // Example: a read from station 3 carries identifier 0x110403FF, with 0x11 in bits 24-31,
    // service 4 in bits 16-23, station 3 in bits 8-15, and 0xFF below.
    const uint32_t id = request.can_id & CAN_EFF_MASK;
    const uint32_t service = (id >> 16) & 0xFF;
    const int station = static_cast<int>((id >> 8) & 0xFF);
    // Only extended data frames with four data bytes, the request tag, 0xFF in the low byte, and a
    // read or write service count as requests.
    if (!(request.can_id & CAN_EFF_FLAG) || (request.can_id & CAN_RTR_FLAG) ||
        (id >> 24) != kCanRequestTag || (id & 0xFF) != 0xFF || request.can_dlc != 4 ||
        (service != kCanRead && service != kCanWrite)) {
        if (o_.verbose) std::fprintf(stderr, "sim: CAN frame %08X is no request\n", id);
        return;
    }
    // Frames for stations not simulated here get no answer and do not count as requests.
    if (!Serves(station)) return;
    const uint64_t number = ++requests_;
    const Fault* fault = FaultFor(number);
    if (o_.verbose)
        std::fprintf(stderr, "sim: #%llu station %d <- %08X %s%s%s\n",
                     static_cast<unsigned long long>(number), station, id,
                     HexBytes(request.data, 4).c_str(), fault ? "  fault " : "",
                     fault ? FaultName(fault->kind) : "");
    if (silenced_.count(station)) return;
    // The drive decides; an answer it refuses becomes an error answer.
    const uint16_t address = static_cast<uint16_t>(request.data[2] << 8 | request.data[3]);
    // For a read, the incoming value bytes are overwritten by the value read whenever the read
    // succeeds.
    uint16_t value = static_cast<uint16_t>(request.data[0] << 8 | request.data[1]);
    sim::Answer a = sim::Answer::Ok;
    if (Drive* drive = plant_.Find(station)) {
        a = service == kCanRead ? drive->Read(address, 1, &value, NowUs(receivedAt))
                                : drive->Write(address, value, NowUs(receivedAt));
        NoteChanges();
    } else {
        modbus_mapping_t* m = maps_[station].get();
        // The map starts at start_registers, so the register address is turned into an index
        // first.
        const int index = address - m->start_registers;
        if (index < 0 || index >= m->nb_registers)
            a = sim::Answer::IllegalAddress;
        else if (service == kCanRead)
            value = m->tab_registers[index];
        else
            m->tab_registers[index] = value;
    }
    can_frame answer{};
    uint32_t answerService = a == sim::Answer::Ok ? service : kCanError;
    int answerStation = station;
    answer.can_dlc = 4;
    answer.data[0] = static_cast<uint8_t>(value >> 8);
    answer.data[1] = static_cast<uint8_t>(value & 0xFF);
    if (a != sim::Answer::Ok) {
        answer.data[0] = 0;
        answer.data[1] = static_cast<uint8_t>(a);
    }
    // The register bytes are echoed in every answer, whether it is an error or not.
    answer.data[2] = request.data[2];
    answer.data[3] = request.data[3];
    if (fault) {
        switch (fault->kind) {
            case FaultKind::Drop:
            case FaultKind::BadCrc:  // the adapter never passes on a damaged frame
                return;
            case FaultKind::Garbage:
                answerService = 0x07;  // no service of the protocol
                break;
            case FaultKind::WrongStation:
                answerStation = station % 247 + 1;
                break;
            default:
                break;
        }
    }
    // Example: the answer to that read from station 3 carries 0x1104FF03, and a refused answer
    // carries 0x11FFFF03.
    answer.can_id = CAN_EFF_FLAG | kCanRequestTag << 24 | answerService << 16 | 0xFF00u |
                    static_cast<uint32_t>(answerStation);
    // CAN answers get only the turnaround and Late delays; no line timing is modelled here.
    auto due = receivedAt + std::chrono::milliseconds(o_.turnaroundMs);
    if (fault && fault->kind == FaultKind::Late) due += std::chrono::milliseconds(o_.lateMs);
    if (!SleepUntil(due)) return;
    ::sendto(lineFd_, &answer, sizeof answer, 0, reinterpret_cast<const sockaddr*>(&from),
             fromLength);
    if (o_.verbose)
        std::fprintf(stderr, "sim: #%llu station %d -> %08X %s\n",
                     static_cast<unsigned long long>(number), station, answer.can_id & CAN_EFF_MASK,
                     HexBytes(answer.data, 4).c_str());
}

// The USB device: every request is one 64-byte packet, 0x55, L = 8, the RTU request with
// its CRC, 0xAA, zeros; every answer the same around the RTU answer. A connection stands
// for the cable: closing it (or 'unplug') is what the program sees as the device going
// away.
namespace {
constexpr uint8_t kUsbStart = 0x55;
constexpr uint8_t kUsbEnd = 0xAA;
constexpr size_t kUsbPacket = 64;
// A USB read may ask for at most this many registers; a larger count, or a count of 0, is refused
// with IllegalValue.
constexpr int kUsbMaxReadRegisters = 10;

// The Modbus CRC, computed here on its own so the device checks the program's.
uint16_t UsbCrc(const uint8_t* bytes, size_t length) {
    // The standard Modbus CRC-16: it starts at 0xFFFF, each byte is XORed in, then eight shifts
    // follow with the reflected polynomial 0xA001. AppendCrc puts the low byte first.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

void AppendCrc(std::vector<uint8_t>& rtu) {
    const uint16_t crc = UsbCrc(rtu.data(), rtu.size());
    rtu.push_back(static_cast<uint8_t>(crc & 0xFF));
    rtu.push_back(static_cast<uint8_t>(crc >> 8));
}
}  // namespace

// Listens on a SOCK_SEQPACKET socket so each send and recv keeps the packet boundary. On failure
// the half-open socket is closed and lineFd_ stays -1, so a later 'plug' can try again.
bool DriveSim::OpenUsb() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (o_.usbSocket.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "zmt-drive-sim: the socket path %s is too long\n",
                     o_.usbSocket.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, o_.usbSocket.c_str(), o_.usbSocket.size() + 1);
    // A socket left behind by an earlier run is replaced; any other file is not.
    struct stat st {};
    if (::lstat(o_.usbSocket.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            std::fprintf(stderr, "zmt-drive-sim: %s exists and is not a socket\n",
                         o_.usbSocket.c_str());
            return false;
        }
        ::unlink(o_.usbSocket.c_str());
    }
    lineFd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (lineFd_ < 0 || ::bind(lineFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(lineFd_, 4) != 0) {
        std::fprintf(stderr, "zmt-drive-sim: cannot serve on %s: %s\n", o_.usbSocket.c_str(),
                     std::strerror(errno));
        if (lineFd_ >= 0) ::close(lineFd_);
        lineFd_ = -1;
        return false;
    }
    // Cleared only after a successful open, so a failed 'plug' leaves the device unplugged.
    unplugged_ = false;
    std::printf("USB %s\n", o_.usbSocket.c_str());
    std::fflush(stdout);
    return true;
}

// Closes every connection and the listening socket and removes the socket file, so connecting
// fails until 'plug' calls OpenUsb again; poll ignores the -1 left in lineFd_.
void DriveSim::Unplug() {
    for (int fd : usbClients_) ::close(fd);
    usbClients_.clear();
    if (lineFd_ >= 0) {
        ::close(lineFd_);
        ::unlink(o_.usbSocket.c_str());
    }
    lineFd_ = -1;
    unplugged_ = true;
}

void DriveSim::AcceptUsb() {
    const int fd = ::accept4(lineFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) usbClients_.push_back(fd);
}

// Answers every packet waiting on one connection. The buffer holds two packets, so a packet that
// is too long shows its length instead of being cut to exactly 64 bytes.
void DriveSim::ServeUsb(size_t index) {
    const int fd = usbClients_[index];
    for (;;) {
        uint8_t packet[2 * kUsbPacket];
        const ssize_t n = ::recv(fd, packet, sizeof packet, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        // An error, or 0 bytes because the peer closed, removes the connection. That moves the
        // later indexes down, which is why Serve walks connections from the end.
        if (n <= 0) {
            ::close(fd);
            usbClients_.erase(usbClients_.begin() + static_cast<long>(index));
            return;
        }
        if (static_cast<size_t>(n) != kUsbPacket) {
            if (o_.verbose) std::fprintf(stderr, "sim: %zd bytes are no USB packet\n", n);
            continue;
        }
        AnswerUsb(fd, packet);
    }
}

void DriveSim::AnswerUsb(int fd, const uint8_t* packet) {
    const auto receivedAt = Clock::now();
    // 1. The packet around the request, and the request's CRC.
    const size_t length = packet[1];
    // Example: a valid request has 0x55 in byte 0, 8 in byte 1, the RTU request in bytes 2-9, and
    // 0xAA in byte 10.
    if (packet[0] != kUsbStart || length != 8 || packet[2 + length] != kUsbEnd) {
        if (o_.verbose)
            std::fprintf(stderr, "sim: USB packet %s is no request\n",
                         HexBytes(packet, 12).c_str());
        return;
    }
    const uint8_t* rtu = packet + 2;
    // The CRC covers the first six bytes and arrives low byte first, in rtu[6] and then rtu[7].
    if (UsbCrc(rtu, 6) != (rtu[6] | rtu[7] << 8)) {
        if (o_.verbose) std::fprintf(stderr, "sim: USB request with a bad CRC ignored\n");
        return;
    }
    const int station = rtu[0];
    const int function = rtu[1];
    if (!Serves(station)) return;
    const uint64_t number = ++requests_;
    const Fault* fault = FaultFor(number);
    if (o_.verbose)
        std::fprintf(stderr, "sim: #%llu station %d <- %s%s%s\n",
                     static_cast<unsigned long long>(number), station,
                     HexBytes(rtu, length).c_str(), fault ? "  fault " : "",
                     fault ? FaultName(fault->kind) : "");
    if (silenced_.count(station)) return;
    // 2. The drive (or the register map) decides.
    const uint16_t address = static_cast<uint16_t>(rtu[2] << 8 | rtu[3]);
    const uint16_t argument = static_cast<uint16_t>(rtu[4] << 8 | rtu[5]);
    uint16_t values[kUsbMaxReadRegisters] = {};
    sim::Answer a = sim::Answer::IllegalFunction;
    if (function == 3 && (argument < 1 || argument > kUsbMaxReadRegisters)) {
        a = sim::Answer::IllegalValue;
    } else if (function == 3 || function == 6) {
        if (Drive* drive = plant_.Find(station)) {
            a = function == 3 ? drive->Read(address, argument, values, NowUs(receivedAt))
                              : drive->Write(address, argument, NowUs(receivedAt));
            NoteChanges();
        } else {
            modbus_mapping_t* m = maps_[station].get();
            const int index = address - m->start_registers;
            const int count = function == 3 ? argument : 1;
            // A read that runs past the end of the map is refused as a whole, for example a read
            // of 10 registers starting at the map's last register.
            if (index < 0 || index + count > m->nb_registers) {
                a = sim::Answer::IllegalAddress;
            } else {
                a = sim::Answer::Ok;
                for (int i = 0; function == 3 && i < count; ++i)
                    values[i] = m->tab_registers[index + i];
                if (function == 6) m->tab_registers[index] = argument;
            }
        }
    }
    // 3. The RTU answer, then the faults asked for.
    int answerStation = station;
    // The other station is put in before the CRC is worked out, so the answer still passes its CRC
    // check.
    if (fault && fault->kind == FaultKind::WrongStation) answerStation = station % 247 + 1;
    std::vector<uint8_t> answer{static_cast<uint8_t>(answerStation)};
    if (a != sim::Answer::Ok) {
        answer.push_back(static_cast<uint8_t>(function | 0x80));
        answer.push_back(static_cast<uint8_t>(a));
    } else if (function == 3) {
        answer.push_back(3);
        // A byte count, then each value high byte first: a read of 2 registers answers station, 3,
        // 4 and four data bytes before the CRC.
        answer.push_back(static_cast<uint8_t>(2 * argument));
        for (int i = 0; i < argument; ++i) {
            answer.push_back(static_cast<uint8_t>(values[i] >> 8));
            answer.push_back(static_cast<uint8_t>(values[i] & 0xFF));
        }
    } else {
        // A single write answers with the function, address and value it received.
        answer.insert(answer.end(), rtu + 1, rtu + 6);  // the echo
    }
    AppendCrc(answer);
    uint8_t out[kUsbPacket] = {};
    out[0] = kUsbStart;
    // The length byte counts the RTU answer with its CRC. A 10-register read gives 1 + 1 + 1 + 20
    // + 2 = 25 bytes, which puts the end byte at out[27].
    out[1] = static_cast<uint8_t>(answer.size());
    std::memcpy(out + 2, answer.data(), answer.size());
    out[2 + answer.size()] = kUsbEnd;
    if (fault) {
        switch (fault->kind) {
            // As on the line, the drive has already acted on a request whose answer is dropped.
            case FaultKind::Drop:
                return;
            case FaultKind::BadCrc:
                // Changes the CRC's high byte, the last byte before the end marker.
                out[2 + answer.size() - 1] ^= 0xFF;
                break;
            case FaultKind::Garbage:
                out[0] = 0x00;  // no start byte
                break;
            default:
                break;
        }
    }
    auto due = receivedAt + std::chrono::milliseconds(o_.turnaroundMs);
    if (fault && fault->kind == FaultKind::Late) due += std::chrono::milliseconds(o_.lateMs);
    if (!SleepUntil(due)) return;
    ::send(fd, out, sizeof out, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (o_.verbose)
        std::fprintf(stderr, "sim: #%llu station %d -> %s\n",
                     static_cast<unsigned long long>(number), station,
                     HexBytes(out + 2, answer.size()).c_str());
}

// One loop serves every medium. Each turn rebuilds the poll set: the line or listening socket at
// 0, the signal pipe at 1, the control socket at 2 with its clients from 3 when --control is
// given, then the USB connections from usbBase. It also saves the state file when the save is due.
void DriveSim::Serve() {
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!gStop) {
        std::vector<pollfd> fds = {{lineFd_, POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
        if (controlFd_ >= 0) fds.push_back({controlFd_, POLLIN, 0});
        for (const auto& c : controlClients_) fds.push_back({c.fd, POLLIN, 0});
        const size_t usbBase = fds.size();
        for (int fd : usbClients_) fds.push_back({fd, POLLIN, 0});
        // The loop wakes at least once a second; a pending save shortens the wait to its due time.
        int timeoutMs = 1000;
        if (saveDue_) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*saveDue_ - Clock::now());
            timeoutMs = static_cast<int>(std::clamp<long long>(left.count(), 0, 1000));
            // The save is due now: it is written and poll is skipped for this turn.
            if (timeoutMs == 0) {
                SaveState();
                continue;
            }
        }
        int r = ::poll(fds.data(), fds.size(), timeoutMs);
        // EINTR from a signal is not treated as an error; the gStop check just after it ends the
        // loop.
        if (r < 0 && errno != EINTR) break;
        if (gStop) break;
        if (r > 0 && controlFd_ >= 0) {
            // Control clients are read from the last one down, because ReadControl may erase the
            // one it reads; new connections are accepted afterwards and are polled from the next
            // turn on.
            for (size_t i = controlClients_.size(); i-- > 0;)
                if (fds[3 + i].revents) ReadControl(i);
            if (fds[2].revents & POLLIN) AcceptControl();
        }
        if (!o_.usbSocket.empty()) {
            // With USB, the line descriptor is a listening socket and every request arrives on a
            // connection, so the RTU and CAN paths below are never reached.
            if (r <= 0) continue;
            // Connections first (an unplug from the control socket may have closed some).
            for (size_t i = usbClients_.size(); i-- > 0;)
                if (usbBase + i < fds.size() && fds[usbBase + i].revents) ServeUsb(i);
            // New connections are accepted only if the listening socket is still the polled
            // descriptor; an 'unplug' or 'plug' handled earlier in this turn changes lineFd_.
            if (fds[0].fd >= 0 && fds[0].fd == lineFd_ && (fds[0].revents & POLLIN)) AcceptUsb();
            continue;
        }
        if (r <= 0 || !(fds[0].revents & POLLIN)) {
            // A pty master with no client keeps reporting a hangup, so poll returns at once; the
            // short sleep keeps the loop from spinning.
            if (fds[0].revents & (POLLHUP | POLLERR)) ::usleep(10000);  // no peer yet
            continue;
        }
        if (!o_.canSocket.empty()) {
            ServeCan();
            continue;
        }
        // Reads one frame and checks its CRC for the first station; a positive length means a
        // request addressed to it.
        int n = modbus_receive(line_.get(), request);
        if (n > 0) {
            Answer(request, n, o_.stations.front());
            continue;
        }
        if (n < 0) {
            if (o_.verbose)
                std::fprintf(stderr, "sim: request ignored: %s\n", modbus_strerror(errno));
            continue;
        }
        // n == 0: a request for another station. libmodbus now expects that station's
        // answer to follow on the line; nobody else answers here, so start afresh.
        const int station = request[0];
        const int function = request[1];
        // A fresh context for the first station throws away whatever libmodbus expected next,
        // while the request's bytes stay in `request`.
        line_ = NewContext(lineFd_, o_.stations.front());
        // Only reads and single writes, whose RTU requests are 8 bytes long, are checked again;
        // other functions for other stations are ignored.
        if (!Serves(station) || (function != 3 && function != 6)) continue;
        // Check the request again as that station (its CRC has not been checked yet).
        Drain(checkPipe_[0]);
        // The request goes through the check pipe to check_, which is set to the station the
        // request names and verifies its CRC. The pipe is drained before and after, so no leftover
        // bytes mix into the next check.
        WriteAll(checkPipe_[1], request, 8);
        modbus_set_slave(check_.get(), station);
        uint8_t checked[MODBUS_RTU_MAX_ADU_LENGTH];
        int m = modbus_receive(check_.get(), checked);
        Drain(checkPipe_[0]);
        if (m > 0) {
            Answer(checked, m, station);
        } else if (o_.verbose) {
            std::fprintf(stderr, "sim: request for station %d ignored: %s\n", station,
                         m < 0 ? modbus_strerror(errno) : "not checked");
        }
    }
}

// Sets up and runs one simulator session; it returns 1 when any setup step fails and 0 once Serve
// returns.
int DriveSim::Run() {
    // The signal pipe is non-blocking for the handler; the check and out pipes stay blocking, so
    // modbus_receive and ReadExactly wait for their bytes.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(checkPipe_, O_CLOEXEC) != 0 ||
        ::pipe2(outPipe_, O_CLOEXEC) != 0) {
        std::perror("zmt-drive-sim: pipe");
        return 1;
    }
    // No SA_RESTART is set, so a signal interrupts blocking calls with EINTR and the loops see
    // gStop promptly. SIGPIPE is ignored, so a write to a closed control or USB connection fails
    // instead of ending the process.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // The maps, the control socket and the pipe contexts come before the medium, so the medium
    // line printed on stdout appears only once everything else is ready.
    if (!MakeMaps() || !OpenControl()) return 1;
    // check_ reads the check pipe's read end, and out_ writes into the out pipe's write end.
    check_ = NewContext(checkPipe_[0], o_.stations.front());
    out_ = NewContext(outPipe_[1], o_.stations.front());
    if (!check_ || !out_) return 1;
    if (!OpenLine()) return 1;
    if (o_.verbose) {
        std::string list;
        for (int s : o_.stations) list += (list.empty() ? "" : ",") + std::to_string(s);
        std::fprintf(stderr, "sim: stations %s, %d baud %d%c%d%s\n", list.c_str(), o_.baud,
                     o_.dataBits, o_.parity, o_.stopBits, o_.lineTiming ? ", line timing" : "");
    }
    Serve();
    // Writes any parameter changes that were still waiting for their save time.
    SaveState();
    if (!o_.canSocket.empty()) {
        ::close(lineFd_);
        ::unlink(o_.canSocket.c_str());
    } else if (!o_.usbSocket.empty()) {
        Unplug();
    } else if (!o_.pty) {
        modbus_close(line_.get());
    }
    for (const auto& c : controlClients_) ::close(c.fd);
    if (controlFd_ >= 0) {
        ::close(controlFd_);
        ::unlink(o_.controlSocket.c_str());
    }
    return 0;
}

void DriveSim::NoteChanges() {
    // A save time already set is kept, so a stream of changes is saved at most kSaveDelay after
    // the first one and is not pushed back by each new one.
    if (!saveDue_ && plant_.HasChanges()) saveDue_ = Clock::now() + kSaveDelay;
}

void DriveSim::SaveState() {
    // The due time is cleared before saving, so a failed save is reported once and is not tried
    // again until another change schedules a save.
    saveDue_.reset();
    std::string error;
    if (!plant_.SaveIfChanged(error)) std::fprintf(stderr, "zmt-drive-sim: %s\n", error.c_str());
}

bool DriveSim::OpenControl() {
    // Without --control there is no control socket, and that is not an error.
    if (o_.controlSocket.empty()) return true;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (o_.controlSocket.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "zmt-drive-sim: --control: the socket path is too long\n");
        return false;
    }
    std::memcpy(addr.sun_path, o_.controlSocket.c_str(), o_.controlSocket.size() + 1);
    controlFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Only our own user may steer the drives.
    const mode_t old = ::umask(0077);
    // bind creates the socket file under the process umask, so 0077 leaves it readable and
    // writable only by its owner; the old mask is put back right after.
    const bool bound = controlFd_ >= 0 &&
                       ::bind(controlFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       ::listen(controlFd_, 4) == 0;
    ::umask(old);
    if (!bound) {
        std::fprintf(stderr, "zmt-drive-sim: --control %s: %s\n", o_.controlSocket.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

void DriveSim::AcceptControl() {
    int fd = ::accept4(controlFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) controlClients_.push_back({fd, {}});
}

void DriveSim::ReadControl(size_t index) {
    ControlClient& c = controlClients_[index];
    char buf[512];
    ssize_t n = ::read(c.fd, buf, sizeof buf);
    // A closed or failed connection is closed and removed, and so is one holding more than 4096
    // bytes without a newline; EAGAIN only means nothing was ready to read.
    if (n <= 0 || c.pending.size() > 4096) {
        if (n < 0 && errno == EAGAIN) return;
        ::close(c.fd);
        controlClients_.erase(controlClients_.begin() + static_cast<long>(index));
        return;
    }
    c.pending.append(buf, static_cast<size_t>(n));
    // Each complete line is answered at once; a partial line at the end waits in pending for the
    // rest.
    for (size_t nl; (nl = c.pending.find('\n')) != std::string::npos;) {
        const std::string answer = ControlCommand(c.pending.substr(0, nl)) + "\n";
        c.pending.erase(0, nl + 1);
        WriteAll(c.fd, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
    }
}

// "silence S", "revive S", "trip S KIND": one line in, "ok" or "error: ..." out.
std::string DriveSim::ControlCommand(const std::string& line) {
    // At most three words are taken from the line, and anything after the third is ignored.
    std::istringstream in(line);
    std::string verb, stations, kind;
    in >> verb >> stations >> kind;
    std::vector<int> list;
    if (verb.empty()) return "error: empty command";
    if (verb == "unplug" || verb == "plug") {
        if (o_.usbSocket.empty()) return "error: '" + verb + "' needs --usb";
        if (verb == "unplug") {
            Unplug();
        } else if (unplugged_ && !OpenUsb()) {
            return "error: cannot serve on " + o_.usbSocket;
        }
        if (o_.verbose) std::fprintf(stderr, "sim: control: %s\n", line.c_str());
        return "ok";
    }
    if (!ParseStationList(stations, list)) return "error: '" + stations + "' names no stations";
    // Every station is checked before any change is made, so a list naming a station that is not
    // simulated changes nothing.
    for (int s : list)
        if (!Serves(s)) return "error: station " + std::to_string(s) + " is not simulated";
    if (verb == "silence") {
        silenced_.insert(list.begin(), list.end());
    } else if (verb == "revive") {
        for (int s : list) silenced_.erase(s);
    } else if (verb == "trip") {
        // Stops at the first station that is not a drive or has no such alarm; stations before it
        // in the list have already tripped.
        for (int s : list) {
            Drive* d = plant_.Find(s);
            if (!d) return "error: station " + std::to_string(s) + " is no drive";
            if (!d->TripNow(kind, NowUs(Clock::now())))
                return "error: station " + std::to_string(s) + " has no alarm '" + kind + "'";
        }
        NoteChanges();
    } else {
        return "error: unknown command '" + verb + "' (silence, revive, trip, unplug, plug)";
    }
    if (o_.verbose) std::fprintf(stderr, "sim: control: %s\n", line.c_str());
    return "ok";
}

}  // namespace
}  // namespace zmt::sim

// Exit status 2 for bad options, with the usage text on stderr; 0 for --help; otherwise whatever
// Run returns.
int main(int argc, char** argv) {
    zmt::sim::SimOptions options;
    std::string error;
    if (!zmt::sim::ParseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "zmt-drive-sim: %s\n\n%s", error.c_str(), zmt::sim::SimUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(zmt::sim::SimUsage(), stdout);
        return 0;
    }
    return zmt::sim::DriveSim(options).Run();
}
