// The monitor service against its model: what a sweep asks, what a reply shows, and when a
// pass polls at all. The passes are driven one by one without the thread, except for one
// test that lets the thread run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "data/CellFormat.h"
#include "data/DeviceDatabase.h"
#include "monitor/MonitorLayerThread.h"

namespace zmt {
namespace {

using Kind = MonitorRowNotice::Kind;

CommFrame Reply(uint32_t station, uint16_t reg, uint16_t value, int32_t function = kFuncRead) {
    CommFrame f = MakeReadRequest(station, reg, 1);
    f.functionCode = function;
    f.dataLength = 2;
    f.SetWord(0, value);
    return f;
}

CommFrame Failed(uint32_t station, uint16_t reg, int32_t function, uint8_t code) {
    CommFrame f = MakeReadRequest(station, reg, 1);
    f.functionCode = function;
    f.dataLength = 1;
    f.data[0] = code;
    return f;
}

// A drive like the simulated inverter: a state word of three bits at 0x2000, output
// frequency (0.01 Hz) and current (0.1 A) at 0x1000 and 0x1001, the alarm word at 0x2001.
DeviceDatabase Inverter() {
    DeviceDatabase db;
    db.stateWords = {{0x2000, "Run", 0x0001, StateWordRecord::kTestMask},
                     {0x2000, "Reverse", 0x0002, StateWordRecord::kTestMask},
                     {0x2000, "Ready", 0x0010, StateWordRecord::kTestEquals}};
    db.monitorParams = {{"Frequency", 0x1000, "0.01", "Hz"}, {"Current", 0x1001, "0.1", "A"}};
    db.alarmWords = {{0x2001, "Overcurrent", 1}, {0x2001, "Overvoltage", 2}};
    return db;
}

std::vector<uint16_t> Registers(const std::vector<CommFrame>& frames) {
    std::vector<uint16_t> out;
    for (const auto& f : frames) out.push_back(f.RegisterAddress());
    return out;
}

class CollectingPoster : public NoticePoster {
  public:
    void Post(ChangeNotice notice) override {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back(std::move(notice));
        batches_.push_back(1);
    }
    void PostBatch(std::vector<ChangeNotice> notices) override {
        std::lock_guard<std::mutex> lock(mutex_);
        batches_.push_back(notices.size());
        for (auto& n : notices) notices_.push_back(std::move(n));
    }
    // How many notices each post carried, in order.
    std::vector<size_t> Batches() {
        std::lock_guard<std::mutex> lock(mutex_);
        return batches_;
    }
    template <class T>
    std::vector<T> Of() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<T> out;
        for (const auto& n : notices_)
            if (const T* t = std::get_if<T>(&n)) out.push_back(*t);
        return out;
    }

