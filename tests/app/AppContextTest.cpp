#include <gtest/gtest.h>

#include "app/AppContext.h"

using namespace zmt;

TEST(AppContext, FreshContextHasItsDefaults) {
    AppContext ctx;
    EXPECT_EQ(ctx.GetWorkMode(), ModeNormal);
    EXPECT_EQ(ctx.GetCommCardType(), kCardRs485);
    EXPECT_EQ(ctx.GetCommTimeout(), 100);
    EXPECT_EQ(ctx.GetCommResendCount(), 1);
    EXPECT_EQ(ctx.GetLanguage(), kLanguageUnset);
    const CommSettings& s = ctx.GetCommSettings();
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
    for (uint32_t addr : {3u, 5u, 5u}) {
        auto d = std::make_unique<ProjectDevice>();
        d->stationAddress = addr;
        d->database->stationAddress = addr;
        ctx.Devices().push_back(std::move(d));
    }
    ctx.SelectCurrentDevice(5);
    EXPECT_EQ(ctx.CurrentDevice(), ctx.Devices()[1].get()) << "the first match wins";
    EXPECT_EQ(ctx.GetCurrentDeviceDatabase(), ctx.Devices()[1]->database.get());
    ctx.SelectCurrentDevice(42);
    EXPECT_EQ(ctx.CurrentDeviceAddress(), 42);
    EXPECT_EQ(ctx.CurrentDevice(), ctx.Devices()[1].get());
    EXPECT_EQ(ctx.GetCurrentDeviceDatabase(), nullptr);
}

TEST(AppContext, WorkModeGatesAndQueuesHaveTheirCapacities) {
    AppContext ctx;
    ctx.SetWorkMode(ModeSamplingEnded);
    EXPECT_EQ(ctx.GetWorkMode(), ModeSamplingEnded);
    ctx.SetWorkMode(ModeNormal);
    EXPECT_EQ(ctx.GetWorkMode(), ModeNormal);
    ExChangeThread* ex = ctx.StartExchangeThread();
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ctx.RequestQueue()->Capacity(), 1000u);
    EXPECT_EQ(ctx.ReplyQueue()->Capacity(), 100u);
    EXPECT_EQ(ctx.PriorityRequestQueue()->Capacity(), 100u);
    EXPECT_EQ(ctx.StartExchangeThread(), ex);
    EXPECT_TRUE(ex->IsRunning());
}
