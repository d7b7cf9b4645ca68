#pragma once
// The parameter page of the main window and its commands: the five transfer buttons, the
// row buttons, cancelling, taking rows from the tree and dropping ticked rows, the two
// "select all" boxes, the validation of a value cell that loses the focus, and opening a
// device's parameters. It keeps the current batch: how many rows it covers, which requests
// are outstanding, and what came back; the replies the parameter service takes are applied
// to the rows here, on the UI thread, in the order they arrived. When a batch ends the
// status bar says what happened.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ChangeNotice.h"
#include "core/CommFrame.h"
#include "param/ParameterLayerThread.h"

namespace zmt {

class BusContext;
class LinkContext;
class ProjectState;
class ListOption;
struct ProjectDevice;
namespace ui {
class ControlUI;
class ListUI;
class PaintManager;
}  // namespace ui

// Row colours (ARGB).
inline constexpr uint32_t kRowColorException = 0xFFFF0000;  // opaque red
inline constexpr uint32_t kRowColorNoAnswer = 0xFFFFC27A;   // amber
inline constexpr uint32_t kRowColorSkipped = 0xFFFFF2A8;    // pale yellow

// What happened in one batch.
struct BatchSummary {
    bool write = false;  // a write batch (else a read batch)
    int read = 0;
    int written = 0;
    int exceptions = 0;
    int noAnswer = 0;
    int skipped = 0;
};
// "273 read, 2 exceptions, 1 no answer" in the language of `language`.
std::string FormatBatchSummary(const BatchSummary& summary, int language);

class ParameterArea : public RequestObserver {
  public:
    // What the area works with besides its controls. The parts outlive the area.
    struct Environment {
        BusContext* bus = nullptr;             // queues, exchange thread, work mode
        ProjectState* project = nullptr;       // devices, the parameter-area device
        LinkContext* links = nullptr;          // card type, the serial link; may be null
        std::function<std::string(int)> text;  // numbered texts of the language in use
        std::function<int()> language;         // 1 English, 2 Chinese
        std::function<void(int)> showMessage;  // shows a numbered text modally
    };
    // `service` may be null (nothing is sent then).
    ParameterArea(ui::PaintManager& manager, Environment environment,
                  ParameterLayerThread* service);
    ~ParameterArea() override;
    ParameterArea(const ParameterArea&) = delete;
    ParameterArea& operator=(const ParameterArea&) = delete;

    // The named commands of the area: (notification type, control name).
    struct NamedCommand {
        const char* type;
        const char* name;
    };
    static const std::vector<NamedCommand>& Commands();
    // Runs the command of a notification; false when it is not one of the area's.
    bool Handle(std::string_view type, ui::ControlUI* sender);
    // A click on a button inside a parameter row.
    void OnRowButton(ui::ControlUI* sender);
    // An edit box inside a parameter row lost the focus: its text is checked.
    void OnKillFocus(ui::ControlUI* sender);
    // What the detail button opens (the detail window); given the row.
    void SetDetailOpener(std::function<void(ListOption*)> opener) {
        detailOpener_ = std::move(opener);
    }

    // Whether the link of the context's card type is open; by default the RS-485 and USB
    // links are asked (the CAN link cannot be opened yet).
    void SetLinkProbe(std::function<bool()> probe) { linkProbe_ = std::move(probe); }

    // Fills the page with the parameters of `device` between a pause and a resume of the
    // parameter service, then unticks "SelectAllParameter". When the service did not
    // acknowledge the pause in time the list is filled anyway and the status bar says so.
    void OpenDevice(ProjectDevice* device);

    // Transfer commands.
    void ReadAll() { StartAll(ParameterLayerThread::kMsgReadSelected); }
    void WriteAll() { StartAll(ParameterLayerThread::kMsgWriteSelected); }
    void ReadSelected() { StartSelected(ParameterLayerThread::kMsgReadSelected); }
    void WriteSelected() { StartSelected(ParameterLayerThread::kMsgWriteSelected); }
    void Cancel();
    void JoinSelection();
    void DropTicked();

    // A reply the service took (UI thread, in arrival order). Notices made for an older
    // list than the service's current one are dropped.
    void ApplyReply(const ParameterValueNotice& reply);

    // RequestObserver (UI thread, inside the service's Notify).
    void OnRequestQueued(const CommFrame& request, int rows) override;
    void OnRowSkipped(ListOption* row) override;

    // The batch.
    bool TransferRunning() const;
    int DoneCount() const { return doneCount_; }
    int Maximum() const { return maximum_; }
    const BatchSummary& Summary() const { return summary_; }
    size_t OutstandingRequests() const { return expected_.size(); }

  private:
    struct Expected {
        uint32_t station;
        int32_t function;  // 3 or 6
        uint16_t first;
        int count;  // registers
        int rows;   // rows the request covers
    };

    ui::ListUI* List() const;
    int CardType() const;
    int Language() const;
    void ShowMessage(int text);
    ui::ControlUI* Find(std::string_view name) const;
    bool LinkOpenCheck();
    void StartBatch(int maximum, bool write);
    void StartAll(int32_t message);
    void StartSelected(int32_t message);
    void StartRow(ListOption* row, int32_t message);
    void Send(int32_t type, int32_t rowIndex = 0);
    void SetTransferButtons(bool enabled);
    void ResetRows();
    void Count(int rows);
    void CheckComplete();
    void SetStatus(const std::string& text);
    // The first row with this register address; null when none.
    ListOption* RowAt(uint16_t address) const;
    // Shows raw value `value` in the row: register, background, value cell.
    void ShowValue(ListOption* row, uint16_t value, bool storeRegister);
    bool TakeExpected(const ParameterValueNotice& reply, Expected& out);

    ui::PaintManager& manager_;
    Environment env_;
    ParameterLayerThread* service_;  // not owned; outlives the area
    std::function<void(ListOption*)> detailOpener_;
    std::function<bool()> linkProbe_;

    // The current batch (UI thread only).
    int maximum_ = 0;
    int doneCount_ = 0;
    bool batchOpen_ = false;
    BatchSummary summary_;
    std::deque<Expected> expected_;
};

}  // namespace zmt
