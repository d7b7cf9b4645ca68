#include "param/ParameterLayerThread.h"

#include <chrono>
#include <type_traits>
#include <vector>

#include "core/BlockPlanner.h"
#include "data/DeviceDatabase.h"

namespace zmt {

// A batch may have every request queues' worth of requests on the line, and a fast link
// (CAN, USB) answers them faster than this thread may be scheduled: its receive queue
// holds all of their replies, so none is dropped and every batch completes.
ParameterLayerThread::ParameterLayerThread(BusContext& bus, ProjectState& project,
                                           NoticePoster* notices)
    : BusParticipant(kServerThreadName, kRequestQueueCapacity + kPriorityRequestQueueCapacity),
      bus_(bus),
      project_(project),
      notices_(notices) {
    // The replies of the copy and of the page's batches.
    ClaimOrigins(kOriginParamCopy, kOriginParamCopy);
    ClaimOrigins(kOriginParamBatchFirst, 0xFFFF);
}

ParameterLayerThread::~ParameterLayerThread() {
    Shutdown();
}

void ParameterLayerThread::SetCopyReplySink(ReplySink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex_);
    copySink_ = std::move(sink);
}

// --- pausing ----------------------------------------------------------------------------------

bool ParameterLayerThread::Pause(int timeoutMs) {
    Send(PauseCommand{});
    // Without a running loop nobody would acknowledge; nothing runs that could touch rows.
    if (!IsRunning()) {
        std::lock_guard<std::mutex> lock(pauseMutex_);
        pauseAcknowledged_ = true;
        return true;
    }
    std::unique_lock<std::mutex> lock(pauseMutex_);
    return pauseCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return pauseAcknowledged_.load(); });
}

void ParameterLayerThread::Resume() {
    Send(ResumeCommand{});
}

// --- commands (sender's thread) -----------------------------------------------------------------

void ParameterLayerThread::HandleCommand(uint32_t, const ThreadMessage& message) {
    // The commands without a payload may come as messages of their numbers.
    if (message.type == kMsgPause) Send(PauseCommand{});
    if (message.type == kMsgResume) Send(ResumeCommand{});
}

void ParameterLayerThread::Send(const ParameterCommand& command) {
    std::visit(
        [this](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, PauseCommand>) {
                pauseRequested_ = true;
                Wake();
            } else if constexpr (std::is_same_v<C, ResumeCommand>) {
                // The list was rebuilt: what was posted for the old one no longer applies.
                ++listGeneration_;
                {
                    std::lock_guard<std::mutex> lock(pauseMutex_);
                    pauseRequested_ = false;
                    pauseAcknowledged_ = false;
                }
                Wake();
            } else if constexpr (std::is_same_v<C, ReadRowCommand>) {
                QueueBatch(c.batch, false, false);
            } else if constexpr (std::is_same_v<C, WriteRowCommand>) {
                QueueBatch(c.batch, true, false);
            } else if constexpr (std::is_same_v<C, ReadSelectedCommand>) {
                QueueBatch(c.batch, false, true);
            } else {
                static_assert(std::is_same_v<C, WriteSelectedCommand>,
                              "a command without handling");
                QueueBatch(c.batch, true, true);
            }
        },
        command);
}

bool ParameterLayerThread::Push(const CommFrame& request, int rows) {
    FrameQueue* requests = bus_.RequestQueue();
    CommFrame marked = request;
    marked.origin = origin_;
    if (!requests || !requests->Push(marked)) return false;  // a full queue drops it
    if (observer_) observer_->OnRequestQueued(marked, rows);
    return true;
}

void ParameterLayerThread::QueueSingleReads(uint32_t station, uint16_t first, int count) {
    for (int i = 0; i < count; ++i)
        Push(MakeReadRequest(station, static_cast<uint16_t>(first + i), 1), 1);
}

bool ParameterLayerThread::QueueRow(uint32_t station, const BatchRow& row, bool write) {
    if (!write) return Push(MakeReadRequest(station, row.registerAddress, 1), 1);
    // A cell that holds a message or no valid input for its code is not written.
    if (!row.valid) {
        if (observer_) observer_->OnRowSkipped(row.index);
        return false;
    }
    return Push(MakeWriteRequest(station, row.registerAddress, row.value), 1);
}

