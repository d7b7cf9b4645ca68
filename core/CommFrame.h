#pragma once
// The bus frame: one fixed-size record that carries every request and reply between the
// services and the link threads. Frames are always copied whole, never shared by pointer.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zmt {

// Function codes carried in CommFrame::functionCode.
inline constexpr int32_t kFuncRead = 3;
inline constexpr int32_t kFuncWrite = 6;
inline constexpr int32_t kFuncReadException = 131;   // 0x83
inline constexpr int32_t kFuncWriteException = 134;  // 0x86
inline constexpr int32_t kFuncNoAnswer = -1;         // timeout / error frame of a link

// Why a link answered a request with kFuncNoAnswer: data[0] of that frame.
inline constexpr uint8_t kNoAnswerTimeout = 1;    // sent, and every attempt went unanswered
inline constexpr uint8_t kNoAnswerCancelled = 2;  // taken out of a queue before it was sent
inline constexpr uint8_t kNoAnswerLinkLost = 3;   // not sent: the link's channel went away
// A timeout frame carries in data[1] how many requests in a row to its station have now
// gone unanswered without anything heard from the station in between (at most 255).
inline constexpr size_t kNoAnswerSilentByte = 1;
// A batch stops asking a station once this many requests in a row to it went unanswered
// without anything heard from it: a silent station is not waited out request by request.
inline constexpr int kSilentRequestsToGiveUp = 2;

// Marks of CommFrame::origin. The mark names the requester: the exchange thread hands a
// reply to the participant that claims its mark (and to the services that watch the whole
// line), and a reply marked kOriginNone to every service.
inline constexpr uint16_t kOriginNone = 0;
inline constexpr uint16_t kOriginParamCopy = 1;  // the parameter copy and its read-back
inline constexpr uint16_t kOriginMonitor = 2;    // monitor polling, run commands, sampling
inline constexpr uint16_t kOriginNetwork = 3;    // the online scan's probes
inline constexpr uint16_t kOriginSearch = 4;     // the bus search
// The command-line tool's exchanges: each takes the next mark from kOriginTool to
// kOriginToolLast (wrapping back), so that the answer to an exchange it stopped waiting for
// is never taken for a later one.
inline constexpr uint16_t kOriginTool = 5;
inline constexpr uint16_t kOriginToolLast = 0x00FF;
// The parameter page's batches: each batch takes the next mark from here on (wrapping back
// here), so that what answers an earlier batch is never counted in a later one.
inline constexpr uint16_t kOriginParamBatchFirst = 0x0100;

// The data area holds up to ten 16-bit registers, so that a read of ten registers (the
// oscilloscope reads blocks of ten) arrives in one frame.
inline constexpr std::size_t kFrameMaxRegisters = 10;
inline constexpr std::size_t kFrameDataBytes = 2 * kFrameMaxRegisters;

struct CommFrame {
    uint8_t reserved[4];            // not interpreted; decoders clear it
    uint32_t macAddress;            // station address 1..247, low byte on the wire
    int32_t functionCode;           // 3, 6; replies also 131, 134, -1
    uint32_t registerAddrHigh;      // 0..255
    uint32_t registerAddrLow;       // 0..255
    uint8_t registerCount;          // read: registers to read; write: 1
    uint8_t dataLength;             // valid bytes in data
    uint8_t data[kFrameDataBytes];  // little-endian words, word i at bytes 2i, 2i+1
    // Who asked: a requester may mark its requests, and the link thread copies the mark of
    // the request it served into the reply (and into its no-answer frame), so a requester
    // can tell its own replies from others' replies for the same station and register.
    // Never sent on the wire; 0 marks nobody in particular.
    uint16_t origin;

    uint16_t RegisterAddress() const {
        return static_cast<uint16_t>(((registerAddrHigh & 0xFF) << 8) | (registerAddrLow & 0xFF));
    }
    void SetRegisterAddress(uint16_t addr) {
        registerAddrHigh = addr >> 8;
        registerAddrLow = addr & 0xFF;
    }
    // Word i of the data area; 0 beyond the area.
    uint16_t Word(std::size_t i) const {
        if (i >= kFrameMaxRegisters) return 0;
        return static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    void SetWord(std::size_t i, uint16_t value) {
        if (i >= kFrameMaxRegisters) return;
        data[2 * i] = static_cast<uint8_t>(value & 0xFF);
        data[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
};

static_assert(sizeof(CommFrame) == 44, "CommFrame must stay a fixed-size record");
inline constexpr int32_t kFrameSize = static_cast<int32_t>(sizeof(CommFrame));

// A frame with every byte zero.
inline CommFrame ZeroFrame() {
    CommFrame f;
    std::memset(&f, 0, sizeof f);
    return f;
}

inline CommFrame MakeReadRequest(uint32_t station, uint16_t reg, uint8_t count) {
    CommFrame f = ZeroFrame();
    f.macAddress = station;
    f.functionCode = kFuncRead;
    f.SetRegisterAddress(reg);
    f.registerCount = count;
    return f;
}

// The no-answer frame a link gives `request` for `reason`: the station, register and mark
// of the request.
inline CommFrame MakeNoAnswerFrame(const CommFrame& request, uint8_t reason,
                                   uint8_t silentRequests = 0) {
    CommFrame f = ZeroFrame();
    f.macAddress = request.macAddress;
    f.functionCode = kFuncNoAnswer;
    f.registerAddrHigh = request.registerAddrHigh;
    f.registerAddrLow = request.registerAddrLow;
    f.registerCount = 1;
    f.dataLength = 2;
    f.data[0] = reason;
    f.data[kNoAnswerSilentByte] = silentRequests;
    f.origin = request.origin;
    return f;
}

inline CommFrame MakeWriteRequest(uint32_t station, uint16_t reg, uint16_t value) {
    CommFrame f = ZeroFrame();
    f.macAddress = station;
    f.functionCode = kFuncWrite;
    f.SetRegisterAddress(reg);
    f.registerCount = 1;
    f.dataLength = 2;
    f.SetWord(0, value);
    return f;
}

}  // namespace zmt
