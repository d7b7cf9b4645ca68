#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/BusParticipant.h"
#include "core/ExChangeThread.h"

using namespace zmt;
using namespace std::chrono_literals;

namespace {

// Records every frame delivered to it, with a global delivery sequence number.
class Recorder : public ThreadObserver {
  public:
    Recorder(std::string name, std::atomic<int>& seq) : name_(std::move(name)), seq_(seq) {}
    std::string GetName() const override { return name_; }
    void Notify(uint32_t, const ThreadMessage& m) override {
        const CommFrame* frame = m.AsFrame();
        if (!frame) return;
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(*frame);
        order.push_back(seq_++);
    }
    std::mutex mutex;  // protects frames and order
    std::vector<CommFrame> frames;
    std::vector<int> order;

  private:
    std::string name_;
    std::atomic<int>& seq_;
};

// A participant whose loop only waits; frames pile up in its queue.
class IdleParticipant : public BusParticipant {
  public:
    using BusParticipant::BusParticipant;
    ~IdleParticipant() override { Shutdown(); }
    void Run() override {
        while (!QuitRequested()) WaitForWork();
    }
};

struct Bus {
    FrameQueue reply{kReplyQueueCapacity};
    FrameQueue request{kRequestQueueCapacity};
    FrameQueue priority{kPriorityRequestQueueCapacity};
    ExChangeThread exchange{&reply, &request, &priority};
};

}  // namespace

TEST(ExChange, RoutesByNameInAttachmentOrder) {
    Bus bus;
    std::atomic<int> seq{0};
    Recorder server1("ServerThread", seq), link("CommThread", seq), server2("ServerThread", seq),
        other("ThreadObserver", seq), lower("serverthread", seq);
    for (ThreadObserver* o :
         std::initializer_list<ThreadObserver*>{&server1, &link, &server2, &other, &lower})
        bus.exchange.Attach(o);
    bus.exchange.Attach(nullptr);  // null entries are skipped

    bus.reply.Push(MakeReadRequest(7, 0x100, 1));
    EXPECT_TRUE(bus.exchange.DeliverOnce());
    ASSERT_EQ(server1.frames.size(), 1u);
    ASSERT_EQ(server2.frames.size(), 1u);
    EXPECT_LT(server1.order[0], server2.order[0]);
    EXPECT_TRUE(link.frames.empty());
    EXPECT_TRUE(other.frames.empty());
    EXPECT_TRUE(lower.frames.empty()) << "names compare case-sensitively";
    EXPECT_FALSE(bus.exchange.DeliverOnce());
}

TEST(ExChange, PriorityRequestGoesOutFirstAndOneFramePerQueuePerPass) {
    Bus bus;
    std::atomic<int> seq{0};
    Recorder link("CommThread", seq);
    bus.exchange.Attach(&link);
    bus.request.Push(MakeReadRequest(1, 1, 1));
    bus.request.Push(MakeReadRequest(1, 2, 1));
    bus.priority.Push(MakeReadRequest(9, 9, 1));
    bus.exchange.DeliverOnce();
    ASSERT_EQ(link.frames.size(), 2u);
    EXPECT_EQ(link.frames[0].macAddress, 9u);
    EXPECT_EQ(link.frames[1].RegisterAddress(), 1);
    bus.exchange.DeliverOnce();
    ASSERT_EQ(link.frames.size(), 3u);
    EXPECT_EQ(link.frames[2].RegisterAddress(), 2);
}

// A message carries a frame only as a frame: a frame message without one, or a frame
// behind another message number, queues nothing.
TEST(ExChange, ParticipantIgnoresFrameMessagesWithoutAFrame) {
    IdleParticipant p("CommThread", 4);
    CommFrame f = MakeReadRequest(1, 1, 1);
    p.Notify(0, {kMsgFrame, nullptr});
    p.Notify(0, {kMsgReadRow, &f});
    EXPECT_FALSE(p.Queue().HasFrames());
    p.Notify(0, ThreadMessage::Frame(f));
    EXPECT_TRUE(p.Queue().HasFrames());
    p.Notify(0, ThreadMessage::Quit());
    EXPECT_TRUE(p.QuitRequested());
}