  private:
    std::mutex mutex_;  // protects notices_ and batches_
    std::vector<ChangeNotice> notices_;
    std::vector<size_t> batches_;
};

TEST(MonitorDisplayRule, EachTypeCodeFormatsTheRawValueUnsigned) {
    struct Case {
        std::optional<std::string> code;
        uint16_t v;
        const char* text;
    } cases[] = {
        {"1", 0xFFFF, "65535"},
        {"0.01", 0xFFFF, "655.35"},
        {"2", 0x1A, "1A"},
        {"3", 0x1A, "01A"},
        {"4", 0x1A, "001A"},
        {"5", 42, "00042"},
        {"0.1", 1234, "123.4"},
        {"0.001", 1234, "1.234"},
        {"0.0001", 1234, "0.1234"},
        {"6", 0x1222, ""},
        {"x", 5, ""},
        {std::nullopt, 5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMonitorValue(c.code, c.v), c.text) << (c.code ? *c.code : "none");
}

TEST(MonitorDisplayRule, AValueCarriesItsUnit) {
    struct Case {
        const char* text;
        const char* unit;
        const char* shown;
    } cases[] = {
        {"50.00", "Hz", "50.00 Hz"},
        {"28.0", "°C", "28.0 °C"},
        {"1A", "", "1A"},  // a value without a unit
        {"", "Hz", ""},    // no value (an unknown code): no unit either
    };
    for (const auto& c : cases) EXPECT_EQ(WithUnit(c.text, c.unit), c.shown) << c.text;
}

TEST(MonitorModelTest, SweepReadsStateWordOfEveryGroupAndOnlyTickedValues) {
    MonitorModel model;
    EXPECT_TRUE(model.SweepRequests().empty());  // no groups: nothing
    const int a = model.AddGroup(3, Inverter());
    const int b = model.AddGroup(7, Inverter());
    // Nothing ticked: still the state word of each group, and its alarm word, which is
    // polled from the start.
    auto sweep = model.SweepRequests();
    ASSERT_EQ(sweep.size(), 4u);
    EXPECT_EQ(sweep[0].macAddress, 3u);
    EXPECT_EQ(sweep[2].macAddress, 7u);
    EXPECT_EQ(sweep[0].functionCode, kFuncRead);
    EXPECT_EQ(sweep[0].registerCount, 1);
    EXPECT_EQ(Registers(sweep), (std::vector<uint16_t>{0x2000, 0x2001, 0x2000, 0x2001}));
    ASSERT_TRUE(model.SetPolled(b, 2, false));  // the alarm row can be cleared like any
    EXPECT_EQ(Registers(model.SweepRequests()), (std::vector<uint16_t>{0x2000, 0x2001, 0x2000}));

    ASSERT_TRUE(model.SetPolled(a, 1, true));
    EXPECT_EQ(Registers(model.SweepRequests()),
              (std::vector<uint16_t>{0x2000, 0x1001, 0x2001, 0x2000}));
    EXPECT_FALSE(model.SetPolled(a, 3, false));
    EXPECT_FALSE(model.SetPolled(99, 0, true));

    // A cleared box stops polling and display; its last text is the UI's to keep.
    model.SetPolled(a, 1, false);
    EXPECT_EQ(Registers(model.SweepRequests()), (std::vector<uint16_t>{0x2000, 0x2001, 0x2000}));
    EXPECT_TRUE(model.UpdatesFor(Reply(3, 0x1001, 55)).empty());
}

TEST(MonitorModelTest, StateWordOnTwoRegistersBuildsNothing) {
    DeviceDatabase db = Inverter();
    db.stateWords[2].registerAddress = 0x2002;
    MonitorModel model;
    model.AddGroup(3, db);
    const auto groups = model.Snapshot();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].stateRows.empty());
    EXPECT_TRUE(groups[0].valueRows.empty());
    EXPECT_TRUE(model.SweepRequests().empty());
}

TEST(MonitorModelTest, ReplyUpdatesStateBitsValuesAndAlarmOfEveryGroupOfTheStation) {
    MonitorModel model;
    const int a = model.AddGroup(3, Inverter());
    const int b = model.AddGroup(3, Inverter());
    model.AddGroup(4, Inverter());
    for (int g : {a, b}) {
        model.SetPolled(g, 0, true);
        model.SetPolled(g, 2, true);
    }
    // State word 0x0011: Run set, Reverse clear, Ready (equality with 0x10) clear.
    auto s = model.UpdatesFor(Reply(3, 0x2000, 0x0011));
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].groupId, a);
    EXPECT_EQ(s[3].groupId, b);
    EXPECT_EQ(s[0].kind, Kind::State);
    EXPECT_TRUE(s[0].checked);
    EXPECT_FALSE(s[1].checked);
    EXPECT_FALSE(s[2].checked);
    EXPECT_TRUE(model.UpdatesFor(Reply(3, 0x2000, 0x0010))[2].checked);

    // A value, whoever asked for it (a parameter read, a write's echo): both groups.
    for (int32_t fn : {kFuncRead, kFuncWrite}) {
        auto v = model.UpdatesFor(Reply(3, 0x1000, 5000, fn));
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0].kind, Kind::Value);
        EXPECT_EQ(v[0].row, 0);
        EXPECT_EQ(v[0].text, "50.00 Hz");  // in the value's unit
        EXPECT_FALSE(v[0].failed);
        EXPECT_EQ(v[1].groupId, b);
    }
    // The alarm row shows the alarm's text, a dash without alarm, the code when unknown.
    EXPECT_EQ(model.UpdatesFor(Reply(3, 0x2001, 2))[0].text, "Overvoltage");
    EXPECT_EQ(model.UpdatesFor(Reply(3, 0x2001, 0))[0].text, "\xE2\x80\x94");
    EXPECT_EQ(model.UpdatesFor(Reply(3, 0x2001, 9))[0].text, "9");
    // Another station or register: nothing.
    EXPECT_TRUE(model.UpdatesFor(Reply(5, 0x1000, 1)).empty());
    EXPECT_TRUE(model.UpdatesFor(Reply(3, 0x1005, 1)).empty());
}

