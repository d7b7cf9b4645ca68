/*
 * Emulates the USB-CAN adapter call set on Linux over SocketCAN or a simulated datagram socket.
 * VCI_OpenDevice only records an Adapter, with its target, under its device type and index.
 * VCI_InitCAN resolves the bit rate and opens the socket, VCI_StartCAN marks the channel started,
 * and transmit, wait and receive then use its descriptor. Adapters are held by shared_ptr, so a
 * call that has found one keeps it alive after VCI_CloseDevice erases it. Most failing calls leave
 * their reason in a thread-local string read through VCI_LastErrorText.
 */
#include "drivers/can/CanAdapter.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/can.h>
#include <linux/can/netlink.h>
#include <linux/can/raw.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "drivers/SimulatedSocket.h"

namespace zmt {

namespace {

// One row per supported bit rate: the rate in kbit/s and the two timing bytes that name it.
// CanBitRateOfTiming and CanTimingOfBitRate search it linearly, one in each direction.
struct TimingRow {
    int32_t kbps;
    uint8_t timing0;
    uint8_t timing1;
};
constexpr std::array<TimingRow, 15> kTimings{{
    {1000, 0x00, 0x14},
    {800, 0x00, 0x16},
    {666, 0x80, 0xB6},
    {500, 0x00, 0x1C},
    {400, 0x80, 0xFA},
    {250, 0x01, 0x1C},
    {200, 0x81, 0xFA},
    {125, 0x03, 0x1C},
    {100, 0x04, 0x1C},
    {80, 0x83, 0xFF},
    {50, 0x09, 0x1C},
    {40, 0x87, 0xFF},
    {20, 0x18, 0x1C},
    {10, 0x31, 0x1C},
    {5, 0xBF, 0xFF},
}};

// Bit rate and its 32-bit reference value for device type 21. VCI_SetReference maps a value back
// to its rate, and CanReferenceOfBitRate goes the other way.
struct ReferenceRow {
    int32_t kbps;
    uint32_t value;
};
constexpr std::array<ReferenceRow, 10> kReferences{{
    {1000, 0x060003},
    {800, 0x060004},
    {500, 0x060007},
    {250, 0x1C0008},
    {125, 0x1C0011},
    {100, 0x160023},
    {50, 0x1C002C},
    {20, 0x1600B3},
    {10, 0x1C00E0},
    {5, 0x1C01C1},
}};

// Kept per thread, so the UI thread and the link thread each read the reason for their own last
// failure.
thread_local std::string tLastError;

// Stores the reason and returns 0, the failure result of the uint32_t calls, so a caller can write
// return Fail(...).
uint32_t Fail(std::string text) {
    tLastError = std::move(text);
    return 0;
}

// One opened adapter. The socket is closed when the last call using it has finished.
struct Adapter {
    std::string target;
    bool simulated = false;
    // Stays -1 until VCI_InitCAN opens the socket, and a non-negative value refuses a second init.
    // The destructor closes it once the last shared_ptr holder lets go.
    int fd = -1;
    // Set by VCI_SetReference or VCI_InitCAN. For SocketCAN it is the rate the interface must
    // already run at.
    int32_t kbps = 0;  // from the bit timing or the reference
    bool initialised = false;
    bool started = false;
    // The channel went away (set and read by the link thread that transmits and receives).
    std::atomic<bool> lost{false};
    // Written by MarkLost before lost turns true, so readers check lost first.
    std::string lostReason;
    ~Adapter() {
        if (fd >= 0) ::close(fd);
    }
};

using Key = std::pair<uint32_t, uint32_t>;

// Protects the adapter table and the targets.
std::mutex gMutex;
// Keyed by (device type, device index). An entry exists from VCI_OpenDevice until VCI_CloseDevice.
std::map<Key, std::shared_ptr<Adapter>> gAdapters;
// Targets chosen by SetCanAdapterTarget. A key without an entry falls back to DefaultTarget.
std::map<Key, std::string> gTargets;

// Errors that say the channel's socket will never carry a frame again: the simulator's end
// closed, the interface gone or down.
bool ChannelGoneError(int err) {
    return err == ECONNREFUSED || err == ENOTCONN || err == ECONNRESET || err == EPIPE ||
           err == ENODEV || err == ENXIO || err == ENETDOWN;
}

void MarkLost(Adapter& a, int err) {
    // Only the first loss records its reason; later errors on the same adapter leave it unchanged.
    if (a.lost.load()) return;
    a.lostReason = "the CAN adapter " + a.target + " went away (" + std::strerror(err) + ")";
    a.lost = true;
}

// Copies the shared_ptr under the lock, so the adapter outlives a concurrent close for as long as
// the caller holds the copy. Returns null when the adapter is not open.
std::shared_ptr<Adapter> Find(uint32_t devType, uint32_t devIndex) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gAdapters.find({devType, devIndex});
    return it == gAdapters.end() ? nullptr : it->second;
}

bool KnownDeviceType(uint32_t devType) {
    return devType == VCI_USBCAN1 || devType == VCI_USBCAN2 || devType == VCI_USBCAN_2E_U;
}

std::string DefaultTarget(uint32_t devIndex) {
    // A non-empty ZMT_CAN_ADAPTER replaces the default for every device index; otherwise device
    // index 1 gives "can1".
    if (const char* env = std::getenv(kCanAdapterEnv); env && *env) return env;
    return "can" + std::to_string(devIndex);
}

// The simulated adapter: datagrams of struct can_frame to zmt-drive-sim --can.
constexpr SimulatedTransport kSimulatedAdapter{"simulated CAN adapter", "--can", SOCK_DGRAM, true};

// For "can0" at 250 kbit/s this gives a bitrate of 250000 set between taking the link down and
// bringing it back up.
std::string BitrateCommand(const std::string& name, int32_t kbps) {
    return "sudo ip link set " + name + " down && sudo ip link set " + name + " type can bitrate " +
           std::to_string(kbps * 1000) + " && sudo ip link set " + name + " up";
}

// Checks the interface before creating a socket, so each failure can name its own remedy. Returns
// the bound descriptor, or -1 with the text in error.
int OpenSocketCan(const std::string& name, int32_t kbps, std::string& error) {
    // 1. The interface, its state and its bit rate, as the system has set them.
    const CanInterfaceInfo info = QueryCanInterface(name);
    if (!info.exists) {
        error = "CAN interface " + name +
                " does not exist: plug in the adapter, or choose another interface (ip link "
                "show lists them)";
        return -1;
    }
    // Only kind "can" carries a bit rate, so vcan interfaces skip this check. A reported rate of 0
    // is shown as "no bit rate".
    if (info.kind == "can" && info.bitrate != static_cast<uint32_t>(kbps) * 1000) {
        error = "CAN interface " + name + " runs at " +
                (info.bitrate ? std::to_string(info.bitrate / 1000) + " kbit/s"
                              : std::string("no bit rate")) +
                ", the settings ask for " + std::to_string(kbps) +
                " kbit/s; set it with: " + BitrateCommand(name, kbps);
        return -1;
    }
    // Runs after the rate check, so a down interface with the wrong rate gets the rate message.
    // For kind "can" both messages suggest the same command.
    if (!info.up) {
        error =
            "CAN interface " + name + " is down; bring it up with: " +
            (info.kind == "can" ? BitrateCommand(name, kbps) : "sudo ip link set " + name + " up");
        return -1;
    }
    // 2. A raw socket on it: extended frames whose service is an answer's.
    int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, CAN_RAW);
    if (fd < 0) {
        error = "CAN interface " + name + ": " + std::strerror(errno);
        return -1;
    }
    // The mask covers the extended flag, the remote flag and identifier bits 16 to 23. Only
    // extended data frames whose bits 16 to 23 equal 0x04, 0x05 or 0xFF pass.
    const canid_t mask = CAN_EFF_FLAG | CAN_RTR_FLAG | 0x00FF0000u;
    const can_filter filters[] = {
        {CAN_EFF_FLAG | 0x00040000u, mask},
        {CAN_EFF_FLAG | 0x00050000u, mask},
        {CAN_EFF_FLAG | 0x00FF0000u, mask},
    };
    ::setsockopt(fd, SOL_CAN_RAW, CAN_RAW_FILTER, filters, sizeof filters);
    sockaddr_can addr{};
    addr.can_family = AF_CAN;
    // if_nametoindex gives 0 for an unknown name. That case is tested before bind, so errno then
    // comes from the lookup.
    addr.can_ifindex = static_cast<int>(::if_nametoindex(name.c_str()));
    if (addr.can_ifindex == 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = "CAN interface " + name + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Masks the identifier to 29 or 11 bits according to ExternFlag and clamps DataLen to 8, so the
// copy stays within the frame. The memset leaves unused data bytes at 0.
void ToCanFrame(const VCI_CAN_OBJ& in, can_frame& out) {
    std::memset(&out, 0, sizeof out);
    out.can_id = in.ExternFlag ? ((in.ID & CAN_EFF_MASK) | CAN_EFF_FLAG) : (in.ID & CAN_SFF_MASK);
    if (in.RemoteFlag) out.can_id |= CAN_RTR_FLAG;
    out.can_dlc = in.DataLen > 8 ? 8 : in.DataLen;
    std::memcpy(out.data, in.Data, out.can_dlc);
}

// The reverse mapping. TimeStamp, TimeFlag and the other fields stay zero from the memset.
void FromCanFrame(const can_frame& in, VCI_CAN_OBJ& out) {
    std::memset(&out, 0, sizeof out);
    out.ExternFlag = (in.can_id & CAN_EFF_FLAG) ? 1 : 0;
    out.RemoteFlag = (in.can_id & CAN_RTR_FLAG) ? 1 : 0;
    out.ID = in.can_id & (out.ExternFlag ? CAN_EFF_MASK : CAN_SFF_MASK);
    out.DataLen = in.can_dlc > 8 ? 8 : in.can_dlc;
    std::memcpy(out.Data, in.data, out.DataLen);
}

}  // namespace

// Linear search; 0 for a pair not in the table, which VCI_InitCAN treats as failure.
int32_t CanBitRateOfTiming(uint8_t timing0, uint8_t timing1) {
    for (const auto& r : kTimings)
        if (r.timing0 == timing0 && r.timing1 == timing1) return r.kbps;
    return 0;
}

bool CanTimingOfBitRate(int32_t kbps, uint8_t& timing0, uint8_t& timing1) {
    for (const auto& r : kTimings) {
        if (r.kbps == kbps) {
            timing0 = r.timing0;
            timing1 = r.timing1;
            return true;
        }
    }
    return false;
}

bool CanReferenceOfBitRate(int32_t kbps, uint32_t& value) {
    for (const auto& r : kReferences) {
        if (r.kbps == kbps) {
            value = r.value;
            return true;
        }
    }
    return false;
}

// An empty target erases the entry so the default applies again. An adapter already open keeps the
// target it read when it was opened.
void SetCanAdapterTarget(uint32_t devType, uint32_t devIndex, std::string target) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (target.empty())
        gTargets.erase({devType, devIndex});
    else
        gTargets[{devType, devIndex}] = std::move(target);
}