void ParameterLayerThread::QueueBatch(const ParameterBatch& batch, bool write, bool selected) {
    // 1. What an earlier command left waiting is dropped.
    ClearLinkQueue();
    if (FrameQueue* requests = bus_.RequestQueue()) requests->Clear();
    // 2. The rows are of the device the page was opened for: another device at that
    //    station now would get that device's register map. Nothing is queued then.
    const uint32_t station = batch.station;
    std::string deviceType;
    if (batch.listRows > 0 && !StationHoldsPageDevice(station, deviceType)) {
        if (observer_) observer_->OnBatchRefused(station, deviceType);
        return;
    }
    // 3. One row. A write that was queued is read back right after it.
    if (!selected) {
        if (batch.rows.empty()) return;
        const BatchRow& row = batch.rows.front();
        if (QueueRow(station, row, write) && write) QueueRow(station, row, false);
        return;
    }
    // 4. Every ticked row. Reads go out in blocks of consecutive registers, as long as the
    //    medium carries them, unless the device type refused one before.
    if (write) {
        for (const BatchRow& row : batch.rows) QueueRow(station, row, true);
        return;
    }
    const bool blocks = blockReads_ && (!mediumReadsBlocks_ || mediumReadsBlocks_()) &&
                        !BlockReadRefused(project_.GetParamAreaDeviceType());
    std::vector<uint16_t> registers;
    registers.reserve(batch.rows.size());
    for (const BatchRow& row : batch.rows) registers.push_back(row.registerAddress);
    for (const RegisterBlock& b : PlanBlocks(registers, BlockLimit(blocks)))
        Push(MakeReadRequest(station, b.first, b.count), static_cast<int>(b.entries.size()));
}

bool ParameterLayerThread::StationHoldsPageDevice(uint32_t station, std::string& deviceType) {
    std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
    for (const auto& device : project_.Devices()) {
        if (!device->database || device->database->stationAddress != station) continue;
        deviceType = device->entry.type;
        return device->entry.type == project_.GetParamAreaDeviceType() &&
               device->entry.Database == project_.GetParamAreaDatabase();
    }
    deviceType.clear();
    return false;
}

// --- replies (service thread) -------------------------------------------------------------------

void ParameterLayerThread::ApplyToDatabase(const CommFrame& reply) {
    if (reply.functionCode != kFuncRead && reply.functionCode != kFuncWrite) return;
    const int32_t first = reply.RegisterAddress();
    // A read of several registers carries one value per register.
    const int words = reply.functionCode == kFuncRead ? reply.dataLength / 2 : 1;
    {
        std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
        for (auto& device : project_.Devices()) {
            if (!device->database || device->database->stationAddress != reply.macAddress) continue;
            for (auto& group : device->database->groups) {
                for (ParameterRecord* record : group->parameters) {
                    const int offset = record->registerAddress - first;
                    if (offset >= 0 && offset < words) {
                        record->value = reply.Word(offset);
                        record->valueRead = true;
                    }
                }
            }
        }
    }
}

void ParameterLayerThread::PostNotice(const CommFrame& reply) {
    if (!notices_) return;
    ParameterValueNotice notice;
    notice.station = reply.macAddress;
    notice.registerAddress = reply.RegisterAddress();
    notice.value = reply.Word(0);
    notice.functionCode = reply.functionCode;
    notice.generation = listGeneration_.load();
    notice.dataLength = reply.dataLength;
    for (size_t i = 0; i < kFrameMaxRegisters; ++i) notice.words[i] = reply.Word(i);
    notice.origin = reply.origin;
    if (reply.functionCode == kFuncNoAnswer) {
        notice.noAnswerReason = reply.data[0];
        notice.silentRequests = reply.data[kNoAnswerSilentByte];
    }
    notices_->Post(notice);
}

void ParameterLayerThread::HandleCopyReply(const CommFrame& reply) {
    // A copied parameter's register is its group's position times 256 plus its position
    // in the group.
    const uint32_t groupIndex = reply.registerAddrHigh;
    const uint32_t paramIndex = reply.registerAddrLow;
    {
        std::lock_guard<std::recursive_mutex> lock(project_.DeviceListLock());
        bool inBounds = false;
        for (auto& device : project_.Devices()) {
            if (!device->database || device->database->stationAddress != reply.macAddress) continue;
            const auto& groups = device->database->groups;
            inBounds =
                groupIndex < groups.size() && paramIndex < groups[groupIndex]->parameters.size();
            break;
        }
        if (!inBounds) return;
    }
    std::lock_guard<std::mutex> lock(sinkMutex_);
    if (copySink_) copySink_(reply);
}

bool ParameterLayerThread::RunOnce() {
    // A pause is acknowledged in every mode, so that a UI thread waiting for it after a
    // sampling run (which leaves another mode behind) never waits forever.
    if (pauseRequested_ && !pauseAcknowledged_) {
        {
            std::lock_guard<std::mutex> lock(pauseMutex_);
            if (pauseRequested_) pauseAcknowledged_ = true;
        }
        pauseCv_.notify_all();
    }
    CommFrame reply;
    if (!Queue().Pop(reply)) return false;
    // Paused, or in a mode in which no parameter batch listens: the reply is dropped.
    if (pauseRequested_) return true;
    const int mode = bus_.WorkMode().Get();
    if (mode == ModeNormal) {
        ApplyToDatabase(reply);
        PostNotice(reply);
    } else if (mode == ModeParamCopy) {
        HandleCopyReply(reply);
    }
    return true;
}

}  // namespace zmt
