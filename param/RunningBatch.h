#pragma once
// The parameter page's running batch: how many rows it covers, the requests it waits for
// (each carrying the batch's own mark, so an answer to an earlier batch's request is never
// counted in this one), what came back, and when every row is answered. It touches no
// control: the parameter area shows its progress and its summary. UI thread only.

#include <cstdint>
#include <deque>
#include <string>

#include "core/ChangeNotice.h"
#include "core/CommFrame.h"

namespace zmt {

// What happened in one batch.
struct BatchSummary {
    bool write = false;  // a write batch (else a read batch)
    int read = 0;
    int written = 0;
    int exceptions = 0;
    int noAnswer = 0;
    int skipped = 0;
    int cancelled = 0;  // taken out of the link's queue by another command (a run command)
    int notSent = 0;    // left unsent when the link went away
    int notDone = 0;    // not read (written): their station had stopped answering
};
// "273 read, 2 exceptions, 1 no answer" in the language of `language`.
std::string FormatBatchSummary(const BatchSummary& summary, int language);

class RunningBatch {
  public:
    // A request the batch waits for.
    struct Request {
        uint32_t station;
        int32_t function;  // 3 or 6
        uint16_t first;
        int count;  // registers
        int rows;   // rows the request covers
    };

    // Starts a batch of `rows` rows (a write batch when `write`). Answers the mark its
    // requests carry: a new one for every batch, from kOriginParamBatchFirst on.
    uint16_t Start(int rows, bool write);
    // No batch runs any more and nothing is awaited (the page was filled anew); the counts
    // stay as they were.
    void Abandon();
    // Abandoned, and no rows either (cancelled, refused, the page closed).
    void End();
    // The requests awaited are forgotten (the list was rebuilt under a running batch).
    void ForgetRequests() { expected_.clear(); }
    // The batch covers `rows` rows, none of them done (ticked rows were dropped).
    void SetRows(int rows);

    // A request of the batch went out, covering `rows` rows.
    void Expect(const CommFrame& request, int rows);
    // Takes the request `reply` answers out of those awaited: the first of its station and
    // register whose function fits the reply. A request that was never sent (cancelled, the
    // link lost) is the batch's only when the reply carries the batch's mark. False when the
    // batch waits for no such request (a stale reply, a monitor poll).
    bool TakeAnswered(const ParameterValueNotice& reply, Request& out);
    // Adds `rows` to one count of the summary (`&BatchSummary::read`, ...) and to the rows
    // done.
    void Tally(int BatchSummary::*count, int rows);
    // `station` left its requests unanswered: the batch waits for none of them any more,
    // their rows counted as not done, and the summary will name the station.
    void GiveUpStation(uint32_t station);
    // The link went away: every request awaited is counted as not sent. False when no batch
    // runs.
    bool LinkLost();
    // True once, when the batch runs and every row is done: the batch has ended.
    bool Finish();

    bool Running() const { return running_; }
    uint16_t Origin() const { return origin_; }
    int DoneCount() const { return done_; }
    int Maximum() const { return maximum_; }
    const BatchSummary& Summary() const { return summary_; }
    size_t OutstandingRequests() const { return expected_.size(); }
    // The station the batch stopped for (-1: none).
    int SilentStation() const { return silentStation_; }

  private:
    int maximum_ = 0;
    int done_ = 0;
    bool running_ = false;
    BatchSummary summary_;
    std::deque<Request> expected_;
    uint16_t origin_ = kOriginNone;                 // the mark of the batch's requests
    uint16_t nextOrigin_ = kOriginParamBatchFirst;  // the next batch's
    int silentStation_ = -1;
};

}  // namespace zmt
