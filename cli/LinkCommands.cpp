// ports, read, write, bench, scan, params read: exchanges with drives over the real runtime.
// A command sets up what the program sets up (the bus part: queues and exchange thread; the
// RS-485, CAN or USB link and its link thread) and takes part in the bus as a "ServerThread" of its
// own: requests go onto the request queue, replies come back through the exchange thread. It
// links no UI.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "comm/BusSearch.h"
#include "comm/CanLink.h"
#include "comm/LinkThread.h"
#include "comm/SerialLink.h"
#include "comm/SerialPorts.h"
#include "comm/UsbLink.h"
#include "core/BlockPlanner.h"
#include "core/BusContext.h"
#include "core/BusParticipant.h"
#include "core/ChangeNotice.h"
#include "core/CommandLine.h"
#include "core/HexText.h"
#include "core/JsonText.h"
#include "data/CommSettings.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ParameterText.h"
#include "data/ProgramSettings.h"
#include "data/ProjectDevice.h"
#include "data/ResourceTexts.h"
#include "data/TextNumbers.h"
#include "data/Utf8ToAnsi.h"
#include "drivers/can/CanAdapter.h"
#include "drivers/serial/SerialDriver.h"
#include "drivers/serial/SerialPortMap.h"
#include "drivers/usb/UsbDevice.h"

namespace zmt::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExitOk = 0;
constexpr int kExitNoAnswer = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPort = 3;
constexpr int kReplyMarginMs = 2000;  // beyond the link's own timeouts, before giving up

enum class Kind { Read, Write, Bench, Scan, Params };

// The search reads the first state word, where every drive of the catalog keeps it.
constexpr long kScanDefaultRegister = 0x2000;
constexpr int kScanDefaultTimeoutMs = 30;

const char* UsageText(Kind kind) {
    switch (kind) {
        case Kind::Read:
            return "usage: zmt-cli read (--port <COMn|path> | --can <SOCKET|IFACE> |\n"
                   "                     --usb <usb|SOCKET>) --station S\n"
                   "                    --register R [--registers N] [line options] [--trace] "
                   "[--stats]\n";
        case Kind::Write:
            return "usage: zmt-cli write (--port <COMn|path> | --can <SOCKET|IFACE> |\n"
                   "                      --usb <usb|SOCKET>) --station S\n"
                   "                     --register R --value V [line options] [--trace] "
                   "[--stats]\n";
        case Kind::Bench:
            return "usage: zmt-cli bench (--port <COMn|path> | --can <SOCKET|IFACE> |\n"
                   "                      --usb <usb|SOCKET>) --station S\n"
                   "                     --register R --repeat N [line options] [--trace] "
                   "[--stats]\n";
        case Kind::Scan:
            return "usage: zmt-cli scan (--port <COMn|path> | --can <SOCKET|IFACE>) [--from 1]\n"
                   "                    [--to 247] [--timeout 30]\n"
                   "                    [--register 0x2000] [line options] [--trace] [--stats]\n"
                   "Reads one register at every station of the range, each once, and prints\n"
                   "'S answered' or 'S exception E' per answering station, then a summary.\n"
                   "Ctrl-C ends the search early (the summary is still printed).\n";
        case Kind::Params:
            return "usage: zmt-cli params read (--port <COMn|path> | --can <SOCKET|IFACE> |\n"
                   "                            --usb <usb|SOCKET>)\n"
                   "                           --station S --db FILE [--json] [line options]\n"
                   "Reads every parameter of the device database FILE (a name such as AV600.db\n"
                   "is looked up in DataBase/ beside the program) from the drive and prints\n"
                   "'code name value', the value as the program shows it. A station that\n"
                   "leaves two requests in a row unanswered is not asked on: the rest is 'not\n"
                   "read'. Exit status 1 when any parameter had no answer, an exception or was\n"
                   "not read; 3 when the link's device went away.\n";
    }
    return "";
}

void PrintUsage(Kind kind, FILE* out) {
    std::fputs(UsageText(kind), out);
    std::fputs(
        "line options: [--baud 9600] [--parity N|O|E|M|S] [--data-bits 8] [--stop-bits 1]\n"
        "              [--timeout 100] [--resends 1]\n"
        "CAN options:  [--bitrate 1000] (kbit/s) [--adapter-type 3] (1 USBCAN1, 2 USBCAN2,\n"
        "              3 USBCAN_2E_U); --can takes the simulator's socket (a path, as given to\n"
        "              zmt-drive-sim --can) or a SocketCAN interface such as can0\n"
        "USB:          --usb usb is the device 0804:0201; --usb SOCKET the simulator's socket\n"
        "              (as given to zmt-drive-sim --usb); a read carries one register\n"
        "Registers and values are decimal or 0x hex.\n",
        out);
}

