#pragma once
// The CAN codec: one request frame becomes one extended CAN frame carrying a single
// register, and an answer frame becomes a reply frame.
//
// Identifier of a request: 0x11 in bits 28-24, the service in bits 23-16 (4 read, 5
// write), the station in bits 15-8 and 0xFF in bits 7-0. An answer carries its service in
// bits 23-16 (4, 5, or 0xFF for an error) and the answering station in bits 7-0. The four
// data bytes are the value (high, low) and the register address (high, low); a read
// request sends a zero value.
//
// An error answer names no register: it is taken as the exception reply to the request
// last sent (131 for a read, 134 for a write), so a service sees it as it sees an RS-485
// exception.

#include <cstdint>

#include "core/CommFrame.h"
#include "drivers/can/CanAdapter.h"

namespace zmt {

// Results.
inline constexpr int kCanOk = 1;
inline constexpr int kCanBadService = 2;  // an answer with a service other than 4, 5, 255
inline constexpr int kCanBadStation = 3;  // an answering station above 247 ("ERR_MACADDR")
inline constexpr int kCanRefused = 7;     // a write of more than one register; other functions
inline constexpr int kCanBadLength = 8;   // more frames asked for than a receive takes
inline constexpr int kCanNoAnswer = 9;    // nothing arrived, or an answer without 4 data bytes
inline constexpr int kCanNotOpen = 10;

inline constexpr uint32_t kCanRequestBase = 0x110000FFu;
inline constexpr uint32_t kCanServiceRead = 4;
inline constexpr uint32_t kCanServiceWrite = 5;
inline constexpr uint32_t kCanServiceError = 0xFF;
inline constexpr uint8_t kCanDataLength = 4;
inline constexpr uint32_t kCanMaxStation = 247;
// The data byte of an error answer's reply frame.
inline constexpr uint8_t kCanErrorAnswerCode = 134;
// Frames one receive takes at most.
inline constexpr uint32_t kCanReceiveFrames = 5;

// Encodes `request` into `out` (kCanOk), or refuses it (kCanRefused; `out` untouched).
int EncodeCanRequest(const CommFrame& request, VCI_CAN_OBJ& out);

// Decodes one answer. `lastRequest` is the request sent last (an error answer refers to
// it). kCanOk with `reply` set, else kCanBadService, kCanBadStation or kCanNoAnswer.
int DecodeCanAnswer(const VCI_CAN_OBJ& answer, const CommFrame& lastRequest, CommFrame& reply);

// Whether a decoded reply answers `request`: the rule of every medium (ReplyAnswersRequest:
// the same station; a read answer of the one register asked for, or the read's error
// answer; a write answer of the same register and the same value, or the write's error
// answer), and since CAN read answers name their register, that register too. A read of
// more than one register goes out as a read of its first register, whose answer carries
// one register: it answers no such request.
bool CanReplyAnswers(const CommFrame& request, const CommFrame& reply);

}  // namespace zmt
