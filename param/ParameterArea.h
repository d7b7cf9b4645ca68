#pragma once
// The parameter page of the main window and its commands: the five transfer buttons, the
// row buttons, cancelling, taking rows from the tree and dropping ticked rows, the two
// "select all" boxes, the validation of a value cell that loses the focus, and opening a
// device's parameters. The replies the parameter service takes are applied to the rows
// here, on the UI thread, in the order they arrived, and counted in the running batch
// (`RunningBatch`); when the batch ends the status bar says what happened. Its parts: the
// batch, the rows' display (`ParameterRowView`) and the set operations (`ParameterSets`).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ChangeNotice.h"
#include "core/CommFrame.h"
#include "data/TextNumbers.h"
#include "param/ParamCopy.h"
#include "param/ParameterFile.h"
#include "param/ParameterImport.h"
#include "param/ParameterLayerThread.h"
#include "param/ParameterPage.h"
#include "param/ParameterRowView.h"
#include "param/ParameterSets.h"
#include "param/RunningBatch.h"

namespace zmt {

class BusContext;
class LinkContext;
struct LinkMedium;
class ProjectState;
class ListOption;
struct ProjectDevice;
struct ParameterRecord;
namespace ui {
class ControlUI;
class ListUI;
class PaintManager;
class TreeNodeUI;
}  // namespace ui

// Row colours (ARGB).
inline constexpr uint32_t kRowColorException = 0xFFFF0000;  // opaque red
inline constexpr uint32_t kRowColorNoAnswer = 0xFFFFC27A;   // amber
inline constexpr uint32_t kRowColorSkipped = 0xFFFFF2A8;    // pale yellow

class ParameterArea : public RequestObserver, private ParameterPage {
  public:
    // What the area works with besides its controls. The parts outlive the area.
    using Environment = ParameterPageEnvironment;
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
    // A click on the read, write or detail button of a parameter row.
    void OnRowCommand(ListOption& row, RowCommand command);
    // What the rows' buttons are bound to (the area's OnRowCommand).
    RowCommandHandler RowCommands() override;
    // An edit box inside a parameter row lost the focus: its text is checked.
    void OnKillFocus(ui::ControlUI* sender);
    // What the detail button opens (the detail window); given the row.
    void SetDetailOpener(std::function<void(ListOption*)> opener) {
        detailOpener_ = std::move(opener);
    }

    // Whether the link of the context's card type is open; by default the link of the
    // selected card type is asked.
    void SetLinkProbe(std::function<bool()> probe) { linkProbe_ = std::move(probe); }

    // Fills the page with the parameters of `device` between a pause and a resume of the
    // parameter service, then unticks "SelectAllParameter". When the service did not
    // acknowledge the pause in time the list is filled anyway and the status bar says so.
    void OpenDevice(ProjectDevice* device);
    // The device menu's "open parameters": the device at `station`, as OpenDevice does.
    // Refused with a message while a transfer runs (its rows would go); false when
    // nothing was opened (refused, or no device at that station).
    bool OpenStation(uint32_t station);
    // The page's device is gone (removed, or a project replaced every device): the page
    // closes (no rows, no tree, the tab's plain caption) and a batch running ends.
    // `station` < 0: whatever device the page shows.
    void CloseForDevice(int station);
    // The page's device moved from station `from` to `to` (the device manager): the page
    // follows it. A batch running is cancelled (its answers would come from `from`).
    void MoveStation(uint32_t from, uint32_t to);

    // The search box "ParamSearch" above the tree and the check box "ParamChangedOnly":
    // rows and tree nodes whose code or name holds the search text stay shown (case
    // ignored; a group stays with its matching parameters, or whole when its code or
    // title matches); with changed-only, only the rows whose value differs from the
    // parameter's default. "Select all" ticks the rows shown.
    void SetFilter(std::string text, bool changedOnly) {
        rows_.SetFilter(std::move(text), changedOnly);
    }
    // The page was filled anew from outside the area (a project load): the search and
    // "Changed only" are applied to its rows and tree.
    void ListRebuilt() { rows_.ListRebuilt(); }
    const std::string& FilterText() const { return rows_.FilterText(); }
    bool ChangedOnly() const { return rows_.ChangedOnly(); }
    // Whether the row's value (read from the drive) differs from the parameter's default;
    // such rows show their code and value in the accent colour.
    bool IsChanged(const ListOption* row) const { return rows_.IsChanged(row); }
    // How many rows of the list are changed, shown or not (told in the status bar when
    // "ParamChangedOnly" is ticked).
    int ChangedCount() const { return rows_.ChangedCount(); }

