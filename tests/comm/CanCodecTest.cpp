// The CAN codec and the adapter tables: requests to frames, answers to reply frames, and
// what the CAN link refuses before it touches the adapter.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "comm/CanCodec.h"
#include "comm/CanLink.h"
#include "core/BusContext.h"
#include "drivers/can/CanAdapter.h"

namespace zmt {
namespace {

// Builds an extended answer frame the way an adapter would deliver it. All four bytes are copied
// whatever `length` says, so a short DataLen, as in the 3-byte case, leaves a fourth byte present
// but outside the length. Every other field stays zero from the value initialization.
VCI_CAN_OBJ Answer(uint32_t id, std::array<uint8_t, 4> data, uint8_t length = 4) {
    VCI_CAN_OBJ f{};
    f.ID = id;
    f.ExternFlag = 1;
    f.DataLen = length;
    std::memcpy(f.Data, data.data(), data.size());
    return f;
}

// The expected IDs show the request layout. For station 3 reading 0x0102, 0x110403FF carries
// service 0x04 and station 0x03 between the fixed 0x11 and 0xFF bytes, and writes use service
// 0x05. The data holds the value high byte first, then the register high byte first. A read sends
// two zero bytes where a write puts its value, and its count of 10 is dropped.
TEST(CanCodecTest, RequestsBecomeOneExtendedFrameOfOneRegister) {
    struct Case {
        const char* what;
        CommFrame request;
        uint32_t id;
        std::array<uint8_t, 4> data;
    };
    const Case cases[] = {
        {"read, whatever its count",
         MakeReadRequest(3, 0x0102, 10),
         0x110403FF,
         {0, 0, 0x01, 0x02}},
        {"write", MakeWriteRequest(1, 0x0010, 0x00FF), 0x110501FF, {0x00, 0xFF, 0x00, 0x10}},
        {"write of a two-byte value",
         MakeWriteRequest(247, 0xF00A, 0xA55A),
         0x1105F7FF,
         {0xA5, 0x5A, 0xF0, 0x0A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VCI_CAN_OBJ f;
        // Filling the frame with 0xCC first makes each check below prove that the encoder wrote
        // that field, rather than finding it zero by chance.
        std::memset(&f, 0xCC, sizeof f);
        ASSERT_EQ(EncodeCanRequest(c.request, f), kCanOk);
        EXPECT_EQ(f.ID, c.id);
        EXPECT_EQ(f.ExternFlag, 1);
        EXPECT_EQ(f.RemoteFlag, 0);
        EXPECT_EQ(f.SendType, 0);
        EXPECT_EQ(f.TimeStamp, 0u);
        ASSERT_EQ(f.DataLen, 4);
        EXPECT_EQ(0, std::memcmp(f.Data, c.data.data(), 4));
        // Bytes 4 to 7 lie beyond DataLen but must still be cleared.
        EXPECT_EQ(f.Data[4] | f.Data[5] | f.Data[6] | f.Data[7], 0);
    }
    // Refused: a write of more than one register, and functions CAN does not carry.
    CommFrame wide = MakeWriteRequest(1, 0x10, 1);
    // Four data bytes are two registers' worth, more than one CAN frame carries.
    wide.dataLength = 4;
    CommFrame other = MakeReadRequest(1, 0x10, 1);
    // Only the read and write functions are encoded, and 16 is neither.
    other.functionCode = 16;
    VCI_CAN_OBJ f{};
    EXPECT_EQ(EncodeCanRequest(wide, f), kCanRefused);
    EXPECT_EQ(EncodeCanRequest(other, f), kCanRefused);
}

// Answers swap the two middle bytes of the ID, so 0x1104FF07 is a read answer from station 7. A
// read or write answer takes its register from data bytes 2 and 3 and stores the value low byte
// first: 0x12 0x34 becomes data0 0x34, data1 0x12. An error answer (service 0xFF) takes its
// function and register from the last request instead. Its data is 134 with length 1, whatever the
// answer's bytes were (2 or 3 here).
TEST(CanCodecTest, AnswersBecomeReplyFrames) {
    const CommFrame lastRead = MakeReadRequest(7, 0x0305, 1);
    const CommFrame lastWrite = MakeWriteRequest(7, 0x0306, 5);
    struct Case {
        const char* what;
        VCI_CAN_OBJ answer;
        // A reference into lastRead or lastWrite, which outlive the case table.
        const CommFrame& last;
        int result;
        uint32_t station;
        int32_t function;
        uint16_t reg;
        uint8_t dataLength;
        uint8_t data0, data1;
    };
    const Case cases[] = {
        {"read answer", Answer(0x1104FF07, {0x12, 0x34, 0x01, 0x02}), lastRead, kCanOk, 7,
         kFuncRead, 0x0102, 2, 0x34, 0x12},
        {"write answer", Answer(0x1105FF02, {0x00, 0xFF, 0x00, 0x10}), lastWrite, kCanOk, 2,
         kFuncWrite, 0x0010, 2, 0xFF, 0x00},
        {"error answer to a read", Answer(0x11FFFF07, {0, 2, 0, 0}), lastRead, kCanOk, 7,
         kFuncReadException, 0x0305, 1, 134, 0},
        {"error answer to a write", Answer(0x11FFFF07, {0, 3, 0, 0}), lastWrite, kCanOk, 7,
         kFuncWriteException, 0x0306, 1, 134, 0},
        {"unknown service", Answer(0x1107FF07, {1, 2, 3, 4}), lastRead, kCanBadService, 7, 0, 0, 0,
         0, 0},
        {"station above 247", Answer(0x1104FFF8, {1, 2, 3, 4}), lastRead, kCanBadStation, 248, 0, 0,
         0, 0, 0},
        {"read answer of 3 bytes", Answer(0x1104FF07, {1, 2, 3, 0}, 3), lastRead, kCanNoAnswer, 7,
         0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommFrame r;
        // The same 0xCC fill. The station check runs for every result, so the decoder writes
        // macAddress even when it refuses, as 7 and 248 show.
        std::memset(&r, 0xCC, sizeof r);
        ASSERT_EQ(DecodeCanAnswer(c.answer, c.last, r), c.result);
        EXPECT_EQ(r.macAddress, c.station);
        // On a refusal only the station is defined, so nothing else is checked.
        if (c.result != kCanOk) continue;
        EXPECT_EQ(r.functionCode, c.function);
        EXPECT_EQ(r.RegisterAddress(), c.reg);
        EXPECT_EQ(r.dataLength, c.dataLength);
        EXPECT_EQ(r.data[0], c.data0);
        EXPECT_EQ(r.data[1], c.data1);
        // data[2] held 0xCC before decoding, so this shows the decoder cleared it.
        EXPECT_EQ(r.data[2], 0);  // the rest of the frame is cleared
        EXPECT_EQ(r.origin, kOriginNone);
    }
}

// CanReplyAnswers compares the station, register and service of a request with a decoded reply;
// changing any one of them makes it fail.
TEST(CanCodecTest, AnAnswerAnswersItsOwnRequestOnly) {
    CommFrame read = MakeReadRequest(7, 0x0102, 1);
    CommFrame r;
    ASSERT_EQ(DecodeCanAnswer(Answer(0x1104FF07, {0x12, 0x34, 0x01, 0x02}), read, r), kCanOk);
    EXPECT_TRUE(CanReplyAnswers(read, r));
    EXPECT_FALSE(CanReplyAnswers(MakeReadRequest(8, 0x0102, 1), r));        // other station
    EXPECT_FALSE(CanReplyAnswers(MakeReadRequest(7, 0x0103, 1), r));        // other register
    EXPECT_FALSE(CanReplyAnswers(MakeWriteRequest(7, 0x0102, 0x1234), r));  // other service
    // The error answer's bytes are all zero, yet it still answers the read. Decoding took the
    // register from the read and turned the reply into the read's exception.
    ASSERT_EQ(DecodeCanAnswer(Answer(0x11FFFF07, {0, 0, 0, 0}), read, r), kCanOk);
    EXPECT_TRUE(CanReplyAnswers(read, r));
}

// Each supported bit rate maps to a pair of timing bytes and back again. Only some rates also have
// a reference value; the table writes 0 where there is none.
TEST(CanAdapterTablesTest, BitTimingAndReferenceValues) {
    struct Row {
        int32_t kbps;
        uint8_t t0, t1;
        uint32_t reference;  // 0: none
    };
    const Row rows[] = {
        {1000, 0x00, 0x14, 0x060003}, {800, 0x00, 0x16, 0x060004}, {666, 0x80, 0xB6, 0},
        {500, 0x00, 0x1C, 0x060007},  {400, 0x80, 0xFA, 0},        {250, 0x01, 0x1C, 0x1C0008},
        {200, 0x81, 0xFA, 0},         {125, 0x03, 0x1C, 0x1C0011}, {100, 0x04, 0x1C, 0x160023},
        {80, 0x83, 0xFF, 0},          {50, 0x09, 0x1C, 0x1C002C},  {40, 0x87, 0xFF, 0},
        {20, 0x18, 0x1C, 0x1600B3},   {10, 0x31, 0x1C, 0x1C00E0},  {5, 0xBF, 0xFF, 0x1C01C1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kbps);
        uint8_t t0 = 0, t1 = 0;
        ASSERT_TRUE(CanTimingOfBitRate(r.kbps, t0, t1));
        EXPECT_EQ(t0, r.t0);
        EXPECT_EQ(t1, r.t1);
        EXPECT_EQ(CanBitRateOfTiming(t0, t1), r.kbps);
        uint32_t value = 0;
        // The call returns true exactly when the row has a reference, and the value is compared
        // only then.
        EXPECT_EQ(CanReferenceOfBitRate(r.kbps, value), r.reference != 0);
        if (r.reference) {
            EXPECT_EQ(value, r.reference);
        }
    }
    uint8_t t0, t1;
    // A rate missing from the table has no timing pair.
    EXPECT_FALSE(CanTimingOfBitRate(300, t0, t1));
    // The adapter type constants map to device numbers; any other type, here 4, maps to 0.
    EXPECT_EQ(CanDeviceTypeOf(kCanTypeUsbCan1), 3u);
    EXPECT_EQ(CanDeviceTypeOf(kCanTypeUsbCan2), 4u);
    EXPECT_EQ(CanDeviceTypeOf(kCanTypeUsbCan2EU), 21u);
    EXPECT_EQ(CanDeviceTypeOf(4), 0u);
}

// Every refusal but the last comes from Open before the adapter is touched. The last one reaches
// the simulator socket, which the "sim:" path does not name, so even a complete choice fails
// there.
TEST(CanLinkTest, OpenRefusesAnIncompleteOrImpossibleChoiceWithoutTouchingTheAdapter) {
    BusContext bus;
    bus.CreateSharedQueues();
    bus.StartExchangeThread();
    CanSettings settings;
    settings.adapter = "sim:/nonexistent/zmt-can.sock";
    CanLink link(bus, settings);

    // Type and rate unset (the settings record's defaults do not count as a choice).
    EXPECT_FALSE(link.Open());
    // A fresh link has no type or rate chosen, whatever the settings record holds.
    EXPECT_NE(link.LastError().find("choose the CAN adapter type"), std::string::npos);
    link.SetCanType(kCanTypeUsbCan2EU);
    // With the type set but no rate, the message still asks for a choice.
    EXPECT_FALSE(link.Open());
    EXPECT_NE(link.LastError().find("choose"), std::string::npos);

    // USBCAN_2E_U has no reference value for 666 kbit/s.
    link.SetBaudRate(666);
    // This matches the 0 reference for 666 in the table test.
    EXPECT_FALSE(link.Open());
    EXPECT_NE(link.LastError().find("cannot run at 666 kbit/s"), std::string::npos);
    // The adapter was never opened: it can be opened now.
    ASSERT_EQ(VCI_OpenDevice(VCI_USBCAN_2E_U, 0, 0), 1u);
    EXPECT_EQ(VCI_CloseDevice(VCI_USBCAN_2E_U, 0), 1u);

    // A simulator that is not there: the adapter is closed again.
    link.SetBaudRate(250);
    // 250 kbit/s has a reference value, so Open gets as far as the simulator and fails, naming the
    // command that starts it.
    EXPECT_FALSE(link.Open());
    EXPECT_NE(link.LastError().find("zmt-drive-sim --can"), std::string::npos);
    EXPECT_FALSE(link.IsOpen());
    // A link that is not open reports itself busy.
    EXPECT_TRUE(link.LinkBusy());
    // The failed Open closed the adapter again, so it can be reopened here.
    ASSERT_EQ(VCI_OpenDevice(VCI_USBCAN_2E_U, 0, 0), 1u);
    EXPECT_EQ(VCI_CloseDevice(VCI_USBCAN_2E_U, 0), 1u);

    // The settings record's choice, taken as a whole: USBCAN2 at 125 kbit/s.
    settings.deviceType = 4;
    settings.baudKbps = 125;
    link.ApplySettings();
    EXPECT_EQ(link.GetCanType(), kCanTypeUsbCan2);
    EXPECT_EQ(link.GetBaudRate(), 125);
    settings.deviceType = 5;  // no such adapter: the choice is unset again
    link.ApplySettings();
    // Type 0 is the unset choice, so Open asks for one again.
    EXPECT_EQ(link.GetCanType(), 0);
    EXPECT_FALSE(link.Open());
    EXPECT_NE(link.LastError().find("choose"), std::string::npos);
    // Ends the threads started by StartExchangeThread.
    bus.StopWorkers();
}

// The adapter is mapped to an interface name that does not exist. Opening the device still
// succeeds, but InitCAN fails and names the interface, and transmit and receive fail after it.
TEST(CanAdapterTest, AMissingInterfaceIsNamed) {
    SetCanAdapterTarget(VCI_USBCAN1, 0, "zmtnocan9");
    ASSERT_EQ(VCI_OpenDevice(VCI_USBCAN1, 0, 0), 1u);
    VCI_INIT_CONFIG config{};
    // 250 kbit/s is in the timing table, so both bytes are set and the return value is not needed.
    CanTimingOfBitRate(250, config.Timing0, config.Timing1);
    EXPECT_EQ(VCI_InitCAN(VCI_USBCAN1, 0, 0, &config), 0u);
    EXPECT_NE(VCI_LastErrorText().find("zmtnocan9 does not exist"), std::string::npos);
    VCI_CAN_OBJ frame{};
    EXPECT_EQ(VCI_Transmit(VCI_USBCAN1, 0, 0, &frame, 1), 0u);
    EXPECT_EQ(VCI_Receive(VCI_USBCAN1, 0, 0, &frame, 1, 0), kVciReceiveFailed);
    EXPECT_EQ(VCI_CloseDevice(VCI_USBCAN1, 0), 1u);
    // A second close of a device that is already closed returns 0.
    EXPECT_EQ(VCI_CloseDevice(VCI_USBCAN1, 0), 0u);
    SetCanAdapterTarget(VCI_USBCAN1, 0, "");
}

}  // namespace
}  // namespace zmt
