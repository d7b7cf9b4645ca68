#include "param/ParameterLayerThread.h"

#include <chrono>
#include <thread>
#include <vector>

#include "data/CellFormat.h"
#include "data/DeviceDatabase.h"
#include "param/ListOption.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"

namespace zmt {

namespace {

// How often the UI thread looks at the acknowledgement while it waits for a pause.
constexpr auto kPausePollStep = std::chrono::milliseconds(1);

bool IsTicked(ListOption& row) {
    auto* check = dynamic_cast<ui::OptionUI*>(row.GetItemAt(kRowCheckBox));
    return check && check->IsSelected();
}

}  // namespace

// A batch may have every request queues' worth of requests on the line, and a fast link
// (CAN, USB) answers them faster than this thread may be scheduled: its receive queue
// holds all of their replies, so none is dropped and every batch completes.
ParameterLayerThread::ParameterLayerThread(BusContext& bus, ProjectState& project,
                                           NoticePoster* notices)
    : BusParticipant(kServerThreadName, kRequestQueueCapacity + kPriorityRequestQueueCapacity),
      bus_(bus),
      project_(project),
      notices_(notices) {}

ParameterLayerThread::~ParameterLayerThread() {
    Shutdown();
}

void ParameterLayerThread::SetCopyReplySink(ReplySink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex_);
    copySink_ = std::move(sink);
}

// --- pausing ----------------------------------------------------------------------------------

bool ParameterLayerThread::Pause(int timeoutMs) {
    ThreadMessage pause;
    pause.type = kMsgPause;
    Notify(0, pause);
    // Without a running loop nobody would acknowledge; nothing runs that could touch rows.
    if (!IsRunning()) {
        pauseAcknowledged_ = true;
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pauseAcknowledged_.load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPausePollStep);
    }
    return true;
}

void ParameterLayerThread::Resume() {
    ThreadMessage resume;
    resume.type = kMsgResume;
    Notify(0, resume);
}

// --- requests (sender's thread) -----------------------------------------------------------------

void ParameterLayerThread::HandleCommand(uint32_t, const ThreadMessage& message) {
    switch (message.type) {
        case kMsgPause:
            pauseRequested_ = true;
            Wake();
            break;
        case kMsgResume:
            // The list was rebuilt: what was posted for the old one no longer applies.
            ++listGeneration_;
            pauseRequested_ = false;
            pauseAcknowledged_ = false;
            Wake();
            break;
        case kMsgReadRow:
        case kMsgReadSelected:
        case kMsgWriteRow:
        case kMsgWriteSelected:
            QueueRows(message.type, message);
            break;
        default:
            break;
    }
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

bool ParameterLayerThread::QueueRow(ui::ListUI& list, ListOption& row, bool write) {
    const uint32_t station = list.GetRegisterAddr();
    const auto address = static_cast<uint16_t>(row.GetRegisterAddr());
    if (!write) return Push(MakeReadRequest(station, address, 1), 1);
    // A cell that holds a message or no valid input for its code is not written.
    bool valid = false;
    const int32_t value = ParseCellValue(&row, &valid);
    if (!valid) {
        if (observer_) observer_->OnRowSkipped(&row);
        return false;
    }
    return Push(MakeWriteRequest(station, address, static_cast<uint16_t>(value & 0xFFFF)), 1);
}

void ParameterLayerThread::QueueRows(int32_t type, const ThreadMessage& message) {
    // 1. What an earlier command left waiting is dropped.
    ClearLinkQueue();
    if (FrameQueue* requests = bus_.RequestQueue()) requests->Clear();
    // 2. The rows.
    ui::ListUI* list = listSource_ ? listSource_() : nullptr;
    if (!list) return;
    const uint32_t station = list->GetRegisterAddr();
    //    The rows are of the device the page was opened for: another device at that
    //    station now would get that device's register map. Nothing is queued then.
    std::string deviceType;
    if (list->GetCount() > 0 && !StationHoldsPageDevice(station, deviceType)) {
        if (observer_) observer_->OnBatchRefused(station, deviceType);
        return;
    }
    // 3. One row.
    if (type == kMsgReadRow || type == kMsgWriteRow) {
        if (!message.data || message.length < static_cast<int32_t>(sizeof(int32_t))) return;
        const int32_t index = *static_cast<const int32_t*>(message.data);
        if (index < 0 || index >= list->GetCount()) return;
        auto* row = dynamic_cast<ListOption*>(list->GetItemAt(index));
        if (!row) return;
        const bool write = type == kMsgWriteRow;
        // A write that was queued is read back right after it.
        if (QueueRow(*list, *row, write) && write) QueueRow(*list, *row, false);
        return;
    }
    // 4. Every ticked row. Reads of rows with consecutive registers go out in blocks of up
    //    to ten registers, unless the device type refused one before.
    const bool write = type == kMsgWriteSelected;
    const bool blocks = !write && blockReads_ && (!mediumReadsBlocks_ || mediumReadsBlocks_()) &&
                        !BlockReadRefused(project_.GetParamAreaDeviceType());
    int blockCount = 0;
    uint16_t blockFirst = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i));
        if (!row || !IsTicked(*row)) continue;
        if (!blocks) {
            QueueRow(*list, *row, write);
            continue;
        }
        const auto address = static_cast<uint16_t>(row->GetRegisterAddr());
        if (blockCount > 0 && address == static_cast<uint16_t>(blockFirst + blockCount) &&
            blockCount < static_cast<int>(kFrameMaxRegisters)) {
            ++blockCount;
            continue;
        }
        if (blockCount > 0)
            Push(MakeReadRequest(station, blockFirst, static_cast<uint8_t>(blockCount)),
                 blockCount);
        blockFirst = address;
        blockCount = 1;
    }
    if (blockCount > 0)
        Push(MakeReadRequest(station, blockFirst, static_cast<uint8_t>(blockCount)), blockCount);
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
    if (pauseRequested_) pauseAcknowledged_ = true;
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
