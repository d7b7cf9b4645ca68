#pragma once
// The parameter service: a "ServerThread" participant of the frame bus that applies the
// replies of parameter reads and writes to the devices' parameter records (and, once the
// parameter area exists, to its rows and progress bar). The UI thread pauses it while it
// rebuilds the parameter list.

#include <atomic>
#include <cstdint>

#include "core/BusParticipant.h"

namespace zmt {

class AppContext;
namespace ui {
class PaintManager;
}

class ParameterLayerThread : public BusParticipant {
  public:
    // Message types of Notify besides MsgFrame and MsgQuit; data is a 4-byte row index
    // for the row messages.
    static constexpr int32_t kMsgReadRow = 5;
    static constexpr int32_t kMsgReadSelected = 6;
    static constexpr int32_t kMsgWriteRow = 7;
    static constexpr int32_t kMsgWriteSelected = 8;
    static constexpr int32_t kMsgPause = 10;
    static constexpr int32_t kMsgResume = 11;

    // `manager`: the main window's paint manager; may be null. `context` null: the
    // process's context.
    explicit ParameterLayerThread(ui::PaintManager* manager, AppContext* context = nullptr);
    ~ParameterLayerThread() override;

    void Run() override;
    // One cycle of the loop; answers whether a reply was taken.
    bool RunOnce();
    void ClearReceiveQueue() { Queue().Clear(); }

    bool PauseRequested() const { return pauseRequested_.load(); }
    bool PauseAcknowledged() const { return pauseAcknowledged_.load(); }

  protected:
    void HandleCommand(uint32_t senderThreadId, const ThreadMessage& message) override;

  private:
    AppContext& Context() const;
    // Stores the value of a read or write reply in every matching parameter record.
    void ApplyToDatabase(const CommFrame& reply);

    ui::PaintManager* manager_;  // not owned
    AppContext* context_;        // not owned
    std::atomic<bool> pauseRequested_{false};
    std::atomic<bool> pauseAcknowledged_{false};
};

}  // namespace zmt