TEST(MonitorModelTest, FailedPollIsNeverShownAsAValue) {
    MonitorModel model;
    const int a = model.AddGroup(3, Inverter());
    model.SetPolled(a, 0, true);
    // A timeout frame carries 1 in its data, an exception its code: neither is a value.
    struct Case {
        CommFrame frame;
        const char* reason;
    } cases[] = {{Failed(3, 0x1000, kFuncNoAnswer, 1), "no answer"},
                 {Failed(3, 0x1000, kFuncReadException, 2), "exception 2"}};
    for (const auto& c : cases) {
        auto u = model.UpdatesFor(c.frame);
        ASSERT_EQ(u.size(), 1u);
        EXPECT_TRUE(u[0].failed);
        EXPECT_EQ(u[0].reason, c.reason);
        EXPECT_EQ(u[0].text, "");
    }
    // The state bits keep their state: a failed read of the state word changes nothing.
    EXPECT_TRUE(model.UpdatesFor(Failed(3, 0x2000, kFuncNoAnswer, 1)).empty());
}

// The settings of a group start with what the drive holds: each is read once (one read
// each), only the answer to that read fills it, a read that never reached the drive is
// asked again, and showing the page again reads them all again.
TEST(MonitorModelTest, SettingsAreReadOnceFromTheDriveAndOnlyTheirOwnReadFillsThem) {
    DeviceDatabase db = Inverter();
    db.selfDef = {{1, "Setpoint", 0x2101, 0, 5000, 0, "0.01"},
                  {2, "Acceleration", 0x000C, 0, 65000, 0, "0.1"}};
    MonitorModel model;
    model.AddGroup(3, db);
    auto settings = [](const std::vector<MonitorRowNotice>& updates) {
        std::vector<std::string> out;
        for (const auto& n : updates)
            if (n.kind == Kind::Setting)
                out.push_back(std::to_string(n.row) + ":" +
                              (n.failed
                                   ? "failed " + n.reason + " " + std::to_string(n.exceptionCode)
                                   : n.text));
        return out;
    };
    // Block reads or not, each setting is read on its own, before the polls.
    EXPECT_EQ(Registers(model.SweepRequests(kFrameMaxRegisters)),
              (std::vector<uint16_t>{0x2101, 0x000C, 0x2000}));
    EXPECT_EQ(Registers(model.SweepRequests(kFrameMaxRegisters)), (std::vector<uint16_t>{0x2000}));
    // A write's echo is no read of the drive's value; the read's answer is, once.
    EXPECT_TRUE(settings(model.UpdatesFor(Reply(3, 0x2101, 1234, kFuncWrite))).empty());
    EXPECT_EQ(settings(model.UpdatesFor(Reply(3, 0x2101, 2500))),
              std::vector<std::string>{"0:25.00"});
    EXPECT_TRUE(settings(model.UpdatesFor(Reply(3, 0x2101, 2600))).empty());
    // Cancelled by a command or not sent: asked again, nothing shown. Unanswered or
    // refused: shown as not read.
    for (uint8_t reason : {kNoAnswerCancelled, kNoAnswerLinkLost}) {
        EXPECT_TRUE(
            settings(model.UpdatesFor(MakeNoAnswerFrame(MakeReadRequest(3, 0x000C, 1), reason)))
                .empty());
        EXPECT_EQ(Registers(model.SweepRequests()),
                  (std::vector<uint16_t>{0x000C, 0x2000, 0x2001}));
    }
    EXPECT_EQ(settings(model.UpdatesFor(Failed(3, 0x000C, kFuncNoAnswer, kNoAnswerTimeout))),
              std::vector<std::string>{"1:failed no answer 0"});
    model.ReadSettingsAgain();
    EXPECT_EQ(Registers(model.SweepRequests()),
              (std::vector<uint16_t>{0x2101, 0x000C, 0x2000, 0x2001}));
    EXPECT_EQ(settings(model.UpdatesFor(Failed(3, 0x000C, kFuncReadException, 2))),
              std::vector<std::string>{"1:failed exception 2 2"});
    // A read the request queue refused is asked again.
    model.NotSent(MakeReadRequest(3, 0x2101, 1));
    EXPECT_EQ(Registers(model.SweepRequests()), (std::vector<uint16_t>{0x2101, 0x2000, 0x2001}));
    // The field shows what writing it back sends again; a value outside the setting's
    // limits is told as such, never as a number the field would accept.
    MonitorSettingRow setpoint{0x2101, "0.01", 0, 5000};
    EXPECT_EQ(FormatSettingValue(setpoint, 5000), "50.00");
    EXPECT_EQ(FormatSettingValue(setpoint, 6000), kTextDatabaseError);
    EXPECT_EQ(FormatSettingValue({0x2101, std::nullopt, 0, 0}, 7), "7");
}

