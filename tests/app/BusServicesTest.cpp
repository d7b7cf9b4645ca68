// The three services on a real exchange thread: every reply reaches each of them, and
// each acts on it only in the work mode and on the page its area asks for; replies that
// arrive while a service does not listen are dropped, never kept for later.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/AppContext.h"
#include "app/BusServices.h"
#include "comm/NetLayerThread.h"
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

// Collects the notices the services post.
class CollectingPoster : public NoticePoster {
  public:
    void Post(ChangeNotice notice) override {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back(std::move(notice));
    }
    std::vector<ChangeNotice> Notices() {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }
    template <class T>
    std::vector<T> Of() {
        std::vector<T> out;
        for (const auto& n : Notices())
            if (const T* t = std::get_if<T>(&n)) out.push_back(*t);
        return out;
    }

  private:
    std::mutex mutex_;  // protects notices_
    std::vector<ChangeNotice> notices_;
};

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
        context.Project().Devices().push_back(std::move(device));
    }
    bool Start() { return services.Start(context, &notices, &page); }
    ~ServicesFixture() { context.Bus().StopWorkers(); }
    uint32_t LastStation() {
        auto heard = notices.Of<StationHeardNotice>();
        return heard.empty() ? 0 : heard.back().station;
    }
    // Every service has been handed `frames` replies and has taken them all.
    bool Drained(uint64_t frames) {
        for (BusParticipant* s : {static_cast<BusParticipant*>(services.Monitor()),
                                  static_cast<BusParticipant*>(services.Network()),
                                  static_cast<BusParticipant*>(services.Parameter())}) {
            if (s->FramesDelivered() != frames || s->Queue().Count() != 0) return false;
        }
        return true;
    }

    AppContext context;
    std::atomic<int> page{0};
    CollectingPoster notices;
    BusServices services;
    ParameterRecord* parameter = nullptr;
};

TEST(BusServicesTest, StartsTheBusAndEveryServiceSeesTheReplies) {
    ServicesFixture f;
    ASSERT_TRUE(f.Start());
    ASSERT_NE(f.context.Bus().Exchange(), nullptr);
    EXPECT_TRUE(f.services.Monitor()->IsRunning());
    EXPECT_TRUE(f.services.Network()->IsRunning());
    EXPECT_TRUE(f.services.Parameter()->IsRunning());
    EXPECT_EQ(f.services.Monitor()->GetName(), "ServerThread");

    ASSERT_TRUE(f.context.Bus().ReplyQueue()->Push(ReadReply(3, 0x0102, 4321)));
    EXPECT_TRUE(WaitFor([&] { return f.LastStation() == 3; }));
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::recursive_mutex> lock(f.context.Project().DeviceListLock());
        return f.parameter->value == 4321;
    }));
    EXPECT_TRUE(WaitFor([&] { return f.notices.Of<ParameterValueNotice>().size() == 1; }));
    auto value = f.notices.Of<ParameterValueNotice>().at(0);
    EXPECT_EQ(value.station, 3u);
    EXPECT_EQ(value.registerAddress, 0x0102);
    EXPECT_EQ(value.value, 4321);
    EXPECT_EQ(value.generation, f.services.Parameter()->ListGeneration());
    // The monitor service drops what it does not listen for (its page is not shown).
    EXPECT_TRUE(WaitFor([&] { return f.Drained(1); }));
}

TEST(BusServicesTest, ATimeoutFrameNeverMarksItsStationOnline) {
    ServicesFixture f;
    ASSERT_TRUE(f.Start());
    CommFrame timeout = MakeReadRequest(9, 0x0102, 1);
    timeout.functionCode = kFuncNoAnswer;
    ASSERT_TRUE(f.context.Bus().ReplyQueue()->Push(timeout));
    ASSERT_TRUE(f.context.Bus().ReplyQueue()->Push(ReadReply(4, 0x0001, 1)));
    EXPECT_TRUE(WaitFor([&] { return f.LastStation() == 4; }));
    EXPECT_EQ(f.notices.Of<StationHeardNotice>().size(), 1u) << "station 9 stayed silent";
}

TEST(BusServicesTest, RepliesOfOtherWorkModesAreDroppedNotKeptForLater) {
    ServicesFixture f;
    ASSERT_TRUE(f.Start());
    f.context.Bus().WorkMode().Set(ModeSampling);
    ASSERT_TRUE(f.context.Bus().ReplyQueue()->Push(ReadReply(3, 0x0102, 7)));
    ASSERT_TRUE(WaitFor([&] { return f.Drained(1); }));
    // Back to normal: the stale reply neither marks the station nor reaches the records.
    f.context.Bus().WorkMode().Set(ModeNormal);
    ASSERT_TRUE(f.context.Bus().ReplyQueue()->Push(ReadReply(5, 0x0001, 1)));
    EXPECT_TRUE(WaitFor([&] { return f.LastStation() == 5; }));
    EXPECT_TRUE(WaitFor([&] { return f.Drained(2); }));
    // The parameter service posts its notice on a thread of its own.
    EXPECT_TRUE(WaitFor([&] { return !f.notices.Of<ParameterValueNotice>().empty(); }));
    EXPECT_EQ(f.notices.Of<StationHeardNotice>().size(), 1u);
    EXPECT_TRUE(f.notices.Of<ParameterValueNotice>().size() == 1u &&
                f.notices.Of<ParameterValueNotice>()[0].station == 5u);
    std::lock_guard<std::recursive_mutex> lock(f.context.Project().DeviceListLock());
    EXPECT_EQ(f.parameter->value, 0);
}

TEST(BusServicesTest, PauseIsAcknowledgedInEveryModeAndResumeStartsANewGeneration) {
    ServicesFixture f;
    ASSERT_TRUE(f.Start());
    ParameterLayerThread& parameter = *f.services.Parameter();
    const uint64_t before = parameter.ListGeneration();
    f.context.Bus().WorkMode().Set(ModeSampling);
    parameter.Notify(0, ThreadMessage::Command(kMsgPause));
    EXPECT_TRUE(WaitFor([&] { return parameter.PauseAcknowledged(); }));
    // While paused, replies are dropped: they belong to the list being rebuilt.
    f.context.Bus().WorkMode().Set(ModeNormal);
    ASSERT_TRUE(f.context.Bus().ReplyQueue()->Push(ReadReply(3, 0x0102, 7)));
    ASSERT_TRUE(WaitFor([&] { return f.Drained(1); }));
    parameter.Notify(0, ThreadMessage::Command(kMsgResume));
    EXPECT_FALSE(parameter.PauseAcknowledged());
    EXPECT_EQ(parameter.ListGeneration(), before + 1);
    EXPECT_TRUE(f.notices.Of<ParameterValueNotice>().empty());
    std::lock_guard<std::recursive_mutex> lock(f.context.Project().DeviceListLock());
    EXPECT_EQ(f.parameter->value, 0);
}

}  // namespace
}  // namespace zmt
