#pragma once
// The Modbus RTU codec of the RS-485 link: request frames become 8-byte RTU requests
// (function 3, read holding registers; function 6, write single register), and the bytes
// of a reply become a reply frame.
//
// The codec talks to the line through a SerialTransport: the serial-driver calls in the
// program, a scripted line in the tests.
//
// Matching a reply to its request: the bytes that arrive after a request are collected,
// and the reply is the first position where a well-formed reply for that request starts
// (station, function, length and CRC agree, and a write echo repeats the register and the
// value). A glitch byte before the reply (common at RS-485 turnaround) is skipped that way.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/CommFrame.h"

namespace zmt {

// ReceiveFrame results; only kRtuOk produced a frame.
inline constexpr int kRtuOk = 1;
inline constexpr int kRtuBadFunction = 2;  // function byte not 0x03, 0x06, 0x83, 0x86
inline constexpr int kRtuBadStation = 3;   // station byte above 247
inline constexpr int kRtuBadCrc = 5;
inline constexpr int kRtuTooLong = 7;       // more than 25 bytes
inline constexpr int kRtuTooShort = 8;      // fewer than 3 bytes
inline constexpr int kRtuOddByteCount = 9;  // read reply with an odd byte count
inline constexpr int kRtuBadLength = 10;    // length does not fit the reply's kind
inline constexpr int kRtuNothing = 11;      // the driver delivered nothing
// TransmitFrame results.
inline constexpr int kRtuSent = 1;
inline constexpr int kRtuRefused = 7;  // write with more than 2 data bytes; other functions

inline constexpr size_t kRtuRequestBytes = 8;
inline constexpr size_t kRtuMinReply = 3;
inline constexpr size_t kRtuMaxReply = 25;
inline constexpr size_t kRtuReceiveBuffer = 64;
inline constexpr uint32_t kRtuMaxStation = 247;

// Modbus RTU CRC-16 (polynomial 0xA001 reflected, initial 0xFFFF); sent low byte first.
uint16_t ModbusCrc16(const uint8_t* bytes, uint8_t length);

// What the codec needs of the line.
class SerialTransport {
  public:
    virtual ~SerialTransport() = default;
    virtual void EvaluateReplyCount(int32_t bytes) = 0;
    virtual int Transmit(const uint8_t* bytes, uint32_t length) = 0;
    // Non-blocking; 1 with *length set when a complete reply was copied into `buffer`.
    virtual int Receive(uint8_t* buffer, uint32_t* length) = 0;
    // Waits up to `maxWait` for a complete reply: 1 one is there, 0 not yet, -1 the
    // line is not open.
    virtual int WaitReceive(std::chrono::microseconds maxWait) = 0;
    // One character's time on the line and the silence that ends a frame, in nanoseconds;
    // 0 where the line's time cannot be measured (a pseudo-terminal, a scripted line).
    virtual int64_t CharTimeNs() const { return 0; }
    virtual int64_t FrameSilenceNs() const { return 0; }
    // Whether bytes have arrived that Receive has not delivered yet (part of a frame).
    virtual bool BytesWaiting() { return false; }
    // Whether the line has gone away for good (the adapter unplugged, the far end of a
    // pseudo-terminal closed): what the user is told, naming the port; empty while it works.
    virtual std::string Lost() { return {}; }
};

// Whether `reply` is the answer to `request`, the rule every medium (RS-485, CAN, USB)
// applies: same station; for a read, a read reply carrying exactly the registers asked for
// or a read exception; for a write, the echo of the same register and the same value or a
// write exception. A write is confirmed only by that register and that value. Replies of a
// medium that name the register they read (CAN) are checked for it by that medium's codec
// as well; RS-485 and USB read replies do not name it.
bool ReplyAnswersRequest(const CommFrame& request, const CommFrame& reply);

// Looks for the first position in `bytes` where a well-formed reply to `request` starts.
// kRtuOk with `reply` set when found; otherwise the result of decoding from the first
// byte (kRtuNothing for no bytes). `consumed` is how many bytes led up to and include the
// reply.
int FindReply(const uint8_t* bytes, size_t length, const CommFrame& request, CommFrame& reply,
              size_t* consumed = nullptr);

// The serial-driver calls on one port number.
class QrwTransport : public SerialTransport {
  public:
    explicit QrwTransport(const int32_t* port) : port_(port) {}
    void EvaluateReplyCount(int32_t bytes) override;
    int Transmit(const uint8_t* bytes, uint32_t length) override;
    int Receive(uint8_t* buffer, uint32_t* length) override;
    int WaitReceive(std::chrono::microseconds maxWait) override;
    int64_t CharTimeNs() const override;
    int64_t FrameSilenceNs() const override;
    bool BytesWaiting() override;
    std::string Lost() override;

