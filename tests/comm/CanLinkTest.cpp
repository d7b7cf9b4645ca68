// The CAN link end to end: CanLink, CanThread and the adapter calls against zmt-drive-sim
// --can (the simulated adapter), against a scripted peer on the simulator's socket, and
// over a vcan interface where one exists.

#include <gtest/gtest.h>
#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comm/CanLink.h"
#include "comm/LinkContext.h"
#include "netview/ZMT_CanlinkCard.h"
#include "tests/comm/SimLinkFixture.h"

namespace zmt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using test::SocketPath;

class CanLinkFixture : public test::SimLinkFixture<CanLink> {
  protected:
    // Opens the link on `target` with this timeout and resend count.
    bool Open(const std::string& target, int32_t timeoutMs = 100, int32_t resends = 1,
              int32_t kbps = 250) {
        settings_.adapter = target;
        settings_.commTimeoutMs = timeoutMs;
        settings_.resendCount = resends;
        link_ = std::make_unique<CanLink>(bus_, settings_);
        link_->SetCanType(kCanTypeUsbCan2EU);
        link_->SetBaudRate(kbps);
        return link_->Open();
    }
    // Starts the simulator with `args` and opens the link on it.
    void StartSim(const std::vector<std::string>& args, int32_t timeoutMs = 100,
                  int32_t resends = 1) {
        const std::string path = SocketPath("can-sim");
        ASSERT_TRUE(StartSimOn("--can", path, args)) << "zmt-drive-sim did not start";
        ASSERT_TRUE(Open("sim:" + path, timeoutMs, resends)) << link_->LastError();
    }

    CanSettings settings_;
};

TEST_F(CanLinkFixture, ReadsAndWritesAreAnswered) {
    StartSim({"--station", "1,7"});
    // The link marks the reply with the mark of its request (the link loop is the same for
    // every medium).
    CommFrame marked = MakeReadRequest(7, 0x0180, 1);
    marked.origin = kOriginParamCopy;
    auto r = Exchange(marked);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->origin, kOriginParamCopy);
    EXPECT_EQ(r->macAddress, 7u);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->RegisterAddress(), 0x0180);
    EXPECT_EQ(r->dataLength, 2);
    EXPECT_EQ(r->Word(0), 0x0180);  // the simulator's registers hold their own address

    auto w = Exchange(MakeWriteRequest(1, 0x2001, 0xBEEF));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->origin, kOriginNone);
    EXPECT_EQ(w->functionCode, kFuncWrite);
    EXPECT_EQ(w->RegisterAddress(), 0x2001);
    EXPECT_EQ(w->Word(0), 0xBEEF);
    auto back = Exchange(MakeReadRequest(1, 0x2001, 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Word(0), 0xBEEF);
    EXPECT_FALSE(link_->LinkBusy());
    EXPECT_EQ(link_->GetLinkThread()->Transmissions(), 3u);
}

TEST_F(CanLinkFixture, AnErrorAnswerIsTheExceptionReplyOfItsRequest) {
    const std::string regs = SocketPath("can-regs") + ".txt";
    {
        FILE* f = std::fopen(regs.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("0x0100 5\n0x0101 6\n", f);
        std::fclose(f);
    }
    StartSim({"--station", "3", "--registers", regs});
    auto r = Exchange(MakeReadRequest(3, 0x0200, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncReadException);
    EXPECT_EQ(r->macAddress, 3u);
    EXPECT_EQ(r->RegisterAddress(), 0x0200);
    EXPECT_EQ(r->data[0], kCanErrorAnswerCode);
    auto w = Exchange(MakeWriteRequest(3, 0x0300, 1));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->functionCode, kFuncWriteException);
    EXPECT_EQ(w->RegisterAddress(), 0x0300);
    auto ok = Exchange(MakeReadRequest(3, 0x0101, 1));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->Word(0), 6);
    std::remove(regs.c_str());
}

TEST_F(CanLinkFixture, ALostAnswerIsResentAndASilentStationTimesOut) {
    // Every second request goes unanswered: the resend is answered.
    StartSim({"--station", "2", "--fault", "drop:2"}, 60, 1);
    for (int i = 0; i < 3; ++i) {
        auto r = Exchange(MakeReadRequest(2, static_cast<uint16_t>(0x10 + i), 1));
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->functionCode, kFuncRead) << i;
        EXPECT_EQ(r->Word(0), 0x10 + i);
    }
    EXPECT_GT(link_->GetLinkThread()->Transmissions(), 3u);
    // No station 9: the timeout frame names station and register after the resends.
    const auto start = Clock::now();
    CommFrame silent = MakeReadRequest(9, 0x0102, 1);
    silent.origin = kOriginParamCopy;
    auto t = Exchange(silent);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->functionCode, kFuncNoAnswer);
    EXPECT_EQ(t->origin, kOriginParamCopy);
    EXPECT_EQ(t->macAddress, 9u);
    EXPECT_EQ(t->RegisterAddress(), 0x0102);
    EXPECT_GE(Clock::now() - start, 120ms);  // two attempts of 60 ms at least
    // The link goes on.
    auto r = Exchange(MakeReadRequest(2, 0x20, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Word(0), 0x20);
}