// The lock covers only the table lookup; the default is computed after it is released.
std::string CanAdapterTarget(uint32_t devType, uint32_t devIndex) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gTargets.find({devType, devIndex});
        if (it != gTargets.end()) return it->second;
    }
    return DefaultTarget(devIndex);
}

const std::string& VCI_LastErrorText() {
    return tLastError;
}

// Only records the adapter and its target; no socket exists until VCI_InitCAN. A second open of
// the same key fails and leaves the first entry in place.
uint32_t VCI_OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t /*reserved*/) {
    if (!KnownDeviceType(devType))
        return Fail("unknown CAN adapter type " + std::to_string(devType));
    auto adapter = std::make_shared<Adapter>();
    adapter->target = CanAdapterTarget(devType, devIndex);
    adapter->simulated = IsSimulatedTarget(adapter->target);
    std::lock_guard<std::mutex> lock(gMutex);
    if (gAdapters.count({devType, devIndex}))
        return Fail("the CAN adapter " + adapter->target + " is already open");
    gAdapters[{devType, devIndex}] = std::move(adapter);
    return 1;
}

uint32_t VCI_CloseDevice(uint32_t devType, uint32_t devIndex) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Erasing drops the table's reference. The socket closes when a call still holding its own
    // copy returns.
    if (gAdapters.erase({devType, devIndex}) == 0) return Fail("the CAN adapter is not open");
    return 1;
}

