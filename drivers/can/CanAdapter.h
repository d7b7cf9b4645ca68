#pragma once
// The USB-CAN adapter calls (VCI_) on Linux. An adapter is known by its device type and
// device index; each maps to a target:
//
//   - a SocketCAN interface name ("can0", "vcan0"): a raw CAN socket on that interface,
//     extended frames, filtered on the answer identifiers. The system sets the bit rate
//     (`ip link set can0 type can bitrate 250000`); InitCAN compares the interface's rate
//     with the one its bit timing asks for and fails with the command to run when they
//     differ;
//   - "sim:PATH" (or any path with a '/'): the simulated adapter, a UNIX datagram socket
//     to zmt-drive-sim --can PATH, carrying struct can_frame records.
//
// The default target of device index i is "can<i>"; SetCanAdapterTarget changes it (the
// settings' adapter choice) and the environment variable ZMT_CAN_ADAPTER overrides the
// default. Every call returns 1 on success; on failure VCI_LastErrorText says why. Open,
// init, start and close run on the UI thread, transmit and receive on the link thread; a
// close may overlap them (the call in progress finishes, later calls fail cleanly).

#include <cstdint>
#include <string>

namespace zmt {

// Adapter device types.
inline constexpr uint32_t VCI_USBCAN1 = 3;
inline constexpr uint32_t VCI_USBCAN2 = 4;
inline constexpr uint32_t VCI_USBCAN_2E_U = 21;

// One CAN frame as the calls carry it.
struct VCI_CAN_OBJ {
    uint32_t ID;  // 11 or 29 bits
    uint32_t TimeStamp;
    uint8_t TimeFlag;
    uint8_t SendType;  // 0 normal
    uint8_t RemoteFlag;
    uint8_t ExternFlag;  // 1: 29-bit identifier
    uint8_t DataLen;     // 0..8
    uint8_t Data[8];
    uint8_t Reserved[3];
};

// How a channel is initialised.
struct VCI_INIT_CONFIG {
    uint32_t AccCode;
    uint32_t AccMask;
    uint32_t Reserved;
    uint8_t Filter;
    uint8_t Timing0;  // bit timing: together they name the bit rate
    uint8_t Timing1;
    uint8_t Mode;  // 0 normal
};

struct VCI_ERR_INFO {
    uint32_t ErrCode;
    uint8_t Passive_ErrData[3];
    int8_t ArLost_ErrData;
};

// VCI_Receive's result when the channel is not open or failed.
inline constexpr uint32_t kVciReceiveFailed = 0xFFFFFFFFu;

uint32_t VCI_OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t reserved);
uint32_t VCI_CloseDevice(uint32_t devType, uint32_t devIndex);
// Reference type 0: `data` points at the 32-bit bit-rate reference value (device type 21).
uint32_t VCI_SetReference(uint32_t devType, uint32_t devIndex, uint32_t canIndex, uint32_t refType,
                          void* data);
uint32_t VCI_InitCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                     const VCI_INIT_CONFIG* config);
uint32_t VCI_StartCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex);
// The number of frames sent.
uint32_t VCI_Transmit(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                      const VCI_CAN_OBJ* frames, uint32_t count);
// Up to `capacity` frames that arrived, waiting up to `waitMs` for the first (0: none);
// the number received, 0 for none, kVciReceiveFailed when the channel is not usable.
uint32_t VCI_Receive(uint32_t devType, uint32_t devIndex, uint32_t canIndex, VCI_CAN_OBJ* frames,
                     uint32_t capacity, int32_t waitMs);
uint32_t VCI_ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                         VCI_ERR_INFO* info);

// Beyond the adapter calls.
// Waits up to `maxWaitMs` for a frame without taking it: 1 one is there, 0 not yet, -1 the
// channel is not started.
int VCI_WaitReceive(uint32_t devType, uint32_t devIndex, uint32_t canIndex, int32_t maxWaitMs);
// The same with the wait in microseconds.
int VCI_WaitReceiveUs(uint32_t devType, uint32_t devIndex, uint32_t canIndex, int64_t maxWaitUs);
// 1 when the channel has gone away for good (the adapter unplugged, its interface gone or
// down, the simulator's socket closed), with the reason in `reason` (may be null); every
// transmit and wait on it then fails at once. 0 while it works, -1 when not started.
int VCI_ChannelLost(uint32_t devType, uint32_t devIndex, uint32_t canIndex,
                    std::string* reason = nullptr);
// Why the last failing call on this thread failed.
const std::string& VCI_LastErrorText();

// The target of an adapter (empty: back to the default). Read by the next OpenDevice.
void SetCanAdapterTarget(uint32_t devType, uint32_t devIndex, std::string target);
std::string CanAdapterTarget(uint32_t devType, uint32_t devIndex);
inline constexpr const char* kCanAdapterEnv = "ZMT_CAN_ADAPTER";

// The bit rate a bit timing stands for, in kbit/s (0: none of the table's), and back.
int32_t CanBitRateOfTiming(uint8_t timing0, uint8_t timing1);
bool CanTimingOfBitRate(int32_t kbps, uint8_t& timing0, uint8_t& timing1);
// The reference value of device type 21 for a bit rate (false: none).
bool CanReferenceOfBitRate(int32_t kbps, uint32_t& value);

// What the system reports of a SocketCAN interface.
struct CanInterfaceInfo {
    bool exists = false;
    bool up = false;
    std::string kind;      // "can", "vcan", ...
    uint32_t bitrate = 0;  // bit/s; 0 when the interface has none (vcan)
};
CanInterfaceInfo QueryCanInterface(const std::string& name);

}  // namespace zmt