// A peer on the simulator's socket that answers each request with what `script` returns.
class ScriptedPeer {
  public:
    using Script = std::function<std::vector<can_frame>(const can_frame&)>;
    ScriptedPeer(std::string path, Script script) : path_(std::move(path)) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
        ::unlink(path_.c_str());
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        thread_ = std::thread([this, script] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                can_frame f;
                sockaddr_un from{};
                socklen_t len = sizeof from;
                if (::recvfrom(fd_, &f, sizeof f, 0, reinterpret_cast<sockaddr*>(&from), &len) !=
                    static_cast<ssize_t>(sizeof f))
                    continue;
                for (const can_frame& out : script(f)) {
                    ::sendto(fd_, &out, sizeof out, 0, reinterpret_cast<sockaddr*>(&from), len);
                    ++sent_;
                }
            }
        });
    }
    ~ScriptedPeer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool Bound() const { return bound_; }
    // Frames sent so far; each is in the receiver's queue once counted.
    int Sent() const { return sent_.load(); }

  private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

can_frame CanAnswer(uint32_t id, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    can_frame f{};
    f.can_id = id | CAN_EFF_FLAG;
    f.can_dlc = 4;
    f.data[0] = b0;
    f.data[1] = b1;
    f.data[2] = b2;
    f.data[3] = b3;
    return f;
}

TEST(CanBackendTest, TwoAnswersInOneReceiveArePassedOnInOrder) {
    const std::string path = SocketPath("can-peer");
    // Station 4 answers, and station 5's answer to an earlier poll comes with it.
    ScriptedPeer peer(path, [](const can_frame& request) {
        EXPECT_EQ(request.can_id, CAN_EFF_FLAG | 0x110404FFu);
        return std::vector<can_frame>{CanAnswer(0x1104FF04, 0x12, 0x34, 0x01, 0x02),
                                      CanAnswer(0x1104FF05, 0x00, 0x07, 0x01, 0x03)};
    });
    ASSERT_TRUE(peer.Bound());
    SetCanAdapterTarget(VCI_USBCAN2, 0, "sim:" + path);
    ASSERT_EQ(VCI_OpenDevice(VCI_USBCAN2, 0, 0), 1u);
    VCI_INIT_CONFIG config{};
    CanTimingOfBitRate(500, config.Timing0, config.Timing1);
    ASSERT_EQ(VCI_InitCAN(VCI_USBCAN2, 0, 0, &config), 1u) << VCI_LastErrorText();
    ASSERT_EQ(VCI_StartCAN(VCI_USBCAN2, 0, 0), 1u);

    CanBackend backend(VCI_USBCAN2);
    const CommFrame request = MakeReadRequest(4, 0x0102, 1);
    ASSERT_TRUE(backend.Send(request));
    // A datagram is in the receiver's queue once its send has returned.
    const auto deadline = Clock::now() + 3s;
    while (peer.Sent() < 2 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(peer.Sent(), 2);
    CommFrame reply = ZeroFrame();
    ASSERT_EQ(backend.Receive(request, reply), LinkBackend::Received::Reply);
    EXPECT_EQ(reply.macAddress, 4u);
    EXPECT_EQ(reply.Word(0), 0x1234);
    CommFrame second = ZeroFrame();
    ASSERT_TRUE(backend.TakeCompanion(second));
    EXPECT_EQ(second.macAddress, 5u);
    EXPECT_EQ(second.RegisterAddress(), 0x0103);
    EXPECT_EQ(second.Word(0), 7);
    EXPECT_FALSE(backend.TakeCompanion(second));
    EXPECT_EQ(VCI_CloseDevice(VCI_USBCAN2, 0), 1u);
    SetCanAdapterTarget(VCI_USBCAN2, 0, "");
}

// A write is done only when the drive acknowledges its register with the value written:
// an acknowledgement of another value is no answer (the link's no-answer frame after the
// resends), and one that comes beside the right acknowledgement is not passed on. Nor is a
// read of three registers answered by the one register a CAN answer carries.
TEST_F(CanLinkFixture, OnlyTheAcknowledgementOfTheValueWrittenConfirmsAWrite) {
    const std::string path = SocketPath("can-ack");
    ScriptedPeer peer(path, [](const can_frame& request) {
        const uint32_t service = (request.can_id >> 16) & 0xFF;
        const uint32_t station = (request.can_id >> 8) & 0xFF;
        const uint32_t id = 0x1100FF00u | (service << 16) | station;
        const uint16_t reg = static_cast<uint16_t>(request.data[2] << 8 | request.data[3]);
        const uint8_t high = request.data[0], low = request.data[1];
        if (service == 5 && reg == 0x2001)  // acknowledged with the value plus one
            return std::vector<can_frame>{
                CanAnswer(id, high, static_cast<uint8_t>(low + 1), 0x20, 0x01)};
        if (service == 5 && reg == 0x2002)  // another value first, then the one written
            return std::vector<can_frame>{CanAnswer(id, 0x00, 0x63, 0x20, 0x02),
                                          CanAnswer(id, high, low, 0x20, 0x02)};
        return std::vector<can_frame>{CanAnswer(id, 0x00, 0x01, request.data[2], request.data[3])};
    });
    ASSERT_TRUE(peer.Bound());
    ASSERT_TRUE(Open("sim:" + path, 60)) << link_->LastError();

    auto wrong = Exchange(MakeWriteRequest(3, 0x2001, 5));
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->functionCode, kFuncNoAnswer);
    EXPECT_EQ(wrong->RegisterAddress(), 0x2001);
    auto both = Exchange(MakeWriteRequest(3, 0x2002, 5));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->functionCode, kFuncWrite);
    EXPECT_EQ(both->RegisterAddress(), 0x2002);
    EXPECT_EQ(both->Word(0), 5);
    auto three = Exchange(MakeReadRequest(3, 0x0100, 3));
    ASSERT_TRUE(three);
    EXPECT_EQ(three->functionCode, kFuncNoAnswer);
    auto one = Exchange(MakeReadRequest(3, 0x0100, 1));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->functionCode, kFuncRead);
    EXPECT_EQ(one->Word(0), 1);
    // Nothing else came: the acknowledgement of another value was not passed on.
    EXPECT_FALSE(replies_.Next(300ms));
}

