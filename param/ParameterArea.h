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
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/ChangeNotice.h"
#include "core/CommFrame.h"
#include "data/TextNumbers.h"
#include "param/ParamCopy.h"
#include "param/ParameterFile.h"
#include "param/ParameterImport.h"
#include "param/ParameterLayerThread.h"
#include "param/ParameterRowView.h"
#include "param/ParameterSets.h"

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

// Which file dialog the parameter page asks for.
enum class FileChoice { OpenParameters, SaveParameters };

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
    int cancelled = 0;  // taken out of the link's queue by another command (a run command)
    int notSent = 0;    // left unsent when the link went away
    int notDone = 0;    // not read (written): their station had stopped answering
};
// "273 read, 2 exceptions, 1 no answer" in the language of `language`.
std::string FormatBatchSummary(const BatchSummary& summary, int language);

class ParameterArea : public RequestObserver {
  public:
    // What the area works with besides its controls. The parts outlive the area.
    struct Environment {
        BusContext* bus = nullptr;             // queues, exchange thread, work mode
        ProjectState* project = nullptr;       // devices, the parameter-area device
        LinkContext* links = nullptr;          // the active link and its medium; may be null
        std::function<std::string(int)> text;  // numbered texts of the language in use
        std::function<int()> language;         // 1 English, 2 Chinese
        std::function<void(int)> showMessage;  // shows a numbered text modally
        // Shows a numbered text with a detail line (a file and the reason) modally.
        std::function<void(int, const std::string&)> showMessageDetail;
        // Where the parameter service's copy replies are posted (may be null).
        NoticePoster* notices = nullptr;
        // The file dialogs: the chosen path, nothing when cancelled.
        std::function<std::optional<std::string>(FileChoice)> chooseFile;
        // Open the copy and import windows modally; they return when the window is closed.
        std::function<void()> openCopyWindow;
        std::function<void()> openImportWindow;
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
    // A click on the read, write or detail button of a parameter row.
    void OnRowCommand(ListOption& row, RowCommand command);
    // What the rows' buttons are bound to (the area's OnRowCommand).
    RowCommandHandler RowCommands();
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

    // Transfer commands.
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
    bool TransferRunning() const;
    int DoneCount() const { return doneCount_; }
    int Maximum() const { return maximum_; }
    const BatchSummary& Summary() const { return summary_; }
    size_t OutstandingRequests() const { return expected_.size(); }

  private:
    friend class ParameterSets;  // the area's parts work with its controls and environment
    struct Expected {
        uint32_t station;
        int32_t function;  // 3 or 6
        uint16_t first;
        int count;  // registers
        int rows;   // rows the request covers
    };

    ui::ListUI* List() const;
    const LinkMedium& Medium() const;
    int Language() const;
    void ShowMessage(int text);
    ui::ControlUI* Find(std::string_view name) const;
    bool LinkOpen() const;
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
    bool TakeExpected(const ParameterValueNotice& reply, Expected& out);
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

    // The current batch (UI thread only).
    int maximum_ = 0;
    int doneCount_ = 0;
    bool batchOpen_ = false;
    BatchSummary summary_;
    std::deque<Expected> expected_;
    uint16_t batchOrigin_ = kOriginNone;            // the mark of the batch's requests
    uint16_t nextOrigin_ = kOriginParamBatchFirst;  // the next batch's
    int silentStation_ = -1;                        // the station the batch stopped for (-1: none)

    // The rows' display and the filter.
    ParameterRowView rows_;
    // The set operations: copy, files, import.
    ParameterSets sets_;
};

}  // namespace zmt
