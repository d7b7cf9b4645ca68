#pragma once
// The parameter service: a "ServerThread" participant of the frame bus. On the thread that
// sends a command (the UI thread) it turns the command's batch (the rows of "ParameterList"
// as the parameter page filled it; see ParameterCommands.h) into request frames, read in
// blocks by the shared block planner; on its own thread it stores the values of the replies in the
// devices' parameter records and posts a ParameterValueNotice for each (the parameter area applies
// it to the rows and the progress bar on the UI thread). In the parameter-copy mode it hands the
// replies of the copy to the copy window's counter instead.
//
// The pause handshake: PauseCommand (kMsgPause); the service acknowledges on its next pass,
// which ends the UI thread's wait on a condition, and from then on drops every reply until
// ResumeCommand (kMsgResume). Resume starts a new list generation; every notice
// carries the generation it was made for, and the UI drops notices of an older one, so no
// notice posted before the pause touches the rebuilt list. Replies that arrive while the
// service is not listening (another work mode) are dropped as well.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "core/BusContext.h"
#include "core/BusParticipant.h"
#include "core/ChangeNotice.h"
#include "core/MessageNumbers.h"
#include "data/ProjectState.h"
#include "param/ParameterCommands.h"

namespace zmt {

// What the parameter area learns of a batch while the requests are built (on the UI
// thread, inside Notify).
class RequestObserver {
  public:
    virtual ~RequestObserver() = default;
    // `request` went onto RequestQueue; it covers `rows` rows (a block read covers one row
    // per register).
    virtual void OnRequestQueued(const CommFrame& request, int rows) = 0;
    // The row at `rowIndex` holds no valid input for its code and was not written.
    virtual void OnRowSkipped(int rowIndex) = 0;
    // Nothing was queued: the rows belong to the page's device type and database, and
    // `station` now holds another device (`deviceType`), or none (empty).
    virtual void OnBatchRefused(uint32_t station, const std::string& deviceType) {
        (void)station;
        (void)deviceType;
    }
};

class ParameterLayerThread : public BusParticipant {
  public:
    // The numbers of the commands (the registry's numbers). Pause and resume also arrive as
    // payload-free Notify messages of their numbers.
    static constexpr int32_t kMsgReadRow = zmt::kMsgReadRow;
    static constexpr int32_t kMsgReadSelected = zmt::kMsgReadSelected;
    static constexpr int32_t kMsgWriteRow = zmt::kMsgWriteRow;
    static constexpr int32_t kMsgWriteSelected = zmt::kMsgWriteSelected;
    static constexpr int32_t kMsgPause = zmt::kMsgPause;
    static constexpr int32_t kMsgResume = zmt::kMsgResume;

    // How long the UI thread waits for the service to acknowledge a pause.
    static constexpr int kPauseWaitMs = 2000;

    // `bus`, `project` and `notices` (may be null) outlive the service.
    ParameterLayerThread(BusContext& bus, ProjectState& project, NoticePoster* notices = nullptr);
    ~ParameterLayerThread() override;

    // One cycle of the loop; answers whether a reply was taken.
    bool RunOnce() override;
    void ClearReceiveQueue() { Queue().Clear(); }

    bool PauseRequested() const { return pauseRequested_.load(); }
    bool PauseAcknowledged() const { return pauseAcknowledged_.load(); }
    // The generation of the parameter list; each resume starts a new one.
    uint64_t ListGeneration() const { return listGeneration_.load(); }
    // The pause handshake of the UI thread: sends MsgPause and waits until the service
    // acknowledges it, at most `timeoutMs`. False when it did not in time (the caller goes
    // on and says so). A service that is not running counts as paused at once.
    bool Pause(int timeoutMs = kPauseWaitMs);
    void Resume();

