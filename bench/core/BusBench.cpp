// bench-bus: first the idle bus as the program starts it (exchange thread and the three
// services, nothing connected): its wake-ups per second, counted from /proc. Then frames go
// request -> link stand-in -> reply -> service stand-in through the real exchange thread:
// the hop latencies and the round-trip throughput. The last line reads
// "bus: median hop X ms, Y frames/s, idle Z wake-ups/s".

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include <dirent.h>

#include <fstream>
#include <string>
#include <thread>

#include "app/AppContext.h"
#include "app/BusServices.h"
#include "core/BusParticipant.h"
#include "core/ExChangeThread.h"

using namespace zmt;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLatencyRounds = 2000;
constexpr int kThroughputFrames = 5000;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Answers every request with a read reply carrying the same sequence number.
class LinkStandIn : public BusParticipant {
  public:
    LinkStandIn(FrameQueue& replies, std::vector<Clock::time_point>& arrived)
        : BusParticipant("CommThread", kTransmitQueueCapacity),
          replies_(replies),
          arrived_(arrived) {}
    ~LinkStandIn() override { Shutdown(); }
    void Run() override {
        while (!QuitRequested()) {
            CommFrame f = ZeroFrame();
            bool any = false;
            while (Queue().Pop(f)) {
                any = true;
                uint32_t seq = f.Word(0) | (uint32_t(f.Word(1)) << 16);
                if (seq < arrived_.size()) arrived_[seq] = Clock::now();
                f.dataLength = 4;
                while (!replies_.Push(f) && !QuitRequested()) WaitForWork(1);
            }
            if (!any) WaitForWork();
        }
    }

  private:
    FrameQueue& replies_;
    std::vector<Clock::time_point>& arrived_;
};

class ServiceStandIn : public BusParticipant {
  public:
    explicit ServiceStandIn(std::vector<Clock::time_point>& arrived)
        : BusParticipant("ServerThread", kReceiveQueueCapacity), arrived_(arrived) {}
    ~ServiceStandIn() override { Shutdown(); }
    void Run() override {
        while (!QuitRequested()) {
            CommFrame f = ZeroFrame();
            bool any = false;
            while (Queue().Pop(f)) {
                any = true;
                uint32_t seq = f.Word(0) | (uint32_t(f.Word(1)) << 16);
                if (seq < arrived_.size()) arrived_[seq] = Clock::now();
                received.fetch_add(1);
            }
            if (!any) WaitForWork();
        }
    }
    std::atomic<int> received{0};

  private:
    std::vector<Clock::time_point>& arrived_;
};

// Context switches of every thread of this process so far (each wake-up of a sleeping
// thread is one), from /proc.
long long ContextSwitches() {
    long long total = 0;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return -1;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    ::closedir(dir);
    return total;
}

// The idle bus: exchange thread and the three services, as the main window starts them.
double IdleWakeUpsPerSecond() {
    AppContext context;
    BusServices services;
    std::atomic<int> page{0};
    if (!services.Start(context, nullptr, &page)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // settle after start-up
    const long long before = ContextSwitches();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long after = ContextSwitches();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    context.Bus().StopWorkers();
    // The measuring thread's own sleep is one of them.
    return (after - before) / seconds;
}

CommFrame Request(uint32_t seq) {
    CommFrame f = MakeReadRequest(1, 0x0100, 2);
    f.SetWord(0, static_cast<uint16_t>(seq & 0xFFFF));
    f.SetWord(1, static_cast<uint16_t>(seq >> 16));
    return f;
}

}  // namespace

int main() {
    const double idle = IdleWakeUpsPerSecond();
    std::printf("idle: %.1f wake-ups/s (exchange thread and three services, nothing to do)\n",
                idle);

    const std::size_t slots = std::max(kLatencyRounds, kThroughputFrames);
    std::vector<Clock::time_point> sent(slots), atLink(slots), atService(slots);

    FrameQueue reply(kReplyQueueCapacity), request(kRequestQueueCapacity),
        priority(kPriorityRequestQueueCapacity);
    ExChangeThread exchange(&reply, &request, &priority);
    LinkStandIn link(reply, atLink);
    ServiceStandIn service(atService);
    exchange.Attach(&link);
    exchange.Attach(&service);
    exchange.Start();
    link.Start();
    service.Start();

    // 1. Latency: one frame at a time, round trip complete before the next.
    std::vector<double> hops;
    hops.reserve(2 * kLatencyRounds);
    for (int i = 0; i < kLatencyRounds; ++i) {
        int before = service.received.load();
        sent[i] = Clock::now();
        request.Push(Request(i));
        while (service.received.load() == before) std::this_thread::yield();
        hops.push_back(Ms(atLink[i] - sent[i]));       // service -> link
        hops.push_back(Ms(atService[i] - atLink[i]));  // link -> service
    }
    std::sort(hops.begin(), hops.end());
    double median = hops[hops.size() / 2];
    double p99 = hops[hops.size() * 99 / 100];
    std::printf(
        "latency: %d round trips, hop min %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
        kLatencyRounds, hops.front(), median, p99, hops.back());

    // 2. Throughput: keep the request queue fed and count completed round trips.
    int base = service.received.load();
    auto start = Clock::now();
    int pushed = 0;
    while (service.received.load() - base < kThroughputFrames) {
        while (pushed < kThroughputFrames && pushed - (service.received.load() - base) < 16 &&
               request.Push(Request(pushed)))
            ++pushed;
        std::this_thread::yield();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double rate = kThroughputFrames / seconds;
    std::printf("throughput: %d round trips in %.3f s\n", kThroughputFrames, seconds);

    link.Shutdown();
    service.Shutdown();
    exchange.Stop();
    std::printf("bus: median hop %.3f ms, %.0f frames/s, idle %.1f wake-ups/s\n", median, rate,
                idle);
    return 0;
}