// Only channel 0 exists. memcpy reads the value, so data needs no alignment. An unknown value
// leaves kbps unchanged.
uint32_t VCI_SetReference(uint32_t devType, uint32_t devIndex, uint32_t canIndex, uint32_t refType,
                          void* data) {
    auto a = Find(devType, devIndex);
    if (!a || canIndex != 0) return Fail("the CAN adapter is not open");
    if (refType != 0 || !data) return Fail("unsupported CAN adapter reference");
    uint32_t value;
    std::memcpy(&value, data, sizeof value);
    for (const auto& r : kReferences) {
        if (r.value == value) {
            a->kbps = r.kbps;
            return 1;
        }
    }
    return Fail("unknown CAN bit-rate reference value");
}

uint32_t VCI_InitCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                     const VCI_INIT_CONFIG* config) {
    auto a = Find(devType, devIndex);
    if (!a || canIndex != 0 || !config) return Fail("the CAN adapter is not open");
    if (a->fd >= 0) return Fail("the CAN channel is already initialised");
    const int32_t kbps = CanBitRateOfTiming(config->Timing0, config->Timing1);
    if (kbps == 0) return Fail("unknown CAN bit timing");
    // A reference set before (device type 21) names the rate the adapter uses.
    if (devType != VCI_USBCAN_2E_U || a->kbps == 0) a->kbps = kbps;
    std::string error;
    std::string path;
    // The socket is opened outside the lock, because OpenSocketCan queries netlink and can wait up
    // to a second. Only storing the result is locked.
    const int fd = IsSimulatedTarget(a->target, &path)
                       ? ConnectSimulatedSocket(kSimulatedAdapter, path, error)
                       : OpenSocketCan(a->target, a->kbps, error);
    if (fd < 0) return Fail(error);
    std::lock_guard<std::mutex> lock(gMutex);
    a->fd = fd;
    a->initialised = true;
    return 1;
}

