#pragma once
// The USB codec: a request frame becomes one 64-byte bulk packet that wraps the Modbus RTU
// request between a start byte and an end byte, and an answer packet becomes a reply frame.
//
// Packet (both directions): 0x55, L (the number of RTU bytes that follow), the L RTU bytes
// with their CRC, 0xAA, then zeros to 64 bytes (ignored in answers). A read request always
// asks for one register; a write carries the value high byte first.
//
// Answers are checked before anything is read from them, and nothing past the 64 bytes
// or past the L RTU bytes is ever read: L of 62 or more, a missing end byte, a bad CRC or a
// byte count that does not fit L yields no frame. An exception answer (0x83, 0x86) is the
// exception reply it is (131, 134), carrying the exception code, so a service sees it as
// it sees an RS-485 exception.

#include <cstdint>

#include "core/CommFrame.h"

namespace zmt {

// Results.
inline constexpr int kUsbOk = 1;
inline constexpr int kUsbBadFunction = 2;  // a function byte other than 3, 6, 0x83, 0x86
inline constexpr int kUsbBadStart = 4;     // the first byte is not 0x55
inline constexpr int kUsbBadCrc = 5;
inline constexpr int kUsbNoEnd = 6;         // no 0xAA after the RTU bytes
inline constexpr int kUsbBadLength = 7;     // L too large or too small, or not the reply's
inline constexpr int kUsbOddByteCount = 9;  // a read answer with an odd byte count
inline constexpr int kUsbRefused = 10;      // a request of a function other than 3 or 6

inline constexpr uint8_t kUsbStartByte = 0x55;
inline constexpr uint8_t kUsbEndByte = 0xAA;
inline constexpr int kUsbPacketBytes = 64;
// L must stay below this, so the end byte lies inside the packet.
inline constexpr int kUsbMaxRtuLength = 62;
inline constexpr int kUsbRequestRtuLength = 8;

// Builds the request packet (kUsbOk), or refuses the request (kUsbRefused; `packet`
// untouched). A write's dataLength is not examined.
int EncodeUsbRequest(const CommFrame& request, uint8_t (&packet)[kUsbPacketBytes]);

// Checks and decodes one answer packet. `lastRequest` is the request sent last (read and
// exception answers do not repeat the register). kUsbOk with `reply` set, else a result
// above and `reply` cleared.
int DecodeUsbAnswer(const uint8_t (&packet)[kUsbPacketBytes], const CommFrame& lastRequest,
                    CommFrame& reply);

// Whether a decoded reply answers `request`: the rule of every medium (ReplyAnswersRequest:
// the same station; for a read a read answer of the registers asked for or the read
// exception, for a write the echo of the same register and value or the write exception).
// A read goes out for one register, so only a read answer of one register counts (and a
// read of more than one register is answered by its exception at most).
bool UsbReplyAnswers(const CommFrame& request, const CommFrame& reply);

}  // namespace zmt