// A drive that refused a command for an active fault has its alarm word read, ticked or
// not, until it reads no alarm: that is told once, and the extra read stops.
TEST(MonitorModelTest, AFaultIsWatchedUntilTheAlarmWordReadsNoAlarm) {
    MonitorModel model;
    const int a = model.AddGroup(3, Inverter());
    model.SetPolled(a, 2, false);
    EXPECT_EQ(Registers(model.SweepRequests()), (std::vector<uint16_t>{0x2000}));
    model.WatchFault(3);
    EXPECT_TRUE(model.WatchesFault(3));
    EXPECT_FALSE(model.WatchesFault(4));
    EXPECT_EQ(Registers(model.SweepRequests()), (std::vector<uint16_t>{0x2000, 0x2001}));
    // Still tripped, or no answer: nothing; the unticked row shows nothing either.
    EXPECT_TRUE(model.UpdatesFor(Reply(3, 0x2001, 3)).empty());
    EXPECT_TRUE(model.UpdatesFor(Failed(3, 0x2001, kFuncNoAnswer, kNoAnswerTimeout)).empty());
    EXPECT_TRUE(model.UpdatesFor(Reply(4, 0x2001, 0)).empty());  // another station
    const auto cleared = model.UpdatesFor(Reply(3, 0x2001, 0));
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].kind, Kind::FaultCleared);
    EXPECT_EQ(cleared[0].station, 3u);
    EXPECT_FALSE(model.WatchesFault(3));
    EXPECT_TRUE(model.UpdatesFor(Reply(3, 0x2001, 0)).empty());
    EXPECT_EQ(Registers(model.SweepRequests()), (std::vector<uint16_t>{0x2000}));
}

CommFrame BlockReply(uint32_t station, uint16_t first, std::vector<uint16_t> words) {
    CommFrame f = MakeReadRequest(station, first, static_cast<uint8_t>(words.size()));
    f.dataLength = static_cast<uint8_t>(2 * words.size());
    for (size_t i = 0; i < words.size(); ++i) f.SetWord(i, words[i]);
    return f;
}

// On a medium that reads blocks, consecutive registers of a group go out in one read (the
// state word and the alarm word too); each station is planned on its own.
TEST(MonitorModelTest, SweepReadsConsecutiveRegistersInBlocks) {
    MonitorModel model;
    const int a = model.AddGroup(3, Inverter());
    const int b = model.AddGroup(7, Inverter());
    for (int row : {0, 1, 2}) model.SetPolled(a, row, true);
    model.SetPolled(b, 1, true);
    model.SetPolled(b, 2, false);
    const auto sweep = model.SweepRequests(kFrameMaxRegisters);
    std::vector<std::pair<uint16_t, int>> blocks;
    for (const auto& f : sweep) blocks.push_back({f.RegisterAddress(), f.registerCount});
    EXPECT_EQ(blocks, (std::vector<std::pair<uint16_t, int>>{
                          {0x2000, 2}, {0x1000, 2}, {0x2000, 1}, {0x1001, 1}}));
    EXPECT_EQ(sweep[2].macAddress, 7u);
    // One register a request (CAN, USB): as many reads as registers, state word first.
    EXPECT_EQ(Registers(model.SweepRequests(1)),
              (std::vector<uint16_t>{0x2000, 0x1000, 0x1001, 0x2001, 0x2000, 0x1001}));
}

// A block's reply shows every row of its registers, each with its own word, exactly as the
// one-register replies would.
TEST(MonitorModelTest, BlockReplyShowsTheSameAsOneReadPerRegister) {
    MonitorModel model;
    const int a = model.AddGroup(3, Inverter());
    for (int row : {0, 1, 2}) model.SetPolled(a, row, true);
    model.SweepRequests(kFrameMaxRegisters);
    const auto texts = [](const std::vector<MonitorRowNotice>& updates) {
        std::vector<std::string> out;
        for (const auto& n : updates)
            out.push_back(n.kind == Kind::State ? (n.checked ? "on" : "off")
                                                : (n.failed ? "failed:" + n.reason : n.text));
        return out;
    };
    std::vector<std::string> single;
    for (const auto& r : {Reply(3, 0x1000, 5000), Reply(3, 0x1001, 123), Reply(3, 0x2000, 0x11),
                          Reply(3, 0x2001, 2)})
        for (const auto& t : texts(model.UpdatesFor(r))) single.push_back(t);
    std::vector<std::string> blocks = texts(model.UpdatesFor(BlockReply(3, 0x1000, {5000, 123})));
    for (const auto& t : texts(model.UpdatesFor(BlockReply(3, 0x2000, {0x11, 2}))))
        blocks.push_back(t);
    EXPECT_EQ(blocks, single);
    EXPECT_EQ(single,
              (std::vector<std::string>{"50.00 Hz", "12.3 A", "on", "off", "off", "Overvoltage"}));
}