    // Runs `command` on the caller's thread (the UI thread): a batch's requests are queued
    // before it returns.
    void Send(const ParameterCommand& command);
    // Clears the active link's TransmitQueue; run before a command's requests are queued.
    void SetLinkQueueClearer(std::function<void()> clear) { clearLinkQueue_ = std::move(clear); }
    void ClearLinkQueue() {
        if (clearLinkQueue_) clearLinkQueue_();
    }
    // Told of every request queued and every row skipped (UI thread).
    void SetRequestObserver(RequestObserver* observer) { observer_ = observer; }
    // The mark (CommFrame::origin) the requests queued from now on carry (UI thread): the
    // parameter page marks each batch, so what answers another batch is told apart.
    void SetRequestOrigin(uint16_t origin) { origin_ = origin; }
    uint16_t RequestOrigin() const { return origin_; }
    // Where a reply of a parameter copy goes (work mode ModeParamCopy), once it has been
    // checked against the source device's groups; called on the service thread.
    using ReplySink = std::function<void(const CommFrame& reply)>;
    void SetCopyReplySink(ReplySink sink);

    // Block reads: ticked rows with consecutive registers are read up to ten registers in
    // one request. On by default.
    void SetBlockReads(bool on) { blockReads_ = on; }
    bool BlockReads() const { return blockReads_; }
    // Whether the connected medium carries a read of several registers (the USB and CAN
    // links read one register per request); asked on the UI thread before each batch.
    // Unset: it does.
    void SetMediumReadsBlocks(std::function<bool()> probe) {
        mediumReadsBlocks_ = std::move(probe);
    }
    // Device types whose drives refused a block read; they are read one register at a
    // time until the program ends (UI thread).
    void RememberBlockReadRefused(const std::string& deviceType) {
        blockRefusedTypes_.insert(deviceType);
    }
    bool BlockReadRefused(const std::string& deviceType) const {
        return blockRefusedTypes_.count(deviceType) != 0;
    }
    // Queues one read of each of `count` registers from `first` (after a drive refused a
    // block read of them); UI thread.
    void QueueSingleReads(uint32_t station, uint16_t first, int count);

  protected:
    void HandleCommand(uint32_t senderThreadId, const ThreadMessage& message) override;

  private:
    // Stores the values of a read or write reply in every matching parameter record.
    void ApplyToDatabase(const CommFrame& reply);
    // Posts the reply's ParameterValueNotice.
    void PostNotice(const CommFrame& reply);
    // Checks a copy reply against the source device and hands it on.
    void HandleCopyReply(const CommFrame& reply);
    // Queues the requests of a batch: each row, or (`selected`) every ticked row.
    void QueueBatch(const ParameterBatch& batch, bool write, bool selected);
    // Whether `station` holds a device of the type and database the page was opened for;
    // the type it holds (empty: no device) in `deviceType`.
    bool StationHoldsPageDevice(uint32_t station, std::string& deviceType);
    // Builds and pushes the read or write request of one row; false when the row was
    // skipped or the queue refused the request.
    bool QueueRow(uint32_t station, const BatchRow& row, bool write);
    bool Push(const CommFrame& request, int rows);

    BusContext& bus_;
    ProjectState& project_;
    NoticePoster* notices_;  // not owned
    std::atomic<bool> pauseRequested_{false};
    std::atomic<bool> pauseAcknowledged_{false};  // set under pauseMutex_
    std::mutex pauseMutex_;                       // pairs with pauseAcknowledged_
    std::condition_variable pauseCv_;             // the acknowledgement
    std::atomic<uint64_t> listGeneration_{1};
    std::mutex sinkMutex_;  // protects copySink_
    ReplySink copySink_;
    // UI thread only:
    std::function<void()> clearLinkQueue_;
    RequestObserver* observer_ = nullptr;  // not owned
    uint16_t origin_ = kOriginNone;
    bool blockReads_ = true;
    std::function<bool()> mediumReadsBlocks_;
    std::set<std::string> blockRefusedTypes_;
};

}  // namespace zmt