    // Transfer commands. A write never sends a row whose cell holds nothing (a value never
    // read, imported nor typed; skipped). While rows hold imported values not yet written,
    // "Write all" writes only those and what the user typed; the other rows are left as
    // they are, and the summary says how many.
    void ReadAll() { StartAll(ParameterLayerThread::kMsgReadSelected); }
    void WriteAll() { StartAll(ParameterLayerThread::kMsgWriteSelected); }
    void ReadSelected() { StartSelected(ParameterLayerThread::kMsgReadSelected); }
    void WriteSelected() { StartSelected(ParameterLayerThread::kMsgWriteSelected); }
    void Cancel();
    void JoinSelection();
    void DropTicked();

    // "ParamCopyButton": the tree learns the rows' values, the work mode becomes the copy
    // mode, and the copy window opens; when it has closed the mode is normal again.
    void OpenCopy() { sets_.OpenCopy(); }
    // What the copy window's controller needs; the window registers its controller as the
    // target of the copy replies while it is open.
    ParamCopyController::Environment CopyEnvironment() { return sets_.CopyEnvironment(); }
    void SetCopyTarget(ParamCopyController* target) { sets_.SetCopyTarget(target); }
    void ApplyCopyReply(const CopyReplyNotice& reply) { sets_.ApplyCopyReply(reply); }

    // "SaveParameters" and "OpenDataBase".
    void SaveParameters() { sets_.SaveParameters(); }
    void OpenParameterFile() { sets_.OpenParameterFile(); }
    // Writes the open parameters to `path` (".parameters" appended when missing) as the
    // drive gave them; false with the reason in `error`, also when a listed parameter was
    // never read from the drive (nothing is written then). `summary` tells what the file
    // holds.
    bool WriteParameterFile(const std::string& path, std::string* error,
                            ParameterFileSummary* summary = nullptr) {
        return sets_.WriteParameterFile(path, error, summary);
    }
    // What the import window's controller needs.
    ParameterImportController::Environment ImportEnvironment() { return sets_.ImportEnvironment(); }
    const ParameterFileState& FileState() const { return sets_.FileState(); }

    // A reply the service took (UI thread, in arrival order). Notices made for an older
    // list than the service's current one are dropped.
    void ApplyReply(const ParameterValueNotice& reply);

    // The link went away: the batch running ends, its outstanding rows counted as not sent
    // (the copy window's run likewise). The batch's summary, or empty when none ran.
    std::string LinkLost();

    // RequestObserver (UI thread, inside the service's Notify).
    void OnRequestQueued(const CommFrame& request, int rows) override;
    void OnRowSkipped(int rowIndex) override;
    void OnBatchRefused(uint32_t station, const std::string& deviceType) override;

    // The batch.
    bool TransferRunning() const override;
    int DoneCount() const { return batch_.DoneCount(); }
    int Maximum() const { return batch_.Maximum(); }
    const BatchSummary& Summary() const { return batch_.Summary(); }
    size_t OutstandingRequests() const { return batch_.OutstandingRequests(); }

  private:
    // --- ParameterPage (what the set operations ask of the page) ---
    ui::PaintManager& Controls() override { return manager_; }
    bool LinkOpen() const override;
    const LinkMedium& Medium() const override;
    int Language() const override;
    void ShowMessage(int text) override;
    void ShowMessageDetail(int text, const std::string& detail) override;
    void SetStatus(const std::string& text) override;
    void RowsReplaced() override { rows_.ApplyFilter(); }

    ui::ListUI* List() const;
    ui::ControlUI* Find(std::string_view name) const;
    bool LinkOpenCheck();
    void StartBatch(int maximum, bool write);
    void StartAll(int32_t message);
    void StartSelected(int32_t message);
    void StartRow(ListOption* row, int32_t message);
    void Send(int32_t type, int32_t rowIndex = 0);
    void SetTransferButtons(bool enabled);
    void ResetRows();
    // The progress bar shows the batch's rows done (of `maximum` when given).
    void ShowProgress(std::optional<int> maximum = std::nullopt);
    // Counts `rows` rows of the batch in one count of its summary, and shows the progress.
    void Tally(int BatchSummary::*count, int rows);
    // When every row of the batch is done: the buttons and rows are usable again and the
    // status bar says what happened.
    void CheckComplete();
    // The batch stops for `station`, which left its requests unanswered: what it still has
    // queued there is taken back and counted as not read (written).
    void GiveUpStation(uint32_t station);
    // Takes the batch's requests that `station` selects (< 0: all) out of the request queue
    // and the link's transmit queue; they are the batch's own, so nobody needs an answer.
    void TakeBackRequests(int station);

    ui::PaintManager& manager_;
    Environment env_;
    ParameterLayerThread* service_;  // not owned; outlives the area
    std::function<void(ListOption*)> detailOpener_;
    std::function<bool()> linkProbe_;

    // The running batch (UI thread only).
    RunningBatch batch_;
    // What the batch's summary adds (a "Write all" after an import says what it left out).
    std::string batchNote_;

    // The rows' display and the filter.
    ParameterRowView rows_;
    // The set operations: copy, files, import.
    ParameterSets sets_;
};

}  // namespace zmt
