/*
 * Translates between the runtime's request and reply frames and single-register extended CAN
 * frames. Encoding accepts only reads and one-register writes. Decoding turns read or write
 * answers into reply frames, and an error answer into the exception reply for the request last
 * sent. CanReplyAnswers adds the register check on top of the shared reply rule.
 */
#include "comm/CanCodec.h"

#include <cstring>

#include "comm/ModbusRtu.h"

namespace zmt {

int EncodeCanRequest(const CommFrame& request, VCI_CAN_OBJ& out) {
    uint32_t service;
    uint8_t valueHigh = 0, valueLow = 0;
    if (request.functionCode == kFuncRead) {
        service = kCanServiceRead;  // one register, whatever the count
    } else if (request.functionCode == kFuncWrite) {
        if (request.dataLength > 2) return kCanRefused;
        service = kCanServiceWrite;
        // The request frame holds the value low byte first (data[0] is the low byte), while the
        // CAN frame carries it high byte first; decoding swaps it back the same way.
        valueHigh = request.data[1];
        valueLow = request.data[0];
    } else {
        return kCanRefused;
    }
    std::memset(&out, 0, sizeof out);
    // Example: a write to station 3 gives 0x110000FF | 0x00050000 | 0x0300 = 0x110503FF.
    out.ID = kCanRequestBase | (service << 16) | ((request.macAddress & 0xFF) << 8);
    out.ExternFlag = 1;
    out.DataLen = kCanDataLength;
    out.Data[0] = valueHigh;
    out.Data[1] = valueLow;
    out.Data[2] = static_cast<uint8_t>(request.registerAddrHigh);
    out.Data[3] = static_cast<uint8_t>(request.registerAddrLow);
    return kCanOk;
}

int DecodeCanAnswer(const VCI_CAN_OBJ& answer, const CommFrame& lastRequest, CommFrame& reply) {
    reply = ZeroFrame();
    // For an answer the station is the identifier's low byte, the responder; in a request that
    // byte is always 0xFF and the station sits one byte higher.
    reply.macAddress = answer.ID & 0xFF;
    if (reply.macAddress > kCanMaxStation) return kCanBadStation;
    const uint32_t service = (answer.ID >> 16) & 0xFF;
    switch (service) {
        case kCanServiceRead:
        case kCanServiceWrite:
            if (answer.DataLen != kCanDataLength) return kCanNoAnswer;
            reply.functionCode = service == kCanServiceRead ? kFuncRead : kFuncWrite;
            reply.registerAddrHigh = answer.Data[2];
            reply.registerAddrLow = answer.Data[3];
            reply.registerCount = 1;
            reply.dataLength = 2;
            reply.data[0] = answer.Data[1];
            reply.data[1] = answer.Data[0];
            return kCanOk;
        case kCanServiceError:
            reply.functionCode =
                lastRequest.functionCode == kFuncWrite ? kFuncWriteException : kFuncReadException;
            reply.registerAddrHigh = lastRequest.registerAddrHigh & 0xFF;
            reply.registerAddrLow = lastRequest.registerAddrLow & 0xFF;
            reply.dataLength = 1;
            reply.data[0] = kCanErrorAnswerCode;
            return kCanOk;
        default:
            return kCanBadService;
    }
}

bool CanReplyAnswers(const CommFrame& request, const CommFrame& reply) {
    if (!ReplyAnswersRequest(request, reply)) return false;
    // Read answers name their register; error answers are the request's own.
    return reply.RegisterAddress() == request.RegisterAddress();
}

}  // namespace zmt