  private:
    const int32_t* port_;  // the link's port number; outlives this transport
};

enum class TraceDirection { Sent, Received };
// Sees every request sent and every reply received, on the link thread.
using FrameTrace = std::function<void(TraceDirection, const uint8_t* bytes, size_t length)>;

// Encoding and decoding on behalf of one link: it keeps the register address of the
// request it sent last, which read and exception replies do not repeat.
class ModbusRtuCodec {
  public:
    explicit ModbusRtuCodec(SerialTransport& transport) : transport_(transport) {}

    // Encodes and sends the request. kRtuRefused: nothing sent.
    int TransmitFrame(const CommFrame& request);
    // Polls the transport once and decodes what it delivered.
    int ReceiveFrame(CommFrame& reply);
    // Polls the transport once, adds what it delivered to the bytes received since the
    // request was sent, and looks there for the reply to `request` (FindReply).
    int ReceiveReply(const CommFrame& request, CommFrame& reply);

    // Decodes the reply bytes (the part of ReceiveFrame after the driver).
    int DecodeReply(const uint8_t* bytes, size_t length, CommFrame& reply) const;

    void SetTrace(FrameTrace trace) { trace_ = std::move(trace); }
    uint32_t LastRegisterHigh() const { return lastRegisterHigh_; }
    // The register the replies that do not repeat it refer to.
    void SetLastRegister(const CommFrame& request) {
        lastRegisterHigh_ = request.registerAddrHigh & 0xFF;
        lastRegisterLow_ = request.registerAddrLow & 0xFF;
    }
    uint32_t LastRegisterLow() const { return lastRegisterLow_; }
    // Whether the bytes received since the request was sent and not yet taken, or those
    // skipped before the reply taken last, hold an answer to `other` (another request).
    bool Holds(const CommFrame& other) const {
        CommFrame ignored = ZeroFrame();
        return FindReply(received_, receivedLength_, other, ignored) == kRtuOk ||
               FindReply(skipped_, skippedLength_, other, ignored) == kRtuOk;
    }
    // Whether bytes came before the reply taken last (since the request was sent).
    bool SkippedBeforeReply() const { return skippedLength_ > 0; }
    // The first byte received since the request was sent and not yet taken (-1: none).
    int PendingFirstByte() const { return receivedLength_ > 0 ? received_[0] : -1; }

  private:
    SerialTransport& transport_;
    FrameTrace trace_;
    uint32_t lastRegisterHigh_ = 0;
    uint32_t lastRegisterLow_ = 0;
    // Bytes received since the request was sent (a few replies' worth at most).
    uint8_t received_[2 * kRtuReceiveBuffer] = {};
    size_t receivedLength_ = 0;
    uint8_t skipped_[2 * kRtuReceiveBuffer] = {};
    size_t skippedLength_ = 0;
    // The bytes a reply frame has on the line.
    static size_t ReplyBytes(const CommFrame& reply);
    // Bytes came after the reply last taken (a second answer, say): the next ReceiveReply
    // looks at them even when the transport has nothing new.
    bool unexamined_ = false;
};

}  // namespace zmt
