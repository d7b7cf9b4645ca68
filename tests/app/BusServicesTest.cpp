// The three services on a real exchange thread: every reply reaches each of them, and
// each acts on it only in the work mode and on the page its area asks for.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/BusServices.h"
#include "comm/NetLayerThread.h"
#include "core/AppContext.h"
#include "data/DeviceDatabase.h"
#include "monitor/MonitorLayerThread.h"
#include "param/ParameterLayerThread.h"

namespace zmt {
namespace {

template <class Pred>
bool WaitFor(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

CommFrame ReadReply(uint32_t station, uint16_t reg, uint16_t value) {
    CommFrame f = MakeReadRequest(station, reg, 1);
    f.dataLength = 2;
    f.SetWord(0, value);
    return f;
}

struct ServicesFixture {
    ServicesFixture() {
        // One device at station 3 with a parameter at 0x0102.
        auto device = std::make_unique<ProjectDevice>();
        device->stationAddress = 3;
        device->database->stationAddress = 3;
        auto record = std::make_unique<ParameterRecord>();
        record->registerAddress = 0x0102;
        parameter = record.get();
        auto group = std::make_unique<ParameterGroup>();
        group->parameters.push_back(record.get());
        device->database->parameters.push_back(std::move(record));
        device->database->groups.push_back(std::move(group));
        context.Devices().push_back(std::move(device));
    }
    bool Start() {
        if (!services.Start(context, nullptr, &page)) return false;
        services.Network()->SetStationSink([this](uint32_t s) { lastStation = s; });
        return true;
    }
    ~ServicesFixture() { context.StopWorkers(); }

    AppContext context;
    std::atomic<int> page{0};
    BusServices services;
    ParameterRecord* parameter = nullptr;
    std::atomic<uint32_t> lastStation{0};
};

TEST(BusServicesTest, StartsTheBusAndEveryServiceSeesTheReplies) {
    ServicesFixture f;
    ASSERT_TRUE(f.Start());
    ASSERT_NE(f.context.Exchange(), nullptr);
    EXPECT_TRUE(f.services.Monitor()->IsRunning());
    EXPECT_TRUE(f.services.Network()->IsRunning());
    EXPECT_TRUE(f.services.Parameter()->IsRunning());
    EXPECT_EQ(f.services.Monitor()->GetName(), "ServerThread");

    ASSERT_TRUE(f.context.ReplyQueue()->Push(ReadReply(3, 0x0102, 4321)));
    EXPECT_TRUE(WaitFor([&] { return f.lastStation.load() == 3; }));
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::recursive_mutex> lock(f.context.DeviceListLock());
        return f.parameter->value == 4321;
    }));
    // The monitor service takes nothing while its page is not shown.
    EXPECT_TRUE(WaitFor([&] { return f.services.Monitor()->Queue().Count() == 1; }));
}

TEST(BusServicesTest, OtherWorkModesLeaveRepliesWaitingAndPausesAreAcknowledged) {
    ServicesFixture f;
    ASSERT_TRUE(f.Start());
    f.context.SetWorkMode(ModeSampling);
    ThreadMessage pause{nullptr, 0, ParameterLayerThread::kMsgPause};
    f.services.Parameter()->Notify(0, pause);
    EXPECT_TRUE(WaitFor([&] { return f.services.Parameter()->PauseAcknowledged(); }));
    ThreadMessage resume{nullptr, 0, ParameterLayerThread::kMsgResume};
    f.services.Parameter()->Notify(0, resume);
    EXPECT_FALSE(f.services.Parameter()->PauseAcknowledged());

    ASSERT_TRUE(f.context.ReplyQueue()->Push(ReadReply(3, 0x0102, 7)));
    EXPECT_TRUE(WaitFor([&] { return f.services.Network()->Queue().Count() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return f.services.Parameter()->Queue().Count() == 1; }));
    // Sampling mode: the monitor service takes its frame (it belongs to the sampler).
    EXPECT_TRUE(WaitFor([&] { return f.services.Monitor()->Queue().Count() == 0; }));
    EXPECT_EQ(f.lastStation.load(), 0u);
    {
        std::lock_guard<std::recursive_mutex> lock(f.context.DeviceListLock());
        EXPECT_EQ(f.parameter->value, 0);
    }
    // Back to normal: the waiting replies are handled.
    f.context.SetWorkMode(ModeNormal);
    EXPECT_TRUE(WaitFor([&] { return f.lastStation.load() == 3; }));
}

}  // namespace
}  // namespace zmt
