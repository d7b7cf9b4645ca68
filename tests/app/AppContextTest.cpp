/*
 * Checks that a fresh AppContext starts with its default work mode, link settings and language. It
 * also checks that selecting a device by station address takes the first match, and that an
 * unknown address keeps the previous device but reports no database. Last, it checks that the
 * bus's request, reply and priority queues have their capacities once the exchange thread runs.
 */
#include <gtest/gtest.h>

#include "app/AppContext.h"

using namespace zmt;

TEST(AppContext, FreshContextHasItsDefaults) {
    AppContext ctx;
    EXPECT_EQ(ctx.Bus().WorkMode().Get(), ModeNormal);
    EXPECT_EQ(ctx.Links().GetCommCardType(), kCardRs485);
    EXPECT_EQ(ctx.Links().GetCommTimeout(), 100);
    EXPECT_EQ(ctx.Links().GetCommResendCount(), 1);
    EXPECT_EQ(ctx.GetLanguage(), kLanguageUnset);
    const CommSettings& s = ctx.Links().Settings();
    EXPECT_EQ(s.serial.comPort, 1);
    EXPECT_EQ(s.serial.baudRate, 9600);
    EXPECT_EQ(s.serial.parity, 'N');
    EXPECT_EQ(s.serial.dataBits, 8);
    EXPECT_EQ(s.serial.stopBits, 1);
    // The record is the one home of the timeout the context hands to links.
    EXPECT_EQ(s.serial.commTimeoutMs, 100);
    EXPECT_EQ(s.serial.frameTimeoutMs, 50);
    EXPECT_EQ(s.can.deviceType, 21);
    EXPECT_EQ(s.can.baudKbps, 1000);
    EXPECT_EQ(s.usb.resendCount, 1);
}

TEST(AppContext, SelectCurrentDeviceKeepsPreviousOnUnknownAddress) {
    AppContext ctx;
    // Station 5 appears twice, so the selection must pick the earlier one at index 1.
    for (uint32_t addr : {3u, 5u, 5u}) {
        auto d = std::make_unique<ProjectDevice>();
        d->stationAddress = addr;
        d->database->stationAddress = addr;
        ctx.Project().Devices().push_back(std::move(d));
    }
    ctx.Project().SelectCurrentDevice(5);
    EXPECT_EQ(ctx.Project().CurrentDevice(), ctx.Project().Devices()[1].get())
        << "the first match wins";
    EXPECT_EQ(ctx.Project().GetCurrentDeviceDatabase(), ctx.Project().Devices()[1]->database.get());
    // 42 matches no device: the address is recorded, the current device pointer stays, and the
    // database lookup yields null.
    ctx.Project().SelectCurrentDevice(42);
    EXPECT_EQ(ctx.Project().CurrentDeviceAddress(), 42);
    EXPECT_EQ(ctx.Project().CurrentDevice(), ctx.Project().Devices()[1].get());
    EXPECT_EQ(ctx.Project().GetCurrentDeviceDatabase(), nullptr);
}

TEST(AppContext, WorkModeGatesAndQueuesHaveTheirCapacities) {
    AppContext ctx;
    ctx.Bus().WorkMode().Set(ModeSamplingEnded);
    EXPECT_EQ(ctx.Bus().WorkMode().Get(), ModeSamplingEnded);
    ctx.Bus().WorkMode().Set(ModeNormal);
    EXPECT_EQ(ctx.Bus().WorkMode().Get(), ModeNormal);
    ExChangeThread* ex = ctx.Bus().StartExchangeThread();
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ctx.Bus().RequestQueue()->Capacity(), 1000u);
    EXPECT_EQ(ctx.Bus().ReplyQueue()->Capacity(), 100u);
    EXPECT_EQ(ctx.Bus().PriorityRequestQueue()->Capacity(), 100u);
    // A second start hands back the thread already running rather than a new one.
    EXPECT_EQ(ctx.Bus().StartExchangeThread(), ex);
    EXPECT_TRUE(ex->IsRunning());
}