struct LinkOptions {
    std::string port;
    std::string can;  // a socket path or an interface name
    std::string usb;  // "usb" (the real device) or a socket path
    int bitrate = 1000;
    int adapterType = kCanTypeUsbCan2EU;
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    int timeoutMs = 100;
    int resends = 1;
    long station = -1;
    long reg = -1;
    long count = 1;
    long value = -1;
    long repeat = -1;
    long from = 1;
    long to = 247;
    bool trace = false;
    std::string db;     // params: the device database
    bool json = false;  // params: JSON instead of lines
    bool stats = false;
};

bool ParseNumber(const std::string& text, long min, long max, long& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    long v = std::strtol(text.c_str(), &end, hex ? 16 : 10);
    if (!end || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

// The options of a command of this kind: the link options and the command's own.
std::vector<CommandLineOption> OptionsOf(Kind kind) {
    std::vector<CommandLineOption> options = LinkOptionTable();
    options.insert(options.end(), {{"--stats", false}, {"--station", true}, {"--register", true}});
    switch (kind) {
        case Kind::Read:
            options.push_back({"--registers", true});
            break;
        case Kind::Write:
            options.push_back({"--value", true});
            break;
        case Kind::Bench:
            options.push_back({"--repeat", true});
            break;
        case Kind::Scan:
            options.insert(options.end(), {{"--from", true}, {"--to", true}});
            break;
        case Kind::Params:
            options.insert(options.end(), {{"--db", true}, {"--json", false}});
            break;
    }
    return options;
}

// Parses the options; an empty error means success. With -h or --help, `help` is set and
// nothing else counts.
std::string ParseLinkOptions(const Args& args, Kind kind, LinkOptions& o, bool* help = nullptr) {
    const ParsedCommandLine line = ParseCommandLine(args, OptionsOf(kind));
    if (help) *help = line.help;
    if (line.help) return {};
    if (!line.error.empty()) return line.error;
    for (const CommandLineItem& item : line.items) {
        const std::string& a = item.name;
        const std::string& v = item.value;
        if (a == "--trace") {
            o.trace = true;
            continue;
        }
        if (a == "--json") {
            o.json = true;
            continue;
        }
        if (a == "--stats") {
            o.stats = true;
            continue;
        }
        long n = 0;
        auto number = [&](long min, long max, auto& field) {
            if (!ParseNumber(v, min, max, n))
                return a + ": '" + v + "' is not a number from " + std::to_string(min) + " to " +
                       std::to_string(max);
            field = static_cast<std::remove_reference_t<decltype(field)>>(n);
            return std::string();
        };
        std::string e;
        if (a == "--port") {
            o.port = v;
        } else if (a == "--can") {
            o.can = v;
        } else if (a == "--usb") {
            o.usb = v;
        } else if (a == "--bitrate") {
            e = number(5, 1000, o.bitrate);
            uint8_t t0, t1;
            if (e.empty() && !CanTimingOfBitRate(o.bitrate, t0, t1))
                e = "--bitrate: use 1000, 800, 500, 250, 125, 100, 50 or 20 (kbit/s)";
        } else if (a == "--adapter-type") {
            e = number(1, 3, o.adapterType);
        } else if (a == "--baud") {
            e = number(1, 4000000, o.baud);
            if (e.empty() && !IsSupportedBaudRate(o.baud))
                e = "--baud: use 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600 or 115200";
        } else if (a == "--parity") {
            if (v.size() != 1 || !IsSupportedParity(v[0]))
                e = "--parity: use N, O, E, M or S";
            else
                o.parity = v[0];
        } else if (a == "--data-bits") {
            e = number(6, 8, o.dataBits);
        } else if (a == "--stop-bits") {
            e = number(1, 2, o.stopBits);
        } else if (a == "--timeout") {
            e = number(1, 60000, o.timeoutMs);
        } else if (a == "--resends") {
            e = number(0, 100, o.resends);
        } else if (a == "--station") {
            e = number(1, 247, o.station);
        } else if (a == "--register") {
            e = number(0, 0xFFFF, o.reg);
        } else if (a == "--registers") {
            e = number(1, static_cast<long>(kFrameMaxRegisters), o.count);
        } else if (a == "--value") {
            e = number(0, 0xFFFF, o.value);
        } else if (a == "--repeat") {
            e = number(1, 1000000, o.repeat);
        } else if (a == "--from") {
            e = number(1, 247, o.from);
        } else if (a == "--to") {
            e = number(1, 247, o.to);
        } else if (a == "--db") {
            o.db = v;
        }
        if (!e.empty()) return e;
    }
    if (int(!o.port.empty()) + int(!o.can.empty()) + int(!o.usb.empty()) != 1)
        return "give one of --port, --can and --usb";
    if (!o.can.empty() && o.count > 1) return "--registers: CAN reads one register at a time";
    if (!o.usb.empty() && o.count > 1) return "--registers: USB reads one register at a time";
    if (kind == Kind::Scan && !o.usb.empty())
        return "scan: the bus search runs over --port or --can";
    if (kind == Kind::Scan) {
        if (o.from > o.to) return "--from must not be above --to";
        if (o.reg < 0) o.reg = kScanDefaultRegister;
        return {};
    }
    if (o.station < 0) return "--station is required";
    if (kind == Kind::Params) return o.db.empty() ? "--db is required" : std::string();
    if (o.reg < 0) return "--register is required";
    if (kind == Kind::Write && o.value < 0) return "--value is required";
    if (kind == Kind::Bench && o.repeat < 0) return "--repeat is required";
    return {};
}

// Where --port points: a COM number, or a device path handed to the link as it is.
struct PortChoice {
    int number = 0;
    std::string path;  // empty: the device the number stands for
};

// "COM3" or "3": that number; anything else is a device path, opened directly (under the
// number it already has, else under the highest number, for this run only).
std::optional<PortChoice> ResolvePort(const std::string& port, std::string& error) {
    std::string digits = port;
    if (digits.size() > 3 && (digits.compare(0, 3, "COM") == 0 || digits.compare(0, 3, "com") == 0))
        digits = digits.substr(3);
    long n;
    if (ParseNumber(digits, 0, 1000000, n))
        return PortChoice{static_cast<int>(n), {}};  // range checked on open
    if (port.find('/') == std::string::npos) {
        error = "--port: '" + port + "' is neither COMn nor a device path";
        return std::nullopt;
    }
    PortChoice choice{kSerialPortMax, port};
    for (const auto& e : ListSerialPortMap())
        if (e.path == port) choice.number = e.number;
    return choice;
}

// What the link has for the user goes to stderr.
class StderrPoster : public NoticePoster {
  public:
    void Post(ChangeNotice notice) override {
        if (const auto* t = std::get_if<LinkTextNotice>(&notice))
            std::fprintf(stderr, "%s: %s\n", t->caption.c_str(), t->text.c_str());
        else if (const auto* lost = std::get_if<LinkLostNotice>(&notice))
            std::fprintf(stderr, "zmt-cli: %s\n", lost->reason.c_str());
        else if (const auto* warning = std::get_if<LinkWarningNotice>(&notice))
            std::fprintf(stderr, "zmt-cli: %s\n", LinkWarningText(*warning, false).c_str());
    }
};

// The USB target of --usb: "usb" is the real device, anything else the simulator's socket.
std::string UsbTargetOf(const std::string& option) {
    return option == "usb" ? "usb" : "sim:" + option;
}

FrameTrace StderrTrace() {
    const auto t0 = Clock::now();
    return [t0](TraceDirection dir, const uint8_t* bytes, size_t length) {
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        std::fprintf(stderr, "[%10.6f] %s %s\n", s, dir == TraceDirection::Sent ? "TX" : "RX",
                     HexBytes(bytes, length).c_str());
    };
}

// The command's own bus participant: replies arrive in its queue. It has no thread of its
// own; the command waits on the queue.
class CliParticipant : public BusParticipant {
  public:
    // Room for the reply of every request a command may queue (a fast link answers a
    // whole batch before this thread looks).
    CliParticipant()
        : BusParticipant(kServerThreadName, kRequestQueueCapacity + kPriorityRequestQueueCapacity) {
        ClaimOrigins(kOriginTool, kOriginToolLast);
    }
    ~CliParticipant() override { Shutdown(); }

    // The next frame, or nothing once `deadline` has passed.
    std::optional<CommFrame> WaitFrame(Clock::time_point deadline) {
        CommFrame f;
        while (!Queue().Pop(f)) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            WaitForWork(static_cast<int>(std::min<long long>(left.count(), kWorkerCycleMs)));
        }
        return f;
    }
};

// The longest zmt-cli waits at its end for answers of slow stations still on their way.
constexpr std::chrono::milliseconds kLastAnswersWait{4000};

// Everything a link command needs, set up and torn down in the program's order.
class LinkSession {
  public:
    explicit LinkSession(const LinkOptions& o) : o_(o) {}
    ~LinkSession() {
        if (link_ && link_->IsOpen()) {
            // An answer of this run still on its way would be the next run's first answer.
            if (LinkThread* t = link_->GetLinkThread()) t->WaitForDueAnswers(kLastAnswersWait);
            link_->Close();
        }
        link_.reset();
        if (canLink_ && canLink_->IsOpen()) canLink_->Close();
        canLink_.reset();
        if (usbLink_ && usbLink_->IsOpen()) usbLink_->Close();
        usbLink_.reset();
        participant_.Shutdown();
        bus_.StopWorkers();
    }

    // 0, or the exit status for a port that cannot be opened.
    int Open(std::string& error) {
        if (!o_.can.empty()) return OpenCan(error);
        if (!o_.usb.empty()) return OpenUsb(error);
        auto port = ResolvePort(o_.port, error);
        if (!port) return kExitUsage;
        bus_.CreateSharedQueues();
        ExChangeThread* exchange = bus_.StartExchangeThread();
        exchange->Attach(&participant_);

        SerialSettings& line = settings_.serial;
        line.comPort = port->number;
        line.baudRate = o_.baud;
        line.parity = o_.parity;
        line.dataBits = o_.dataBits;
        line.stopBits = o_.stopBits;
        line.commTimeoutMs = o_.timeoutMs;
        line.resendCount = o_.resends;
        link_ = std::make_unique<SerialLink>(bus_, line, &notices_);
        link_->SetDevicePath(port->path);
        if (o_.trace) link_->SetTrace(StderrTrace());
        if (!link_->Open()) {
            error = link_->LastError();
            return kExitPort;
        }
        thread_ = link_->GetLinkThread();
        NoteResends();
        return 0;
    }

    // The open link's loop (RS-485 or CAN).
    LinkThread* Thread() const { return thread_; }
    // The line statistics the link counted.
    const LineStats& Stats() { return bus_.Stats(); }

    int OpenCan(std::string& error) {
        bus_.CreateSharedQueues();
        bus_.StartExchangeThread()->Attach(&participant_);
        CanSettings& can = settings_.can;
        can.commTimeoutMs = o_.timeoutMs;
        can.resendCount = o_.resends;
        can.adapter = o_.can.find('/') != std::string::npos ? "sim:" + o_.can : o_.can;
        canLink_ = std::make_unique<CanLink>(bus_, can, &notices_);
        canLink_->SetCanType(o_.adapterType);
        canLink_->SetBaudRate(o_.bitrate);
        if (o_.trace) canLink_->SetTrace(StderrTrace());
        if (!canLink_->Open()) {
            error = canLink_->LastError();
            return kExitPort;
        }
        thread_ = canLink_->GetLinkThread();
        NoteResends();
        return 0;
    }

    int OpenUsb(std::string& error) {
        bus_.CreateSharedQueues();
        bus_.StartExchangeThread()->Attach(&participant_);
        UsbSettings& usb = settings_.usb;
        usb.commTimeoutMs = o_.timeoutMs;
        usb.resendCount = o_.resends;
        usb.device = UsbTargetOf(o_.usb);
        usbLink_ = std::make_unique<UsbLink>(bus_, usb, &notices_);
        if (o_.trace) usbLink_->SetTrace(StderrTrace());
        if (!usbLink_->Open()) {
            error = usbLink_->LastError();
            return kExitPort;
        }
        thread_ = usbLink_->GetLinkThread();
        NoteResends();
        return 0;
    }

    // Whether the open link's device went away (a USB device or a serial adapter unplugged,
    // the far end of the line closed, the CAN adapter's socket gone).
    bool LinkLost() const {
        return (usbLink_ && usbLink_->DeviceGone()) || (thread_ && thread_->ChannelLost());
    }

    void NoteResends() {
        if (o_.resends < 1)
            std::fprintf(stderr,
                         "zmt-cli: note: the link resends an unanswered request at least once\n");
    }

    // One exchange: the reply or timeout frame, or nothing when the runtime did not answer.
    // Each exchange has a mark of its own: a reply to an earlier exchange (one given up on)
    // is never this one's.
    std::optional<CommFrame> Exchange(const CommFrame& request) {
        CommFrame marked = request;
        marked.origin = nextMark_;
        nextMark_ =
            nextMark_ == kOriginToolLast ? kOriginTool : static_cast<uint16_t>(nextMark_ + 1);
        if (!bus_.RequestQueue()->Push(marked)) return std::nullopt;
        // The link answers every request it serves within its longest exchange.
        const auto deadline =
            Clock::now() + thread_->LongestExchange() + std::chrono::milliseconds(kReplyMarginMs);
        for (;;) {
            auto reply = participant_.WaitFrame(deadline);
            if (!reply || reply->origin == marked.origin) return reply;
        }
    }

    SerialPortThread* Link() const { return link_ ? link_->GetLinkThread() : nullptr; }

  private:
    const LinkOptions& o_;
    BusContext bus_;
    CommSettings settings_;
    StderrPoster notices_;
    CliParticipant participant_;
    std::unique_ptr<SerialLink> link_;
    std::unique_ptr<CanLink> canLink_;
    std::unique_ptr<UsbLink> usbLink_;
    LinkThread* thread_ = nullptr;     // the open link's thread
    uint16_t nextMark_ = kOriginTool;  // the next exchange's
};

// The USB device's own round trip for one read, without the runtime: a second connection
// to the simulated device sends the request packet and waits for the answer directly. The
// median in ms; nothing when it cannot be measured (a real device opens only once).
std::optional<double> UsbRoundTripMs(const LinkOptions& o, const CommFrame& request) {
    UsbOpenFailure failure;
    std::string error;
    auto device = OpenUsbDevice(UsbTargetOf(o.usb), nullptr, failure, error);
    if (!device) return std::nullopt;
    uint8_t packet[kUsbPacketBytes];
    EncodeUsbRequest(request, packet);
    std::vector<double> ms;
    for (long i = 0; i < o.repeat; ++i) {
        const auto t = Clock::now();
        if (device->WritePacket(packet) != kUsbPacketSize) break;
        if (device->WaitPacket(std::chrono::milliseconds(o.timeoutMs)) != 1) continue;
        uint8_t answer[kUsbPacketBytes];
        device->TakePacket(answer);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    if (ms.empty()) return std::nullopt;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Prints the reply as the commands do; returns the exit status.
int PrintReply(const std::optional<CommFrame>& reply, const CommFrame& request) {
    if (!reply || reply->functionCode == kFuncNoAnswer) {
        std::printf("timeout\n");
        return kExitNoAnswer;
    }
    const CommFrame& f = *reply;
    if (f.functionCode == kFuncReadException || f.functionCode == kFuncWriteException) {
        std::printf("exception %u\n", f.data[0]);
        return kExitNoAnswer;
    }
    std::printf("%u 0x%04X", f.macAddress, f.RegisterAddress());
    if (request.functionCode == kFuncRead) {
        for (size_t i = 0; i < f.dataLength / 2u; ++i) std::printf(" %u", f.Word(i));
    } else {
        std::printf(" %u", f.Word(0));
    }
    std::printf("\n");
    return kExitOk;
}

volatile std::sig_atomic_t gScanCancelled = 0;

void OnScanInterrupt(int) {
    gScanCancelled = 1;
}

// The bus search: one line per answering station, then the summary.
int RunScan(LinkSession& session, const LinkOptions& o) {
    if (LinkThread* link = session.Thread()) link->SetSearchTiming(o.timeoutMs);
    gScanCancelled = 0;
    struct sigaction action {};
    action.sa_handler = OnScanInterrupt;
    struct sigaction previous {};
    ::sigaction(SIGINT, &action, &previous);
    const auto start = Clock::now();
    const SearchResult result = BusSearch::Run(
        static_cast<uint32_t>(o.from), static_cast<uint32_t>(o.to), static_cast<uint16_t>(o.reg),
        [&](const CommFrame& request) { return session.Exchange(request); },
        [](uint32_t, uint32_t, const SearchAnswer* a) {
            if (a && a->exception) {
                std::printf("%u exception %u\n", a->station, a->code);
            } else if (a) {
                std::printf("%u answered\n", a->station);
            }
            std::fflush(stdout);
            return gScanCancelled == 0;
        });
    ::sigaction(SIGINT, &previous, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("scan: %u stations, %zu answered, %.2f s%s\n", result.asked, result.answers.size(),
                seconds, result.cancelled ? " (cancelled)" : "");
    return result.answers.empty() ? kExitNoAnswer : kExitOk;
}

// --- params read ---------------------------------------------------------------------------

// What became of one parameter.
struct ParamResult {
    // NotRead: never asked, its station had stopped answering.
    enum class State { Pending, Read, NoAnswer, Exception, NotRead } state = State::Pending;
    uint16_t raw = 0;
    uint8_t exception = 0;
};

// The numbered text of a station that does not answer, in English (the command line's
// language), from the resource database beside the program.
std::string StationNoAnswerText(uint32_t station) {
    ResourceTexts texts;
    std::string text = "Station %d does not answer.";
    if (LoadResourceTexts(ResourceDatabasePath(), texts, nullptr, kResourceEnglish) &&
        static_cast<int>(texts.texts.size()) >= kTextStationNoAnswer)
        text = ResourceText(texts, kTextStationNoAnswer);
    return WithNumber(text, station);
}

// Reads every parameter of `db`: consecutive registers go out in blocks (the shared block
// planner, ten at a time) while `blocks` holds; a drive that refuses a block is read one
// register at a time from then on, starting with that block (a timeout is no refusal: the
// block stays whole). A station that leaves requests in a row unanswered, with nothing heard from
// it, is not asked on: the rest is not read, and stderr says so once.
std::vector<ParamResult> ReadParameters(LinkSession& session, const DeviceDatabase& db,
                                        uint32_t station, bool blocks) {
    const auto& params = db.parameters;
    std::vector<ParamResult> results(params.size());
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    size_t done = 0;
    auto show = [&] {
        if (progress) std::fprintf(stderr, "\rread %zu/%zu", done, params.size());
    };
    auto apply = [&](const RegisterBlock& block, const std::optional<CommFrame>& reply) {
        for (size_t index : block.entries) {
            ParamResult& r = results[index];
            const auto offset = static_cast<uint16_t>(params[index]->registerAddress - block.first);
            if (!reply || reply->functionCode == kFuncNoAnswer ||
                reply->RegisterAddress() != block.first) {
                r.state = ParamResult::State::NoAnswer;
            } else if (reply->functionCode == kFuncReadException) {
                r.state = ParamResult::State::Exception;
                r.exception = reply->data[0];
            } else if (reply->functionCode == kFuncRead && reply->dataLength == 2 * block.count) {
                r.state = ParamResult::State::Read;
                r.raw = reply->Word(offset);
            } else {
                r.state = ParamResult::State::NoAnswer;  // an answer of another length
            }
        }
        done += block.entries.size();
        show();
    };
    std::vector<uint16_t> registers;
    registers.reserve(params.size());
    for (const auto& p : params) registers.push_back(static_cast<uint16_t>(p->registerAddress));
    std::vector<RegisterBlock> plan = PlanBlocks(registers, BlockLimit(blocks));
    for (size_t b = 0; b < plan.size();) {
        const RegisterBlock block = plan[b];
        auto reply = session.Exchange(MakeReadRequest(station, block.first, block.count));
        // 1. A refused block: one register at a time from here on.
        if (block.count > 1 && reply && reply->functionCode == kFuncReadException) {
            std::vector<size_t> rest;
            std::vector<uint16_t> restRegisters;
            for (size_t k = b; k < plan.size(); ++k)
                for (size_t index : plan[k].entries) {
                    rest.push_back(index);
                    restRegisters.push_back(registers[index]);
                }
            std::vector<RegisterBlock> singles = PlanBlocks(restRegisters, 1);
            for (RegisterBlock& s : singles)
                for (size_t& e : s.entries) e = rest[e];
            plan.erase(plan.begin() + static_cast<std::ptrdiff_t>(b), plan.end());
            plan.insert(plan.end(), singles.begin(), singles.end());
            continue;
        }
        apply(block, reply);
        ++b;
        // 2. A station that stopped answering, or a link that went away: the rest is not
        //    read.
        const bool silent = reply && reply->functionCode == kFuncNoAnswer &&
                            reply->data[0] == kNoAnswerTimeout &&
                            reply->data[kNoAnswerSilentByte] >= kSilentRequestsToGiveUp;
        if ((silent || session.LinkLost()) && b < plan.size()) {
            size_t left = 0;
            for (size_t k = b; k < plan.size(); ++k)
                for (size_t index : plan[k].entries) {
                    results[index].state = ParamResult::State::NotRead;
                    ++left;
                }
            if (progress) std::fprintf(stderr, "\r%*s\r", 24, "");
            if (silent)
                std::fprintf(stderr, "zmt-cli: %s %zu parameters not read\n",
                             StationNoAnswerText(station).c_str(), left);
            return results;
        }
    }
    if (progress) std::fprintf(stderr, "\r%*s\r", 24, "");
    return results;
}

int RunParamsRead(LinkSession& session, const LinkOptions& o, const DeviceDatabase& db) {
    std::vector<std::string> problems;
    const ProgramSettings settings = LoadProgramSettings(problems);
    for (const std::string& p : problems) std::fprintf(stderr, "zmt-cli: %s\n", p.c_str());
    // Only RS-485 reads several registers in one request: a CAN frame and a USB packet carry
    // one register.
    const bool blocks = settings.blockReads && !o.port.empty();
    const auto results = ReadParameters(session, db, static_cast<uint32_t>(o.station), blocks);
    int status = kExitOk;
    if (o.json) std::printf("[");
    for (size_t i = 0; i < results.size(); ++i) {
        const ParameterRecord& p = *db.parameters[i];
        const ParamResult& r = results[i];
        std::string value;
        if (r.state == ParamResult::State::Read) {
            value = ParameterValueText(db, p, r.raw);
        } else {
            status = kExitNoAnswer;
            value = r.state == ParamResult::State::Exception
                        ? "exception " + std::to_string(r.exception)
                    : r.state == ParamResult::State::NotRead ? std::string("not read")
                                                             : std::string("no answer");
        }
        if (!o.json) {
            std::printf("%s %s %s\n", Utf8ToAnsi(p.code).c_str(), Utf8ToAnsi(p.name).c_str(),
                        value.c_str());
            continue;
        }
        std::printf("%s\n  {\"code\":\"%s\",\"register\":%d,\"name\":\"%s\",", i ? "," : "",
                    JsonEscape(Utf8ToAnsi(p.code)).c_str(), p.registerAddress,
                    JsonEscape(Utf8ToAnsi(p.name)).c_str());
        if (r.state == ParamResult::State::Read)
            std::printf("\"raw\":%u,\"value\":\"%s\"}", r.raw, JsonEscape(value).c_str());
        else
            std::printf("\"error\":\"%s\"}", value.c_str());
    }
    if (o.json) std::printf("\n]\n");
    return status;
}

// One line per station the link asked ("stats S: ..."); after a scan only the stations
// that answered or were heard at all.
void PrintStats(const LineStats& stats, Kind kind) {
    for (uint32_t s = 0; s < LineStats::kStations; ++s) {
        if (!stats.Asked(s)) continue;
        const StationStats st = stats.Snapshot(s);
        if (kind == Kind::Scan && st.answers == 0 && st.crcErrors == 0 && st.wrongStation == 0)
            continue;
        std::printf("stats %u: %s\n", s, FormatStationStats(st).c_str());
    }
}

int RunLinkCommand(const Args& args, Kind kind) {
    LinkOptions o;
    if (kind == Kind::Scan) o.timeoutMs = kScanDefaultTimeoutMs;
    bool help = false;
    std::string error = ParseLinkOptions(args, kind, o, &help);
    if (help) {
        PrintUsage(kind, stdout);
        return kExitOk;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "zmt-cli: %s\n", error.c_str());
        PrintUsage(kind, stderr);
        return kExitUsage;
    }
    // params: the database first, so that a bad file never opens the port.
    ProjectDevice device;
    if (kind == Kind::Params) {
        // A name is looked up beside the program, then in the working folder; a path is
        // taken as it is.
        std::string path = o.db;
        if (o.db.find('/') == std::string::npos) {
            path = DatabasePath(o.db);
            if (path.empty() ||
                (::access(path.c_str(), F_OK) != 0 && ::access(o.db.c_str(), F_OK) == 0))
                path = o.db;
        }
        if (path.empty() || LoadDeviceDatabase(path, &device, &error) != 1) {
            std::fprintf(stderr, "zmt-cli: %s: %s\n", o.db.c_str(),
                         error.empty() ? "not a device database file name" : error.c_str());
            return kExitUsage;
        }
    }
    LinkSession session(o);
    int status = session.Open(error);
    if (status != 0) {
        std::fprintf(stderr, "zmt-cli: %s\n", error.c_str());
        if (status == kExitUsage) PrintUsage(kind, stderr);
        return status;
    }

    const int rc = [&]() -> int {
        if (kind == Kind::Params) {
            const int result = RunParamsRead(session, o, *device.database);
            return session.LinkLost() ? kExitPort : result;
        }
        const uint32_t station = static_cast<uint32_t>(o.station);
        const uint16_t reg = static_cast<uint16_t>(o.reg);
        if (kind == Kind::Scan) return RunScan(session, o);
        if (kind == Kind::Read) {
            CommFrame req = MakeReadRequest(station, reg, static_cast<uint8_t>(o.count));
            const int result = PrintReply(session.Exchange(req), req);
            return session.LinkLost() ? kExitPort : result;
        }
        if (kind == Kind::Write) {
            CommFrame req = MakeWriteRequest(station, reg, static_cast<uint16_t>(o.value));
            const int result = PrintReply(session.Exchange(req), req);
            return session.LinkLost() ? kExitPort : result;
        }

        // bench: the time of each exchange, from the request entering the bus to its reply.
        CommFrame req = MakeReadRequest(station, reg, 1);
        std::vector<double> ms;
        long unanswered = 0;
        const auto start = Clock::now();
        for (long i = 0; i < o.repeat && !session.LinkLost(); ++i) {
            const auto t = Clock::now();
            auto reply = session.Exchange(req);
            const double took = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
            if (!reply || reply->functionCode != kFuncRead) {
                ++unanswered;
                continue;
            }
            ms.push_back(took);
        }
        const double total = std::chrono::duration<double>(Clock::now() - start).count();
        if (session.LinkLost()) return kExitPort;
        if (ms.empty()) {
            std::printf("timeout\n");
            return kExitNoAnswer;
        }
        std::sort(ms.begin(), ms.end());
        const size_t n = ms.size();
        const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
        std::printf("min %.3f ms\nmax %.3f ms\n", ms.front(), ms.back());
        if (unanswered) std::printf("unanswered %ld\n", unanswered);
        if (!o.can.empty()) {
            // What the runtime adds to each exchange beyond the adapter's own round trip.
            if (auto own = CanAdapterRoundTripMs(o.can, o.adapterType, o.bitrate, req, o.repeat,
                                                 o.timeoutMs))
                std::printf("adapter round trip median %.3f ms, runtime beyond it %.3f ms\n", *own,
                            median - *own);
        }
        if (!o.usb.empty()) {
            // What the runtime adds to each exchange beyond the device's own round trip.
            if (auto own = UsbRoundTripMs(o, req))
                std::printf("device round trip median %.3f ms, runtime beyond it %.3f ms\n", *own,
                            median - *own);
        }
        std::printf("bench: %ld requests, median %.3f ms, %.1f req/s\n", o.repeat, median,
                    total > 0 ? o.repeat / total : 0.0);
        return unanswered ? kExitNoAnswer : kExitOk;
    }();
    if (o.stats) PrintStats(session.Stats(), kind);
    return rc;
}

class SessionExchange : public LinkExchange {
  public:
    explicit SessionExchange(LinkOptions options) : o_(std::move(options)), session_(o_) {}
    int Open(std::string& error) { return session_.Open(error); }
    std::optional<CommFrame> Exchange(const CommFrame& request) override {
        return session_.Exchange(request);
    }

  private:
    LinkOptions o_;  // the session keeps a reference to it
    LinkSession session_;
};

}  // namespace

const char* LinkOptionsUsage() {
    return "link options: (--port <COMn|path> | --can <SOCKET|IFACE> | --usb <usb|SOCKET>)\n"
           "              [--baud 9600] [--parity N|O|E|M|S] [--data-bits 8] [--stop-bits 1]\n"
           "              [--timeout 100] [--resends 1] [--bitrate 1000] [--adapter-type 3]\n"
           "              [--trace]\n";
}

const std::vector<CommandLineOption>& LinkOptionTable() {
    static const std::vector<CommandLineOption> kLinkOptions = {
        {"--port", true},         {"--can", true},     {"--usb", true},     {"--bitrate", true},
        {"--adapter-type", true}, {"--baud", true},    {"--parity", true},  {"--data-bits", true},
        {"--stop-bits", true},    {"--timeout", true}, {"--resends", true}, {"--trace", false},
    };
    return kLinkOptions;
}

bool IsLinkOption(std::string_view name) {
    for (const CommandLineOption& o : LinkOptionTable()) {
        if (o.name == name) return true;
    }
    return false;
}

std::unique_ptr<LinkExchange> OpenLinkExchange(const Args& linkOptions, int& status,
                                               std::string& error) {
    Args link = linkOptions;
    // The station and register of a single exchange do not apply here.
    link.insert(link.end(), {"--station", "1", "--register", "0"});
    LinkOptions o;
    error = ParseLinkOptions(link, Kind::Read, o);
    if (!error.empty()) {
        status = kExitUsage;
        return nullptr;
    }
    auto exchange = std::make_unique<SessionExchange>(o);
    status = exchange->Open(error);
    if (status != 0) return nullptr;
    return exchange;
}

int CmdPorts(const Args& args) {
    const ParsedCommandLine line = ParseCommandLine(args, {});
    if (line.help) {
        std::printf(
            "usage: zmt-cli ports\n"
            "Lists COM<n>, device path and description of every serial port.\n"
            "Pin a number to a device in %s or with %s=\"1=/dev/pts/5\".\n",
            UserPortsConfigFile().c_str(), kSerialPortsEnv);
        return kExitOk;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "zmt-cli ports: %s\n", line.error.c_str());
        return kExitUsage;
    }
    std::vector<std::string> problems;
    auto ports = ListSerialPortMap({}, &problems);
    for (const auto& p : problems) std::fprintf(stderr, "zmt-cli: %s\n", p.c_str());
    for (const auto& e : ports)
        std::printf("COM%d\t%s\t%s\n", e.number, e.path.c_str(), e.description.c_str());
    if (ports.empty()) std::fprintf(stderr, "zmt-cli: no serial ports found\n");
    return kExitOk;
}

int CmdRead(const Args& args) {
    return RunLinkCommand(args, Kind::Read);
}
int CmdWrite(const Args& args) {
    return RunLinkCommand(args, Kind::Write);
}
int CmdParamsRead(const Args& args) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        PrintUsage(Kind::Params, stdout);
        return kExitOk;
    }
    if (args.empty() || args[0] != "read") {
        std::fprintf(stderr, "zmt-cli params: the only command is 'read'\n");
        PrintUsage(Kind::Params, stderr);
        return kExitUsage;
    }
    return RunLinkCommand(Args(args.begin() + 1, args.end()), Kind::Params);
}

int CmdBench(const Args& args) {
    return RunLinkCommand(args, Kind::Bench);
}
int CmdScan(const Args& args) {
    return RunLinkCommand(args, Kind::Scan);
}

}  // namespace zmt::cli