TEST(ExChange, ClearQueuesClearsReplyAndRequestOnly) {
    Bus bus;
    bus.reply.Push(ZeroFrame());
    bus.request.Push(ZeroFrame());
    bus.priority.Push(ZeroFrame());
    bus.exchange.ClearQueues();
    EXPECT_FALSE(bus.reply.HasFrames());
    EXPECT_FALSE(bus.request.HasFrames());
    EXPECT_TRUE(bus.priority.HasFrames());
}

TEST(ExChange, RunningThreadWakesOnPushAndDetachStopsDelivery) {
    Bus bus;
    IdleParticipant link("CommThread", kTransmitQueueCapacity);
    bus.exchange.Attach(&link);
    ASSERT_EQ(bus.exchange.Start(), 0);

    // Producers keep pushing while the participant is detached mid-stream.
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        uint32_t i = 0;
        while (!stop) {
            bus.request.Push(MakeReadRequest(1, static_cast<uint16_t>(i++), 1));
            std::this_thread::yield();
        }
    });
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!link.Queue().HasFrames() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(link.Queue().HasFrames());
    bus.exchange.Detach(&link);
    link.Queue().Clear();
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(link.Queue().HasFrames()) << "nothing is delivered after Detach returns";
    stop = true;
    producer.join();
    EXPECT_EQ(bus.exchange.Stop(), 0);
}

TEST(ExChange, ParticipantDestroyedWhileExchangeRunsIsDetachedFirst) {
    Bus bus;
    ASSERT_EQ(bus.exchange.Start(), 0);
    for (int round = 0; round < 20; ++round) {
        auto link = std::make_unique<IdleParticipant>("CommThread", 8);
        bus.exchange.Attach(link.get());
        ASSERT_EQ(link->Start(), 0);
        for (int i = 0; i < 20; ++i) bus.request.Push(MakeReadRequest(1, 1, 1));
        link.reset();  // stops, detaches, then releases its queue
    }
    EXPECT_EQ(bus.exchange.Stop(), 0);
}

// A fast link (CAN, USB) answers before the exchange thread is woken again: after a pass
// the replies already in go on to the services that have room, and the link gets its next
// requests ahead, but never past a waiting priority request.
TEST(ExChange, AfterAPassTheRepliesInGoOnAndTheLinkHasRequestsAhead) {
    Bus bus;
    IdleParticipant link("CommThread", kTransmitQueueCapacity);
    IdleParticipant service("ServerThread", 4);
    bus.exchange.Attach(&service);
    bus.exchange.Attach(&link);
    for (int i = 0; i < 10; ++i) bus.request.Push(MakeReadRequest(1, static_cast<uint16_t>(i), 1));
    for (int i = 0; i < 5; ++i) bus.reply.Push(MakeReadRequest(1, static_cast<uint16_t>(i), 1));

    ASSERT_TRUE(bus.exchange.DeliverOnce());
    EXPECT_EQ(link.Queue().Count(), 1u);
    bus.exchange.DeliverAhead();
    EXPECT_EQ(link.Queue().Count(), 2u);
    // Replies stop at half the service's queue; the rest waits for later passes.
    EXPECT_EQ(service.Queue().Count(), 2u);
    EXPECT_EQ(bus.reply.Count(), 3u);

    // The link served both: the next pass gives one, the top-up the second, in order.
    CommFrame f;
    ASSERT_TRUE(link.Queue().Pop(f) && link.Queue().Pop(f));
    EXPECT_EQ(f.RegisterAddress(), 1);
    service.Queue().Clear();
    bus.exchange.DeliverOnce();
    bus.exchange.DeliverAhead();
    ASSERT_EQ(link.Queue().Count(), 2u);
    ASSERT_TRUE(link.Queue().Pop(f));
    EXPECT_EQ(f.RegisterAddress(), 2);
    EXPECT_EQ(bus.reply.Count(), 1u);

    // A waiting priority request: nothing ordinary goes ahead of it.
    link.Queue().Clear();
    bus.priority.Push(MakeReadRequest(9, 1, 1));
    bus.priority.Push(MakeReadRequest(9, 2, 1));
    bus.exchange.DeliverOnce();  // the first priority request and one ordinary
    link.Queue().Clear();
    bus.exchange.DeliverAhead();
    EXPECT_FALSE(link.Queue().HasFrames());
    bus.exchange.DeliverOnce();
    ASSERT_TRUE(link.Queue().Pop(f));
    EXPECT_EQ(f.macAddress, 9u);
}