// Only sets the flag that transmit, wait and receive require.
uint32_t VCI_StartCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex) {
    auto a = Find(devType, devIndex);
    if (!a || canIndex != 0) return Fail("the CAN adapter is not open");
    std::lock_guard<std::mutex> lock(gMutex);
    if (!a->initialised) return Fail("the CAN channel is not initialised");
    a->started = true;
    return 1;
}

uint32_t VCI_Transmit(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                      const VCI_CAN_OBJ* frames, uint32_t count) {
    auto a = Find(devType, devIndex);
    if (!a || canIndex != 0 || !a->started || !frames)
        return Fail("the CAN channel is not started");
    // A lost channel fails at once with the stored reason instead of attempting a send.
    if (a->lost.load()) return Fail(a->lostReason);
    uint32_t sent = 0;
    // One send per VCI_CAN_OBJ. The first failure stops the loop, and the count already sent is
    // returned: 2 when the third of five fails.
    for (; sent < count; ++sent) {
        can_frame f;
        ToCanFrame(frames[sent], f);
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = ::send(a->fd, &f, sizeof f, MSG_NOSIGNAL);
        if (n < 0 && ChannelGoneError(errno)) MarkLost(*a, errno);
        if (n != static_cast<ssize_t>(sizeof f)) {
            Fail(std::string("CAN transmit: ") + (n < 0 ? std::strerror(errno) : "short write"));
            break;
        }
    }
    return sent;
}

int VCI_WaitReceive(uint32_t devType, uint32_t devIndex, uint32_t canIndex, int32_t maxWaitMs) {
    // Widens to 64 bits before scaling, so even INT32_MAX milliseconds cannot overflow.
    return VCI_WaitReceiveUs(devType, devIndex, canIndex, int64_t{maxWaitMs} * 1000);
}

int VCI_WaitReceiveUs(uint32_t devType, uint32_t devIndex, uint32_t canIndex, int64_t maxWaitUs) {
    auto a = Find(devType, devIndex);
    if (!a || canIndex != 0 || !a->started || a->lost.load()) return -1;
    pollfd p{a->fd, POLLIN, 0};
    // A negative wait becomes 0, a pure poll. 2500000 us gives 2 s and 500000000 ns.
    const int64_t us = std::max<int64_t>(0, maxWaitUs);
    const timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    const int r = ::ppoll(&p, 1, &ts, nullptr);
    // An interrupted wait reports no frame yet rather than a failure.
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    if (p.revents & POLLIN) return 1;
    // An error or a hang-up on the socket: a channel gone for good is marked lost.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(a->fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && ChannelGoneError(err))
        MarkLost(*a, err);
    else if (p.revents & (POLLHUP | POLLNVAL))
        MarkLost(*a, ENODEV);
    return -1;
}

int VCI_ChannelLost(uint32_t devType, uint32_t devIndex, uint32_t canIndex, std::string* reason) {
    auto a = Find(devType, devIndex);
    if (!a || canIndex != 0 || !a->started) return -1;
    if (!a->lost.load()) return 0;
    if (reason) *reason = a->lostReason;
    return 1;
}

