#pragma once
// The parameter service: a "ServerThread" participant of the frame bus that applies the
// replies of parameter reads and writes to the devices' parameter records and posts a
// ParameterValueNotice for each (the UI thread writes it into the parameter area's rows
// and progress bar). The UI thread pauses it while it rebuilds the parameter list.
//
// The pause handshake: kMsgPause; the service acknowledges on its next pass and from then
// on drops every reply until kMsgResume. Resume starts a new list generation; every notice
// carries the generation it was made for, and the UI drops notices of an older one, so no
// notice posted before the pause touches the rebuilt list. Replies that arrive while the
// service is not listening (another work mode) are dropped as well.

#include <atomic>
#include <cstdint>

#include "core/BusContext.h"
#include "core/BusParticipant.h"
#include "core/ChangeNotice.h"
#include "data/ProjectState.h"

namespace zmt {

class ParameterLayerThread : public BusParticipant {
  public:
    // Message types of Notify besides MsgFrame and MsgQuit (the registry's numbers).
    static constexpr int32_t kMsgReadRow = zmt::kMsgReadRow;
    static constexpr int32_t kMsgReadSelected = zmt::kMsgReadSelected;
    static constexpr int32_t kMsgWriteRow = zmt::kMsgWriteRow;
    static constexpr int32_t kMsgWriteSelected = zmt::kMsgWriteSelected;
    static constexpr int32_t kMsgPause = zmt::kMsgPause;
    static constexpr int32_t kMsgResume = zmt::kMsgResume;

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

  protected:
    void HandleCommand(uint32_t senderThreadId, const ThreadMessage& message) override;

  private:
    // Stores the value of a read or write reply in every matching parameter record.
    void ApplyToDatabase(const CommFrame& reply);

    BusContext& bus_;
    ProjectState& project_;
    NoticePoster* notices_;  // not owned
    std::atomic<bool> pauseRequested_{false};
    std::atomic<bool> pauseAcknowledged_{false};
    std::atomic<uint64_t> listGeneration_{1};
};

}  // namespace zmt
