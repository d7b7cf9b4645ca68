// The parameter page's running batch without controls: which answer belongs to which
// request, what a station that stopped answering and a lost link leave, and that a batch
// ends once.

#include <gtest/gtest.h>

#include "param/RunningBatch.h"

namespace zmt {
namespace {

// Builds an answer notice with only the fields the batch matches on; the reason is set only for
// the no-answer cases below.
ParameterValueNotice Answer(uint32_t station, uint16_t reg, int32_t function, uint16_t origin,
                            uint8_t reason = 0) {
    ParameterValueNotice n;
    n.station = station;
    n.registerAddress = reg;
    n.functionCode = function;
    n.origin = origin;
    n.noAnswerReason = reason;
    return n;
}

TEST(RunningBatchTest, AnAnswerIsTakenByTheRequestItFits) {
    RunningBatch batch;
    batch.Start(30, false);  // an earlier batch: its mark is not the next one's
    // The earlier batch's mark is read before the second Start, so the cancelled answer below
    // carries a mark the running batch does not own.
    const uint16_t other = batch.Origin();
    const uint16_t mine = batch.Start(30, false);
    EXPECT_NE(mine, other);
    batch.Expect(MakeReadRequest(1, 0x0000, 10), 10);
    batch.Expect(MakeReadRequest(1, 0x000A, 10), 10);
    batch.Expect(MakeWriteRequest(2, 0x0005, 7), 1);
    struct Case {
        const char* what;
        ParameterValueNotice answer;
        bool taken;
    } cases[] = {
        {"another station", Answer(3, 0x0000, kFuncRead, mine), false},
        {"another register", Answer(1, 0x0001, kFuncRead, mine), false},
        {"a write echo for a read", Answer(1, 0x0000, kFuncWrite, mine), false},
        {"an earlier batch's cancelled request",
         Answer(1, 0x0000, kFuncNoAnswer, other, kNoAnswerCancelled), false},
        {"a timeout, whatever its mark", Answer(1, 0x0000, kFuncNoAnswer, other, kNoAnswerTimeout),
         true},
        {"the read exception", Answer(1, 0x000A, kFuncReadException, mine), true},
        {"the read exception again", Answer(1, 0x000A, kFuncReadException, mine), false},
        {"a read for the write", Answer(2, 0x0005, kFuncRead, mine), false},
        {"the write echo", Answer(2, 0x0005, kFuncWrite, mine), true},
    };
    // The cases run in order against one batch, and a taken request is no longer expected: the
    // second read exception finds nothing left to match.
    for (const Case& c : cases) {
        RunningBatch::Request request{};
        EXPECT_EQ(batch.TakeAnswered(c.answer, request), c.taken) << c.what;
        if (c.taken) {
            // A taken answer hands back its request, whose first register is the one the answer
            // names, e.g. 0x000A for the read exception.
            EXPECT_EQ(request.first, c.answer.registerAddress) << c.what;
        }
    }
    // The timeout, the read exception and the write echo took all three requests.
    EXPECT_EQ(batch.OutstandingRequests(), 0u);
}

TEST(RunningBatchTest, ASilentStationAndALostLinkCountTheirRowsAndTheBatchEndsOnce) {
    RunningBatch batch;
    batch.Start(25, false);
    batch.Expect(MakeReadRequest(1, 0x0000, 10), 10);
    batch.Expect(MakeReadRequest(2, 0x0000, 10), 10);
    batch.Expect(MakeReadRequest(2, 0x000A, 5), 5);
    batch.Tally(&BatchSummary::read, 0);
    // Giving up station 2 counts both its reads, 10 + 5 = 15 rows, as not done and names it as the
    // silent station.
    batch.GiveUpStation(2);
    EXPECT_EQ(batch.Summary().notDone, 15);
    EXPECT_EQ(batch.SilentStation(), 2);
    EXPECT_EQ(batch.DoneCount(), 15);
    // Station 1's read of 10 rows is still outstanding, so the batch cannot end yet.
    EXPECT_FALSE(batch.Finish());
    // Losing the link counts that remaining read's 10 rows as not sent and leaves nothing
    // outstanding.
    EXPECT_TRUE(batch.LinkLost());
    EXPECT_EQ(batch.Summary().notSent, 10);
    EXPECT_EQ(batch.OutstandingRequests(), 0u);
    EXPECT_TRUE(batch.Finish());
    EXPECT_FALSE(batch.Finish()) << "a batch ends once";
    EXPECT_FALSE(batch.LinkLost()) << "no batch runs";
    EXPECT_EQ(FormatBatchSummary(batch.Summary(), 1), "0 read, 10 not sent, 15 not read");
}

}  // namespace
}  // namespace zmt