// The adapter's socket goes away while connected (here the simulator ends): the next
// request finds it gone; it and every request after it end at once as not sent, the link's
// loop ends, and the user is told once.
TEST_F(CanLinkFixture, AnAdapterThatWentAwayEndsTheLinkAndIsToldOnce) {
    StartSim({"--station", "1"});
    class Lost : public NoticePoster {
      public:
        void Post(ChangeNotice n) override {
            std::lock_guard<std::mutex> lock(mutex);
            if (auto* l = std::get_if<LinkLostNotice>(&n)) lost.push_back(*l);
        }
        std::mutex mutex;  // protects lost
        std::vector<LinkLostNotice> lost;
    } notices;
    CanThread* thread = link_->GetLinkThread();
    thread->SetNoticePoster(&notices);
    ASSERT_TRUE(Exchange(MakeReadRequest(1, 5, 1)));
    sim_->Stop();
    for (uint16_t reg = 5; reg < 9; ++reg) bus_.RequestQueue()->Push(MakeReadRequest(1, reg, 1));
    for (uint16_t reg = 5; reg < 9; ++reg) {
        auto r = replies_.Next();
        ASSERT_TRUE(r) << reg;
        EXPECT_EQ(r->functionCode, kFuncNoAnswer);
        EXPECT_EQ(r->data[0], kNoAnswerLinkLost) << reg;
    }
    const auto deadline = Clock::now() + 5s;
    while (!thread->Exited() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(thread->Exited());
    EXPECT_TRUE(link_->LinkBusy()) << "a lost link takes no more requests";
    {
        std::lock_guard<std::mutex> lock(notices.mutex);
        ASSERT_EQ(notices.lost.size(), 1u);
        EXPECT_EQ(notices.lost[0].cardType, kCardCan);
        EXPECT_NE(notices.lost[0].reason.find("CAN adapter"), std::string::npos)
            << notices.lost[0].reason;
    }
    thread->SetNoticePoster(nullptr);
    EXPECT_TRUE(link_->Close());
}

TEST_F(CanLinkFixture, AnswersFromAStationNoDriveCanHaveDoNotBlockTheLink) {
    const std::string path = SocketPath("can-bad");
    ScriptedPeer peer(path, [](const can_frame& request) {
        const uint32_t station = (request.can_id >> 8) & 0xFF;
        if (station == 1) return std::vector<can_frame>{CanAnswer(0x1104FFF9, 0, 1, 0, 1)};
        return std::vector<can_frame>{
            CanAnswer(0x1104FF00 | station, 0, 9, request.data[2], request.data[3])};
    });
    ASSERT_TRUE(peer.Bound());
    ASSERT_TRUE(Open("sim:" + path, 60)) << link_->LastError();
    auto t = Exchange(MakeReadRequest(1, 0x0001, 1));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->functionCode, kFuncNoAnswer);
    auto r = Exchange(MakeReadRequest(2, 0x0001, 1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->functionCode, kFuncRead);
    EXPECT_EQ(r->Word(0), 9);
}

TEST_F(CanLinkFixture, TheCardIsAShellOverTheLink) {
    StartSim({"--station", "1"});
    ZMT_CanlinkCard card(*link_);
    EXPECT_EQ(card.GetClass(), "CanlinkCard");
    EXPECT_TRUE(card.IsOpen());
    card.SetReplyTimeout(20);
    EXPECT_EQ(card.GetLinkThread()->GetReplyTimeout(), kReplyTimeoutFloorMs);
    card.SetResendCount(0);
    EXPECT_EQ(card.GetLinkThread()->GetResendCount(), 1);
    EXPECT_EQ(settings_.resendCount, 0);  // stored as given, bounded by the link
    EXPECT_TRUE(card.Close());
    EXPECT_FALSE(card.IsOpen());
    EXPECT_EQ(card.GetLinkThread(), nullptr);
    EXPECT_FALSE(card.Close());
    // Open again on the same settings.
    EXPECT_TRUE(card.Open()) << card.LastError();
}

// What clears the link's queue before a batch (parameters, run commands) finds the CAN
// link's thread while CAN is the card type and the link is open.
TEST_F(CanLinkFixture, TheActiveLinkIsTheSelectedCardsLink) {
    const std::string path = SocketPath("can-active");
    ASSERT_TRUE(StartSimOn("--can", path, {"--station", "1"}));
    LinkContext links(bus_);
    links.Can().SetAdapter("sim:" + path);
    links.Can().SetCanType(kCanTypeUsbCan2);
    links.Can().SetBaudRate(500);
    links.SetCommCardType(kCardCan);
    EXPECT_EQ(links.ActiveLinkThread(), nullptr);
    ASSERT_TRUE(links.Can().Open()) << links.Can().LastError();
    EXPECT_NE(links.ActiveLinkThread(), nullptr);
    EXPECT_EQ(links.ActiveLinkThread(), links.Can().GetLinkThread());
    links.SetCommCardType(kCardRs485);  // its link is closed
    EXPECT_EQ(links.ActiveLinkThread(), nullptr);
    links.SetCommCardType(kCardCan);
    EXPECT_TRUE(links.Can().Close());
    EXPECT_EQ(links.ActiveLinkThread(), nullptr);
}

TEST_F(CanLinkFixture, OverVcan) {
    const char* iface = "vcan0";
    if (::if_nametoindex(iface) == 0) GTEST_SKIP() << "no vcan0 interface";
    const CanInterfaceInfo info = QueryCanInterface(iface);
    if (!info.up) GTEST_SKIP() << "vcan0 is down";
    EXPECT_EQ(info.kind, "vcan");
    // A drive on the interface: station 6 answers reads with 0x4242.
    int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    ASSERT_GE(fd, 0);
    sockaddr_can addr{};
    addr.can_family = AF_CAN;
    addr.can_ifindex = static_cast<int>(::if_nametoindex(iface));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::atomic<bool> stop{false};
    std::thread drive([&] {
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            can_frame f;
            if (::read(fd, &f, sizeof f) != static_cast<ssize_t>(sizeof f)) continue;
            if ((f.can_id & CAN_EFF_MASK) != 0x110406FFu) continue;
            can_frame a = CanAnswer(0x1104FF06, 0x42, 0x42, f.data[2], f.data[3]);
            ::write(fd, &a, sizeof a);
        }
    });
    const bool opened = Open(iface);
    std::optional<CommFrame> r;
    if (opened) r = Exchange(MakeReadRequest(6, 0x0007, 1));
    stop = true;
    drive.join();
    ::close(fd);
    ASSERT_TRUE(opened) << link_->LastError();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Word(0), 0x4242);
    EXPECT_EQ(r->RegisterAddress(), 0x0007);
}

}  // namespace
}  // namespace zmt