// A block read that fails shows no value for any of its rows: each is marked failed and
// keeps its last text; its state bits stay. An exception to a block read is the drive's
// refusal of block reads: no row changes, and that station is read one register at a time.
TEST(MonitorModelTest, FailedBlockReadShowsNoValue) {
    MonitorModel model;
    const int a = model.AddGroup(3, Inverter());
    const int b = model.AddGroup(7, Inverter());
    for (int g : {a, b})
        for (int row : {0, 1, 2}) model.SetPolled(g, row, true);
    model.SweepRequests(kFrameMaxRegisters);
    for (uint8_t reason : {kNoAnswerTimeout, kNoAnswerCancelled, kNoAnswerLinkLost}) {
        const auto u = model.UpdatesFor(MakeNoAnswerFrame(MakeReadRequest(3, 0x1000, 2), reason));
        ASSERT_EQ(u.size(), 2u);
        for (const auto& n : u) {
            EXPECT_TRUE(n.failed);
            EXPECT_EQ(n.text, "");
        }
        EXPECT_EQ(u[1].row, 1);
        const auto state =
            model.UpdatesFor(MakeNoAnswerFrame(MakeReadRequest(3, 0x2000, 2), reason));
        ASSERT_EQ(state.size(), 1u) << "the alarm row only";
        EXPECT_EQ(state[0].row, 2);
        EXPECT_TRUE(state[0].failed);
    }
    EXPECT_TRUE(model.UpdatesFor(Failed(3, 0x1000, kFuncReadException, 2)).empty());
    std::vector<std::pair<uint32_t, int>> sweep;
    for (const auto& f : model.SweepRequests(kFrameMaxRegisters))
        sweep.push_back({f.macAddress, f.registerCount});
    EXPECT_EQ(sweep, (std::vector<std::pair<uint32_t, int>>{
                         {3, 1}, {3, 1}, {3, 1}, {3, 1}, {7, 2}, {7, 2}}));
    // Read one by one, an exception is that register's own.
    const auto u = model.UpdatesFor(Failed(3, 0x1000, kFuncReadException, 2));
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].reason, "exception 2");
}

// One service, driven pass by pass.
struct ServiceFixture {
    ServiceFixture() {
        bus.CreateSharedQueues();
        service.SetLinkBusyProbe([this] { return linkBusy.load(); });
    }
    FrameQueue& Requests() { return *bus.RequestQueue(); }
    std::vector<CommFrame> DrainRequests() {
        std::vector<CommFrame> out;
        CommFrame f;
        while (Requests().Pop(f)) out.push_back(f);
        return out;
    }

    BusContext bus;
    ProjectState project;
    std::atomic<int> page{MonitorLayerThread::kMonitorPage};
    std::atomic<bool> linkBusy{false};
    CollectingPoster poster;
    MonitorLayerThread service{bus, project, &page, &poster};
};

TEST(MonitorServiceTest, SweepsOnlyOnTheMonitorPageInNormalModeWithAnIdleLink) {
    ServiceFixture f;
    f.service.RunOnce();
    EXPECT_FALSE(f.Requests().HasFrames());  // no groups: nothing
    const int a = f.service.Model().AddGroup(3, Inverter());
    f.service.Model().SetPolled(a, 0, true);

    f.page = 1;  // the parameter page: nothing queued, and the reply waiting is dropped
    f.service.Queue().Push(Reply(3, 0x1000, 100));
    f.service.RunOnce();
    EXPECT_FALSE(f.Requests().HasFrames());
    EXPECT_TRUE(f.poster.Of<MonitorRowNotice>().empty());

    f.page = MonitorLayerThread::kMonitorPage;
    f.linkBusy = true;  // the link has requests waiting, or no link is open
    f.service.RunOnce();
    EXPECT_FALSE(f.Requests().HasFrames());

    f.bus.WorkMode().Set(ModeSampling);
    f.linkBusy = false;
    f.service.RunOnce();
    EXPECT_FALSE(f.Requests().HasFrames());

    f.bus.WorkMode().Set(ModeNormal);
    f.service.RunOnce();
    EXPECT_EQ(Registers(f.DrainRequests()), (std::vector<uint16_t>{0x2000, 0x1000, 0x2001}));
    EXPECT_EQ(f.service.SweepsQueued(), 1u);
}