// Drains waiting frames without blocking. It polls only when nothing has been read and waitMs is
// positive, and only once: waitMs is then zeroed, so a second empty read ends the loop.
uint32_t VCI_Receive(uint32_t devType, uint32_t devIndex, uint32_t canIndex, VCI_CAN_OBJ* frames,
                     uint32_t capacity, int32_t waitMs) {
    auto a = Find(devType, devIndex);
    if (!a || canIndex != 0 || !a->started || !frames) {
        Fail("the CAN channel is not started");
        return kVciReceiveFailed;
    }
    uint32_t n = 0;
    while (n < capacity) {
        can_frame f;
        const ssize_t got = ::recv(a->fd, &f, sizeof f, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                if (ChannelGoneError(errno)) MarkLost(*a, errno);
                Fail(std::string("CAN receive: ") + std::strerror(errno));
                // Frames already copied are returned even when a later read fails; the error text
                // is still set.
                return n ? n : kVciReceiveFailed;
            }
            // Nothing (more) waiting: wait once for the first frame.
            if (n > 0 || waitMs <= 0) break;
            pollfd p{a->fd, POLLIN, 0};
            const int r = ::poll(&p, 1, waitMs);
            waitMs = 0;
            if (r <= 0) break;
            continue;
        }
        // A datagram of another size is skipped and not counted.
        if (got != static_cast<ssize_t>(sizeof f)) continue;  // not a CAN frame: dropped
        FromCanFrame(f, frames[n++]);
    }
    return n;
}

// Reports no error details: the struct is zeroed, and 1 is returned while the adapter is open.
uint32_t VCI_ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t /*canIndex*/,
                         VCI_ERR_INFO* info) {
    if (!info) return 0;
    std::memset(info, 0, sizeof *info);
    return Find(devType, devIndex) ? 1 : 0;
}

// Asks rtnetlink for one link by index and parses the single reply. Each failing step returns what
// has been filled so far: with netlink unavailable, exists is true but up is false and kind is
// empty.
CanInterfaceInfo QueryCanInterface(const std::string& name) {
    CanInterfaceInfo info;
    // Names of IFNAMSIZ bytes or more cannot name an interface, so they are not looked up.
    const unsigned index =
        name.empty() || name.size() >= IFNAMSIZ ? 0 : ::if_nametoindex(name.c_str());
    if (index == 0) return info;
    info.exists = true;
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return info;
    struct {
        nlmsghdr header;
        ifinfomsg link;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.link.ifi_family = AF_UNSPEC;
    request.link.ifi_index = static_cast<int>(index);
    // The whole reply must fit this buffer, which is aligned for nlmsghdr and filled by one recv
    // after at most one second of waiting.
    alignas(nlmsghdr) char buffer[16384];
    ssize_t length = -1;
    if (::send(fd, &request, request.header.nlmsg_len, 0) >= 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) > 0) length = ::recv(fd, buffer, sizeof buffer, 0);
    }
    ::close(fd);
    if (length <= 0) return info;
    // 1. The link message; 2. its IFLA_LINKINFO: the kind, and for "can" the bit timing.
    int remaining = static_cast<int>(length);
    // The netlink macros compare the kernel's unsigned lengths with the signed remainder.
#pragma GCC diagnostic ignored "-Wsign-compare"
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, remaining);
         h = NLMSG_NEXT(h, remaining)) {
        if (h->nlmsg_type != RTM_NEWLINK) continue;
        auto* link = static_cast<ifinfomsg*>(NLMSG_DATA(h));
        info.up = (link->ifi_flags & IFF_UP) != 0;
        int attrLength = static_cast<int>(IFLA_PAYLOAD(h));
        for (auto* a = IFLA_RTA(link); RTA_OK(a, attrLength); a = RTA_NEXT(a, attrLength)) {
            if (a->rta_type != IFLA_LINKINFO) continue;
            int infoLength = static_cast<int>(RTA_PAYLOAD(a));
            for (auto* i = static_cast<rtattr*>(RTA_DATA(a)); RTA_OK(i, infoLength);
                 i = RTA_NEXT(i, infoLength)) {
                if (i->rta_type == IFLA_INFO_KIND) {
                    const char* kind = static_cast<const char*>(RTA_DATA(i));
                    // strnlen bounds the kind by the attribute payload, so a kind without a
                    // terminating NUL is not read past its end.
                    info.kind.assign(kind, strnlen(kind, RTA_PAYLOAD(i)));
                } else if (i->rta_type == IFLA_INFO_DATA) {
                    int dataLength = static_cast<int>(RTA_PAYLOAD(i));
                    for (auto* d = static_cast<rtattr*>(RTA_DATA(i)); RTA_OK(d, dataLength);
                         d = RTA_NEXT(d, dataLength)) {
                        // The size test keeps the can_bittiming copy inside the attribute.
                        if (d->rta_type == IFLA_CAN_BITTIMING &&
                            RTA_PAYLOAD(d) >= sizeof(can_bittiming)) {
                            can_bittiming bt;
                            std::memcpy(&bt, RTA_DATA(d), sizeof bt);
                            info.bitrate = bt.bitrate;
                        }
                    }
                }
            }
        }
    }
    return info;
}

}  // namespace zmt