// Observers without a queue to look at get one frame per pass, as before.
TEST(ExChange, NothingAheadForObserversWithoutAQueue) {
    Bus bus;
    std::atomic<int> seq{0};
    Recorder link("CommThread", seq), service("ServerThread", seq);
    bus.exchange.Attach(&service);
    bus.exchange.Attach(&link);
    for (int i = 0; i < 3; ++i) {
        bus.request.Push(MakeReadRequest(1, static_cast<uint16_t>(i), 1));
        bus.reply.Push(MakeReadRequest(1, static_cast<uint16_t>(i), 1));
    }
    bus.exchange.DeliverOnce();
    bus.exchange.DeliverAhead();
    EXPECT_EQ(link.frames.size(), 1u);
    EXPECT_EQ(service.frames.size(), 1u);
}

// A reply goes to the service that claims its mark and to the one that watches the line; a
// reply that names nobody goes to every service; one whose requester is gone only to the
// watcher. The others are not woken: their loops see no frame and make no pass.
TEST(ExChange, AReplyWakesOnlyItsRequester) {
    // A service that counts the passes of its loop.
    class Service : public BusParticipant {
      public:
        Service() : BusParticipant(kServerThreadName, kReplyQueueCapacity) {}
        ~Service() override { Shutdown(); }
        bool RunOnce() override {
            ++passes;
            CommFrame f;
            while (Queue().Pop(f)) ++taken;
            return false;
        }
        std::atomic<int> passes{0};
        std::atomic<int> taken{0};
    };
    constexpr uint16_t kMarkA = 0x0200, kMarkB = 0x0300, kUnclaimed = 0x0400;
    Bus bus;
    Service a, b, watcher;
    a.ClaimOrigins(kMarkA, kMarkA + 0xFF);
    b.ClaimOrigins(kMarkB, kMarkB);
    watcher.WatchLine(true);
    for (Service* s : {&a, &b, &watcher}) {
        bus.exchange.Attach(s);
        ASSERT_EQ(s->Start(), 0);
    }
    ASSERT_EQ(bus.exchange.Start(), 0);
    const auto settled = [](Service& s) {
        // The first pass of each loop, before any reply.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (s.passes.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return s.passes.load() > 0;
    };
    for (Service* s : {&a, &b, &watcher}) ASSERT_TRUE(settled(*s));

    struct Case {
        uint16_t origin;
        int toA, toB;  // frames delivered to a and b by this reply
    };
    const Case cases[] = {
        {kMarkA, 1, 0},     {static_cast<uint16_t>(kMarkA + 5), 1, 0},
        {kMarkB, 0, 1},     {kOriginNone, 1, 1},
        {kUnclaimed, 0, 0},
    };
    int seen = 0;
    for (const Case& c : cases) {
        const uint64_t a0 = a.FramesDelivered(), b0 = b.FramesDelivered();
        const int aPasses = a.passes.load(), bPasses = b.passes.load();
        CommFrame reply = MakeReadRequest(1, 0x1000, 1);
        reply.origin = c.origin;
        ASSERT_TRUE(bus.reply.Push(reply));
        ++seen;
        // The watcher sees every reply; a and b were notified (or not) in the same pass.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (watcher.taken.load() < seen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(watcher.taken.load(), seen) << "origin " << c.origin;
        EXPECT_EQ(a.FramesDelivered() - a0, static_cast<uint64_t>(c.toA)) << "origin " << c.origin;
        EXPECT_EQ(b.FramesDelivered() - b0, static_cast<uint64_t>(c.toB)) << "origin " << c.origin;
        if (c.toA == 0) EXPECT_EQ(a.passes.load(), aPasses) << "a woken for " << c.origin;
        if (c.toB == 0) EXPECT_EQ(b.passes.load(), bPasses) << "b woken for " << c.origin;
        // Wait for the receivers to take theirs, so the next case starts from rest.
        for (Service* s : {&a, &b}) {
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (s->taken.load() < static_cast<int>(s->FramesDelivered()) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_EQ(a.taken.load(), 3);
    EXPECT_EQ(b.taken.load(), 2);
    EXPECT_EQ(bus.exchange.Stop(), 0);
}