TEST(MonitorServiceTest, NoNewSweepWhileTheLastOneWaitsInTheRequestQueue) {
    ServiceFixture f;
    f.service.Model().AddGroup(3, Inverter());
    f.service.RunOnce();
    f.service.RunOnce();
    EXPECT_EQ(f.DrainRequests().size(), 2u);  // the state and the alarm word, once
    f.service.RunOnce();
    EXPECT_EQ(f.DrainRequests().size(), 2u);
    EXPECT_EQ(f.service.SweepsQueued(), 2u);
}

TEST(MonitorServiceTest, RepliesBecomeRowNoticesInReplyOrderOnePerPass) {
    ServiceFixture f;
    f.linkBusy = true;
    const int a = f.service.Model().AddGroup(3, Inverter());
    f.service.Model().SetPolled(a, 0, true);
    for (uint16_t v : {100, 200, 300}) f.service.Queue().Push(Reply(3, 0x1000, v));
    f.service.RunOnce();
    EXPECT_EQ(f.poster.Of<MonitorRowNotice>().size(), 1u);
    f.service.RunOnce();
    f.service.RunOnce();
    const auto n = f.poster.Of<MonitorRowNotice>();
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].text, "1.00 Hz");
    EXPECT_EQ(n[1].text, "2.00 Hz");
    EXPECT_EQ(n[2].text, "3.00 Hz");
    // The three bits of one state word reach the UI thread as one post.
    f.service.Queue().Push(Reply(3, 0x2000, 0x0011));
    f.service.RunOnce();
    EXPECT_EQ(f.poster.Batches(), (std::vector<size_t>{1, 1, 1, 3}));
}

TEST(MonitorServiceTest, RefusedCommandIsToldOnce) {
    ServiceFixture f;
    f.linkBusy = true;
    f.service.Model().AddGroup(3, Inverter());
    f.service.NoteCommandSent(3, 0x2100);
    f.service.Queue().Push(Failed(3, 0x2100, kFuncWriteException, 4));
    f.service.Queue().Push(Failed(3, 0x2100, kFuncWriteException, 4));
    f.service.Queue().Push(Failed(3, 0x0005, kFuncWriteException, 3));  // not ours
    for (int i = 0; i < 3; ++i) f.service.RunOnce();
    const auto refused = f.poster.Of<CommandRefusedNotice>();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].station, 3u);
    EXPECT_EQ(refused[0].registerAddress, 0x2100);
    EXPECT_EQ(refused[0].exceptionCode, 4);
    // Refused for an active fault: the drive's alarm is watched until it is gone. Another
    // refusal (a value out of range) says nothing of a fault.
    EXPECT_TRUE(f.service.Model().WatchesFault(3));
    f.service.Model().AddGroup(4, Inverter());
    f.service.NoteCommandSent(4, 0x2101);
    f.service.Queue().Push(Failed(4, 0x2101, kFuncWriteException, 3));
    f.service.RunOnce();
    EXPECT_EQ(f.poster.Of<CommandRefusedNotice>().size(), 2u);
    EXPECT_FALSE(f.service.Model().WatchesFault(4));
}

TEST(MonitorServiceTest, RunningServiceKeepsPollingWhileTheLinkEmptiesItsQueue) {
    ServiceFixture f;
    const int a = f.service.Model().AddGroup(3, Inverter());
    ASSERT_EQ(f.service.Start(), 0);
    f.service.Model().SetPolled(a, 0, true);
    // Play the link: take each sweep and answer it.
    int answered = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answered < 20 && std::chrono::steady_clock::now() < end) {
        for (const CommFrame& r : f.DrainRequests()) {
            f.service.Queue().Push(Reply(r.macAddress, r.RegisterAddress(), 42));
            ++answered;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(answered, 20);
    const auto end2 = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (f.poster.Of<MonitorRowNotice>().empty() && std::chrono::steady_clock::now() < end2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(f.poster.Of<MonitorRowNotice>().empty());
    f.service.Shutdown();
}

}  // namespace
}  // namespace zmt
