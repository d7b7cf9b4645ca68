/*
 * Exercises a bounded first-in-first-out queue of CommFrame values through Push, Pop, Count,
 * HasFrames and Clear. Each frame is tagged with a running number that the tests read back from
 * macAddress after Pop, so order can be checked. The tests cover refusing a push once capacity is
 * reached, keeping order while the indexes wrap, emptying by Clear, and Pop leaving its
 * destination alone when the queue is empty. They also check that a frame's ten data words survive
 * the queue, and that three producers and one consumer lose no frame.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/FrameQueue.h"

using namespace zmt;

namespace {
// The tag is the request's first argument, which comes back as macAddress. The register argument
// is the tag cut to 16 bits, and the last argument is always 1.
CommFrame Tagged(uint32_t tag) { return MakeReadRequest(tag, static_cast<uint16_t>(tag), 1); }
}  // namespace

TEST(FrameQueue, CapacityOneAcceptsOneAndRefusesSecond) {
    FrameQueue q(1);
    EXPECT_TRUE(q.Push(Tagged(1)));
    EXPECT_FALSE(q.Push(Tagged(2)));
    CommFrame out = ZeroFrame();
    ASSERT_TRUE(q.Pop(out));
    EXPECT_EQ(out.macAddress, 1u);
    EXPECT_FALSE(q.HasFrames());
    EXPECT_FALSE(q.Pop(out));
}

TEST(FrameQueue, FullAfterCapacityPushesKeepsOldestFirst) {
    // Capacities 2, 7 and 100 each take exactly cap frames. The push of tag 999 is then refused,
    // and tag 1, the first one pushed, still comes out first.
    for (uint32_t cap : {2u, 7u, 100u}) {
        FrameQueue q(cap);
        for (uint32_t i = 1; i <= cap; ++i) ASSERT_TRUE(q.Push(Tagged(i))) << cap;
        EXPECT_EQ(q.Count(), cap);
        EXPECT_FALSE(q.Push(Tagged(999))) << cap;
        CommFrame out = ZeroFrame();
        ASSERT_TRUE(q.Pop(out));
        EXPECT_EQ(out.macAddress, 1u) << cap;
    }
}

TEST(FrameQueue, OrderHoldsAcrossTheWrap) {
    FrameQueue q(3);
    uint32_t next = 1, expect = 1;
    CommFrame out = ZeroFrame();
    // Push two, pop one, many times over: the indexes wrap several times.
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(q.Push(Tagged(next++)));
        // The queue never holds more than two frames, so a capacity of 3 never refuses a push.
        // Round 0 pushes 1 and 2 and pops 1. Each later round finds one frame left, pushes one and
        // pops one: round 1 pushes 3 and pops 2. After ten rounds next is 12 and expect is 11.
        if (q.Count() < 2) {
            ASSERT_TRUE(q.Push(Tagged(next++)));
        }
        ASSERT_TRUE(q.Pop(out));
        EXPECT_EQ(out.macAddress, expect++);
    }
    while (q.Pop(out)) {
        EXPECT_EQ(out.macAddress, expect++);
    }
    // The final pop returns tag 11, so expect ends one past the last pushed tag and equals next
    // only if each tag came out once, in order.
    EXPECT_EQ(expect, next);
}

TEST(FrameQueue, ClearOnFullQueueEmptiesItAndRestartsAtSlotOne) {
    FrameQueue q(4);
    // All four slots are filled, so Clear is tested on a full queue.
    for (uint32_t i = 1; i <= 4; ++i) q.Push(Tagged(i));
    q.Clear();
    EXPECT_FALSE(q.HasFrames());
    EXPECT_EQ(q.Count(), 0u);
    // After Clear the next Pop must return the newly pushed frame, not one of the four cleared
    // ones.
    EXPECT_TRUE(q.Push(Tagged(42)));
    CommFrame out = ZeroFrame();
    ASSERT_TRUE(q.Pop(out));
    EXPECT_EQ(out.macAddress, 42u);
}

TEST(FrameQueue, PopOnEmptyLeavesDestinationUntouched) {
    FrameQueue q(5);
    CommFrame out = Tagged(77);
    // Word 9 is set so that both a header field and the data area are checked as untouched.
    out.SetWord(9, 0xBEEF);
    EXPECT_FALSE(q.Pop(out));
    EXPECT_EQ(out.macAddress, 77u);
    EXPECT_EQ(out.Word(9), 0xBEEF);
}

TEST(FrameQueue, FrameCarriesTenRegistersWhole) {
    FrameQueue q(2);
    CommFrame in = ZeroFrame();
    // 20 is ten 16-bit words, the size of the data written below.
    in.dataLength = 20;
    for (uint16_t i = 0; i < 10; ++i) in.SetWord(i, static_cast<uint16_t>(0x1000 + i));
    q.Push(in);
    CommFrame out = ZeroFrame();
    ASSERT_TRUE(q.Pop(out));
    EXPECT_EQ(out.dataLength, 20);
    for (uint16_t i = 0; i < 10; ++i) EXPECT_EQ(out.Word(i), 0x1000 + i);
    EXPECT_EQ(out.Word(10), 0) << "a word past the area reads as 0";
}

TEST(FrameQueue, ConcurrentProducersAndConsumerLoseNothing) {
    FrameQueue q(16);
    constexpr int kPerProducer = 5000;
    std::atomic<int> received{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p) {
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kPerProducer;) {
                // Each producer owns its own block of 5000 tags. A refused push retries the same i
                // after yielding, so every frame is pushed in the end.
                if (q.Push(Tagged(static_cast<uint32_t>(p * kPerProducer + i)))) {
                    ++i;
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    std::thread consumer([&] {
        CommFrame f = ZeroFrame();
        // The consumer stops only after counting all 15000 frames, so a lost frame keeps it
        // looping instead of ending it.
        while (received < 3 * kPerProducer) {
            if (q.Pop(f)) {
                ++received;
            } else {
                std::this_thread::yield();
            }
        }
    });
    for (auto& t : producers) t.join();
    consumer.join();
    EXPECT_EQ(received.load(), 3 * kPerProducer);
    EXPECT_FALSE(q.HasFrames());
}
