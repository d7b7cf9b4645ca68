/*
 * Runs the parameter page: it maps the page's named commands to reads, writes, list edits and the
 * copy window, and starts batches of row requests through the parameter service. Each batch is
 * tallied in `batch_` from the replies that `ApplyReply` matches to it. `StartBatch` sets the
 * batch's origin on the service before `Send` queues anything, so every request of the batch
 * carries that mark, and `CheckComplete` runs after each send and each counted reply to end the
 * batch. List rebuilds happen between a service `Pause` and `Resume`, so replies posted for the
 * old rows do not touch the new ones.
 */
#include "param/ParameterArea.h"

#include <mutex>

#include "comm/LinkContext.h"
#include "comm/SerialLink.h"
#include "core/BusContext.h"
#include "data/CellFormat.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ProjectState.h"
#include "data/TextNumbers.h"
#include "param/ListOption.h"
#include "param/ParameterBatchRows.h"
#include "param/ParameterFileRules.h"
#include "param/ParameterRows.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"
#include "ui/TreeViewUI.h"

namespace zmt {

namespace {

// Languages of the numbered texts.
constexpr int kLanguageChinese = 2;

// These buttons are disabled together while a batch runs. `TransferRunning` looks only at
// "ReadAllParam", so that name must stay in this list.
constexpr const char* kTransferButtons[] = {"ReadSelectedParam", "WriteSelectedParam",
                                            "ReadAllParam", "WriteAllParam", "ParamCopyButton"};

// Only language 2 gets the Chinese text. Every other number, including the default 1 from
// `Language`, gets the English one.
const char* Text(int language, const char* english, const char* chinese) {
    return language == kLanguageChinese ? chinese : english;
}

// The check box is the row's child at `kRowCheckBox`. The result is null when the row is not a
// container or that child is not an option, and every caller then leaves the row's tick alone.
ui::OptionUI* CheckOf(ui::ControlUI* row) {
    auto* container = dynamic_cast<ui::ContainerUI*>(row);
    return container ? dynamic_cast<ui::OptionUI*>(container->GetItemAt(kRowCheckBox)) : nullptr;
}

// A row without that child is passed over, so rows built with fewer children do not fail here.
void EnableChild(ui::ContainerUI* row, int child, bool enabled) {
    if (ui::ControlUI* c = row->GetItemAt(child)) c->SetEnabled(enabled);
}

}  // namespace

// Without a service only the members are built. With one, this area becomes the request observer,
// the copy-reply sink and the link-queue clearer, and the destructor removes all three.
ParameterArea::ParameterArea(ui::PaintManager& manager, Environment environment,
                             ParameterLayerThread* service)
    : manager_(manager),
      env_(std::move(environment)),
      service_(service),
      rows_(manager, env_.project),
      sets_(*this, env_, service_) {
    // No service means no requests can be sent, so there is nothing to wire.
    if (!service_) return;
    service_->SetRequestObserver(this);
    if (NoticePoster* notices = env_.notices) {
        // Copy replies reach the copy window as notices, applied on the UI thread.
        service_->SetCopyReplySink([notices](const CommFrame& reply) {
            // Value and exception code are both taken from every reply, whatever its function
            // code, so the receiver must choose by `functionCode` which one to read.
            CopyReplyNotice notice;
            notice.station = reply.macAddress;
            notice.registerAddress = reply.RegisterAddress();
            notice.functionCode = reply.functionCode;
            notice.value = reply.Word(0);
            notice.exceptionCode = reply.data[0];
            notice.dataLength = reply.dataLength;
            notice.origin = reply.origin;
            // Only a no-answer frame carries its reason in `data[0]`; for other frames the reason
            // stays at the notice's default.
            if (reply.functionCode == kFuncNoAnswer) notice.noAnswerReason = reply.data[0];
            notices->Post(notice);
        });
    }
    // The link context is captured as a pointer and checked inside the lambda, so a missing
    // context clears nothing.
    LinkContext* links = env_.links;
    service_->SetLinkQueueClearer([links] {
        if (!links) return;
        // Another requester's requests taken out learn that they were cancelled.
        if (LinkThread* link = links->ActiveLinkThread()) link->CancelQueued(kNoAnswerCancelled);
    });
}

// The three hooks are unset so that the service calls nothing on this area once it is destroyed.
ParameterArea::~ParameterArea() {
    if (!service_) return;
    service_->SetRequestObserver(nullptr);
    service_->SetLinkQueueClearer(nullptr);
    service_->SetCopyReplySink(nullptr);
}

// The pairs of notification type and control name that `Handle` acts on; the list is built once,
// on the first call.
const std::vector<ParameterArea::NamedCommand>& ParameterArea::Commands() {
    static const std::vector<NamedCommand> commands = {
        {ui::notify::kClick, "ReadAllParam"},
        {ui::notify::kClick, "WriteAllParam"},
        {ui::notify::kClick, "ReadSelectedParam"},
        {ui::notify::kClick, "WriteSelectedParam"},
        {ui::notify::kClick, "ParamCancelButton"},
        {ui::notify::kClick, "JoinParamSetting"},
        {ui::notify::kClick, "CancelParamSetting"},
        {ui::notify::kSelectChanged, "SelectAll"},
        {ui::notify::kSelectChanged, "SelectAllParameter"},
        {ui::notify::kTextChanged, "ParamSearch"},
        {ui::notify::kSelectChanged, "ParamChangedOnly"},
        {ui::notify::kClick, "ParamCopyButton"},
        {ui::notify::kClick, "SaveParameters"},
        {ui::notify::kClick, "OpenDataBase"},
    };
    // Each name here must match a branch in `Handle`; a pair listed without a branch falls through
    // to `return false`.
    return commands;
}

// Null when the control is missing or is not a list; every caller checks before use.
ui::ListUI* ParameterArea::List() const {
    return dynamic_cast<ui::ListUI*>(manager_.FindControl("ParameterList"));
}

ui::ControlUI* ParameterArea::Find(std::string_view name) const {
    return manager_.FindControl(name);
}

// True when the notification was one of the page's commands, so the caller stops looking; false
// lets other handlers have it.
bool ParameterArea::Handle(std::string_view type, ui::ControlUI* sender) {
    if (!sender) return false;
    const std::string& name = sender->GetName();
    if (type == ui::notify::kClick) {
        if (name == "ReadAllParam")
            ReadAll();
        else if (name == "WriteAllParam")
            WriteAll();
        else if (name == "ReadSelectedParam")
            ReadSelected();
        else if (name == "WriteSelectedParam")
            WriteSelected();
        else if (name == "ParamCancelButton")
            Cancel();
        else if (name == "JoinParamSetting")
            JoinSelection();
        else if (name == "CancelParamSetting")
            DropTicked();
        else if (name == "ParamCopyButton")
            sets_.OpenCopy();
        else if (name == "SaveParameters")
            sets_.SaveParameters();
        else if (name == "OpenDataBase")
            sets_.OpenParameterFile();
        else
            return false;
        // Every click that matched a name above is consumed here.
        return true;
    }
    if (type == ui::notify::kSelectChanged) {
        auto* option = dynamic_cast<ui::OptionUI*>(sender);
        // A sender that is not an option counts as unticked, so such a notification clears ticks.
        const bool on = option && option->IsSelected();
        if (name == "SelectAll") {
            auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
            // A missing tree still consumes the notification, so no other handler sees
            // "SelectAll".
            if (!tree) return true;
            // A group ticked ticks its parameters, so that "Add to list" takes them all.
            for (int i = 0; i < tree->GetCount(); ++i) {
                if (auto* node = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(i)))
                    node->SetChecked(on, true);
            }
            return true;
        }
        if (name == "SelectAllParameter") {
            ui::ListUI* list = List();
            if (!list) return true;
            // The rows the filter shows; hidden rows keep their ticks.
            for (int i = 0; i < list->GetCount(); ++i) {
                ui::ControlUI* row = list->GetItemAt(i);
                // Ticking skips hidden rows, but unticking clears every row, hidden ones included.
                if (!row || (on && !row->IsOwnVisible())) continue;
                if (ui::OptionUI* check = CheckOf(row)) check->Selected(on, false);
            }
            return true;
        }
        if (name == "ParamChangedOnly") {
            // The search text is kept and only the changed-only flag changes. The count of changed
            // rows is shown only when the flag is switched on.
            SetFilter(rows_.FilterText(), on);
            if (on) {
                SetStatus(std::to_string(ChangedCount()) +
                          Text(Language(), " parameters differ from their defaults",
                               " 个参数与默认值不同"));
            }
            return true;
        }
    }
    if (type == ui::notify::kTextChanged && name == "ParamSearch") {
        // The reverse of the case above: the changed-only flag is kept while the search text
        // changes.
        SetFilter(sender->GetText(), rows_.ChangedOnly());
        return true;
    }
    return false;
}

// Without a link context the RS485 card's medium is used, which also decides the not-open text.
const LinkMedium& ParameterArea::Medium() const {
    return env_.links ? env_.links->ActiveMedium() : MediumOf(kCardRs485);
}

// Falls back to 1 when no language source is set; `Text` shows English for 1.
int ParameterArea::Language() const {
    return env_.language ? env_.language() : 1;
}

void ParameterArea::ShowMessage(int text) {
    if (env_.showMessage) env_.showMessage(text);
}

// Without a detail handler the detail is dropped and only the numbered text is shown.
void ParameterArea::ShowMessageDetail(int text, const std::string& detail) {
    if (env_.showMessageDetail)
        env_.showMessageDetail(text, detail);
    else
        ShowMessage(text);
}

// --- checks and batch bookkeeping ---------------------------------------------------------------

bool ParameterArea::LinkOpen() const {
    // A set `linkProbe_` replaces the check on the link thread completely.
    if (linkProbe_) return linkProbe_();
    // A link has its thread from its open to its close.
    return env_.links && env_.links->ActiveLinkThread() != nullptr;
}

// The refusal text depends on the active medium, so each link type can explain its own closed
// state.
bool ParameterArea::LinkOpenCheck() {
    if (LinkOpen()) return true;
    ShowMessage(Medium().notOpenText);
    return false;
}

// "Running" is read from the state of the "ReadAllParam" button. A missing button counts as not
// running, and `StartRow` leaves the button enabled, so a single-row request does not count.
bool ParameterArea::TransferRunning() const {
    ui::ControlUI* readAll = Find("ReadAllParam");
    return readAll && !readAll->IsEnabled();
}

void ParameterArea::SetTransferButtons(bool enabled) {
    for (const char* name : kTransferButtons) {
        if (ui::ControlUI* c = Find(name)) c->SetEnabled(enabled);
    }
}

void ParameterArea::SetStatus(const std::string& text) {
    if (ui::ControlUI* status = Find("StatusText")) status->SetText(text);
}

// The work mode is set to normal for every batch, read or write.
void ParameterArea::StartBatch(int maximum, bool write) {
    // The batch's own mark: answers to an earlier batch's requests are never counted here.
    const uint16_t origin = batch_.Start(maximum, write);
    // The origin must reach the service before `Send`; requests queued earlier carry another mark
    // and are not counted by this batch.
    if (service_) service_->SetRequestOrigin(origin);
    ShowProgress(maximum);
    if (env_.bus) env_.bus->WorkMode().Set(ModeNormal);
}

// The bar's value is always the batch's done count. The maximum changes only when one is given, so
// calls without it keep the current scale.
void ParameterArea::ShowProgress(std::optional<int> maximum) {
    auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress"));
    if (!progress) return;
    progress->SetValue(batch_.DoneCount());
    if (maximum) progress->SetMaxValue(*maximum);
}

// `count` chooses the counter, for example `Tally(&BatchSummary::read, 3)` adds three rows read;
// the bar is redrawn each time.
void ParameterArea::Tally(int BatchSummary::*count, int rows) {
    batch_.Tally(count, rows);
    ShowProgress();
}

// `rowIndex` matters only for the single-row messages, and an unknown type sends nothing. With no
// service or no list nothing is sent, and the caller's `CheckComplete` then sees whatever the
// batch expects.
void ParameterArea::Send(int32_t type, int32_t rowIndex) {
    ui::ListUI* list = List();
    if (!service_ || !list) return;
    // The service is handed the rows' batch; it never reads the list.
    switch (type) {
        case kMsgReadRow:
            service_->Send(ReadRowCommand{RowBatch(*list, rowIndex, false)});
            break;
        case kMsgWriteRow:
            service_->Send(WriteRowCommand{RowBatch(*list, rowIndex, true)});
            break;
        case kMsgReadSelected:
            service_->Send(ReadSelectedCommand{TickedBatch(*list, false)});
            break;
        case kMsgWriteSelected:
            service_->Send(WriteSelectedCommand{TickedBatch(*list, true)});
            break;
        default:
            break;
    }
}

// Run at the end of a batch: every row is unticked, its check and row buttons enabled again, and
// "SelectAllParameter" unticked.
void ParameterArea::ResetRows() {
    ui::ListUI* list = List();
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ui::ContainerUI*>(list->GetItemAt(i));
        if (!row) continue;
        if (ui::OptionUI* check = CheckOf(row)) {
            check->Selected(false, false);
            check->SetEnabled(true);
        }
        EnableChild(row, kRowReadButton, true);
        EnableChild(row, kRowWriteButton, true);
    }
    if (auto* all = dynamic_cast<ui::OptionUI*>(Find("SelectAllParameter")))
        all->Selected(false, false);
}

// For both read and write, every row is ticked and locked, then sent as a ticked batch. After an
// import, example: 40 rows, 5 imported or typed, gives `taken` = 5 and a note saying 35 rows were
// left.
void ParameterArea::StartAll(int32_t message) {
    if (!LinkOpenCheck()) return;
    ui::ListUI* list = List();
    const int count = list ? list->GetCount() : 0;
    const bool write = message == ParameterLayerThread::kMsgWriteSelected;
    // After an import the page holds the file's values beside values read long before, or
    // never: "Write all" then writes only what the user meant, the imported values and
    // what was typed since; the other rows are left as they are.
    bool imported = false;
    // The search stops at the first imported row and runs only for writes, so a read always takes
    // every row.
    for (int i = 0; write && i < count && !imported; ++i) {
        auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i));
        imported = row && row->ValueOrigin() == RowValueOrigin::Imported;
    }
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        auto* row = dynamic_cast<ui::ContainerUI*>(list->GetItemAt(i));
        if (!row) continue;
        bool take = true;
        if (imported) {
            auto* option = dynamic_cast<ListOption*>(row);
            // A row that is not a `ListOption` counts as `Nothing` and is not taken.
            const RowWriteKind kind = option ? WriteKindOf(*option) : RowWriteKind::Nothing;
            take = kind == RowWriteKind::Imported || kind == RowWriteKind::Typed;
        }
        // The check is locked whether the row is taken or not, so no tick changes during the
        // batch.
        if (ui::OptionUI* check = CheckOf(row)) {
            check->Selected(take, false);
            check->SetEnabled(false);
        }
        if (take) ++taken;
        EnableChild(row, kRowReadButton, false);
        EnableChild(row, kRowWriteButton, false);
    }
    // Cleared for every batch, so a note from an earlier import does not follow a later batch.
    batchNote_.clear();
    if (imported && env_.text) {
        batchNote_ = WithNumber(env_.text(kTextWroteImportedOnly), count - taken);
        // When the numbered text gives nothing, the English sentence built in is used.
        if (batchNote_.empty())
            batchNote_ = WithNumber(
                "Only the imported and typed values were written; %d rows were left as they are.",
                count - taken);
    }
    // With `taken` at 0 the batch is empty, and `CheckComplete` below ends it at once with "No
    // parameter is ticked.".
    StartBatch(taken, write);
    SetTransferButtons(false);
    Send(message);
    // Run right after sending, so an empty batch, or one already fully answered, ends here.
    CheckComplete();
}

// Only ticked rows have their checks locked; unticked rows lose only their row buttons.
void ParameterArea::StartSelected(int32_t message) {
    if (!LinkOpenCheck()) return;
    // Disabled at once, before counting, so a second click cannot start another batch.
    if (ui::ControlUI* c = Find("ReadSelectedParam")) c->SetEnabled(false);
    ui::ListUI* list = List();
    int ticked = 0;
    if (list) {
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<ui::ContainerUI*>(list->GetItemAt(i));
            if (!row) continue;
            ui::OptionUI* check = CheckOf(row);
            if (check && check->IsSelected()) {
                check->SetEnabled(false);
                ++ticked;
            }
            EnableChild(row, kRowReadButton, false);
            EnableChild(row, kRowWriteButton, false);
        }
    }
    StartBatch(ticked, message == ParameterLayerThread::kMsgWriteSelected);
    SetTransferButtons(false);
    Send(message);
    CheckComplete();
}

// A batch of one row; the transfer buttons and the row buttons stay enabled.
void ParameterArea::StartRow(ListOption* row, int32_t message) {
    ui::ListUI* list = List();
    if (!list || !LinkOpenCheck()) return;
    StartBatch(1, message == ParameterLayerThread::kMsgWriteRow);
    // The row's current index in the list is what `Send` hands to the service.
    Send(message, list->GetItemIndex(row));
    CheckComplete();
}

// Called by the service for each request it queues. `rows` is how many rows one request covers,
// for example several for a block read, so one reply can tally them all.
void ParameterArea::OnRequestQueued(const CommFrame& request, int rows) {
    batch_.Expect(request, rows);
}

// The row is painted as skipped and one row is counted, so the batch can still reach its maximum.
void ParameterArea::OnRowSkipped(int rowIndex) {
    ui::ListUI* list = List();
    auto* row = list ? dynamic_cast<ListOption*>(list->GetItemAt(rowIndex)) : nullptr;
    if (row) row->SetBkColor(kRowColorSkipped);
    Tally(&BatchSummary::skipped, 1);
}

// Called when the station no longer holds the device the page was built for. Nothing was sent, so
// the batch ends without `CheckComplete`'s summary, and only the status line explains why.
void ParameterArea::OnBatchRefused(uint32_t station, const std::string& deviceType) {
    // The batch ends before it began; the rows are usable again and the user learns why.
    batch_.End();
    SetTransferButtons(true);
    ResetRows();
    ShowProgress();
    const std::string s = std::to_string(station);
    const std::string page = env_.project ? env_.project->GetParamAreaDeviceType() : std::string();
    const bool cn = Language() == kLanguageChinese;
    // An empty device type means no device is at the station any more.
    if (deviceType.empty()) {
        SetStatus(cn ? "站 " + s + " 已没有设备，未发送任何请求。"
                     : "No device of the project is at station " + s + " now; nothing was sent.");
    } else {
        SetStatus(cn ? "站 " + s + " 现在是 " + deviceType + "，不是这些参数所属的 " + page +
                           "，未发送任何请求。请重新打开该站的参数。"
                     : "Station " + s + " now holds a " + deviceType + ", not the " + page +
                           " these parameters belong to; nothing was sent. Open the station's "
                           "parameters again.");
    }
}

// Does nothing until `batch_.Finish` reports the batch done. Then the buttons and rows are
// unlocked and the summary is written.
void ParameterArea::CheckComplete() {
    if (!batch_.Finish()) return;
    SetTransferButtons(true);
    ResetRows();
    rows_.FitColumns();  // the values read may be wider than the column
    // A batch with a maximum of 0 had no rows, so the status says nothing was ticked instead of
    // showing an empty summary.
    if (batch_.Maximum() == 0) {
        SetStatus(Text(Language(), "No parameter is ticked.", "没有勾选任何参数。"));
        return;
    }
    std::string status = FormatBatchSummary(batch_.Summary(), Language());
    if (!batchNote_.empty()) status += " " + batchNote_;
    // A station that stopped answering is named before the summary; a negative `SilentStation`
    // means there is none.
    if (batch_.SilentStation() >= 0 && env_.text)
        status = WithNumber(env_.text(kTextStationNoAnswer), batch_.SilentStation()) + " " + status;
    SetStatus(status);
}

// A station of -1 takes back the batch's requests for every station. Only frames with this batch's
// origin are taken, so other requesters' frames stay queued.
void ParameterArea::TakeBackRequests(int station) {
    const uint16_t origin = batch_.Origin();
    const auto mine = [origin, station](const CommFrame& f) {
        return f.origin == origin &&
               (station < 0 || f.macAddress == static_cast<uint32_t>(station));
    };
    if (env_.bus && env_.bus->RequestQueue()) env_.bus->RequestQueue()->TakeOut(mine);
    if (env_.links)
        if (LinkThread* link = env_.links->ActiveLinkThread()) link->TransmitQueue().TakeOut(mine);
}

void ParameterArea::GiveUpStation(uint32_t station) {
    // 1. What the batch still has queued for the station would only wait out its timeouts
    //    (a request the link is serving ends by itself; its answer is no longer awaited).
    TakeBackRequests(static_cast<int>(station));
    // 2. Its rows are counted as not read (not written).
    batch_.GiveUpStation(station);
    ShowProgress();
}

// The copy window learns of the loss even when no page batch is running. The returned summary is
// empty when no batch was running.
std::string ParameterArea::LinkLost() {
    sets_.CopyLinkLost();
    if (!batch_.Running()) return {};
    // What the link had queued it answered as not sent; what never reached it is taken back.
    TakeBackRequests(-1);
    batch_.LinkLost();
    ShowProgress();
    CheckComplete();
    return FormatBatchSummary(batch_.Summary(), Language());
}

// --- commands ---------------------------------------------------------------------------------

void ParameterArea::Cancel() {
    // Clears the service's receive queue, then the exchange's queues, then the link queue.
    // Clearing the link queue goes through the clearer set in the constructor, which cancels
    // frames queued by other requesters with `kNoAnswerCancelled`.
    if (service_) service_->ClearReceiveQueue();
    if (env_.bus && env_.bus->Exchange()) env_.bus->Exchange()->ClearQueues();
    if (service_) service_->ClearLinkQueue();
    if (env_.bus) env_.bus->WorkMode().Set(ModeNormal);
    SetTransferButtons(true);
    ResetRows();
    batch_.End();
    ShowProgress();
}

void ParameterArea::OpenDevice(ProjectDevice* device) {
    // `paused` counts as true without a service. A false `Pause` only changes the status line; the
    // list is rebuilt anyway.
    const bool paused = !service_ || service_->Pause();
    // The old batch is dropped before the rebuild, since its rows are about to be replaced.
    batch_.Abandon();
    if (env_.project) OpenParameterArea(manager_, *env_.project, env_.text, device, RowCommands());
    if (service_) service_->Resume();
    rows_.ForgetOpenedGroups();  // the tree was built anew
    rows_.ApplyFilter();
    if (auto* all = dynamic_cast<ui::OptionUI*>(Find("SelectAllParameter")))
        all->Selected(false, false);
    if (!paused) {
        SetStatus(Text(Language(),
                       "The parameter service did not pause in time; the list was filled anyway.",
                       "参数服务未能及时暂停；列表仍已刷新。"));
    }
}

// Refused while a transfer runs. The first device that has a database at the station is opened;
// false when there is none.
bool ParameterArea::OpenStation(uint32_t station) {
    if (!env_.project) return false;
    if (TransferRunning()) {
        ShowMessage(kTextTransferRunning);
        return false;
    }
    // Devices are added and removed on this thread only, so the device stays; the lock is
    // not held across the pause, since the service takes it to store values.
    ProjectDevice* device = nullptr;
    {
        // The lock is held only for the search; `OpenDevice` pauses the service outside it.
        std::lock_guard<std::recursive_mutex> lock(env_.project->DeviceListLock());
        for (auto& d : env_.project->Devices()) {
            if (d->database && d->stationAddress == station) {
                device = d.get();
                break;
            }
        }
    }
    if (!device) return false;
    OpenDevice(device);
    return true;
}

// A station below 0 closes whatever the page shows. Otherwise the page closes only when it shows
// that station.
void ParameterArea::CloseForDevice(int station) {
    ui::ListUI* list = List();
    if (!list || !env_.project) return;
    if (station >= 0 && list->GetRegisterAddr() != static_cast<uint32_t>(station)) return;
    // Between a pause and a resume: no reply posted for the old rows touches the page.
    if (service_) service_->Pause();
    batch_.End();
    CloseParameterArea(manager_, *env_.project, env_.text);
    if (service_) service_->Resume();
    rows_.ForgetOpenedGroups();
    SetTransferButtons(true);
    ShowProgress();
    if (auto* all = dynamic_cast<ui::OptionUI*>(Find("SelectAllParameter")))
        all->Selected(false, false);
}

void ParameterArea::MoveStation(uint32_t from, uint32_t to) {
    ui::ListUI* list = List();
    if (!list || !env_.project || list->GetRegisterAddr() != from || from == to) return;
    // A running batch is cancelled before the page moves to the new address.
    if (batch_.Running()) Cancel();
    MoveParameterArea(manager_, *env_.project, env_.text, to);
}

// Rebuilds the list from the ticked parameter nodes of the tree. This works only in normal work
// mode; otherwise the list is left empty.
void ParameterArea::JoinSelection() {
    if (auto* all = dynamic_cast<ui::OptionUI*>(Find("SelectAllParameter")))
        all->Selected(false, false);
    if (TransferRunning()) {
        ShowMessage(kTextTransferRunning);
        return;
    }
    ui::ListUI* list = List();
    if (!list) return;
    if (service_) service_->Pause();
    // Requests still pending are no longer matched to the batch, so their replies do not count.
    batch_.ForgetRequests();
    list->SetDelayedDestroy(false);
    list->RemoveAll();
    list->SetScrollPos({0, 0});
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    if (tree && env_.project && env_.bus && env_.bus->WorkMode().Get() == ModeNormal) {
        ui::ControlUI* tab = Find("paramterArea");
        // The station comes from the tab's register address, and 0 when the tab is missing. The
        // device is matched here on its database's station address.
        const uint32_t station = tab ? tab->GetRegisterAddr() : 0;
        std::lock_guard<std::recursive_mutex> lock(env_.project->DeviceListLock());
        ProjectDevice* device = nullptr;
        for (auto& d : env_.project->Devices()) {
            if (d->database && d->database->stationAddress == station) {
                device = d.get();
                break;
            }
        }
        if (device) {
            const RowButtonTexts texts = RowButtonTextsOf(env_.text);
            for (int g = 0; g < tree->GetCount(); ++g) {
                auto* groupNode = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(g));
                if (!groupNode) continue;
                for (int c = 0; c < groupNode->GetCountChild(); ++c) {
                    ui::TreeNodeUI* node = groupNode->GetChildNode(c);
                    if (!node || !node->IsChecked()) continue;
                    const ParameterRecord* record = device->database->FindParameter(
                        static_cast<int32_t>(node->GetRegisterAddr()));
                    // A ticked node whose address the device's database does not know adds no row.
                    if (!record) continue;
                    auto row = std::make_unique<ListOption>();
                    row->SetFixedHeight(kParameterRowHeight);
                    row->SetRegisterAddr(node->GetRegisterAddr());
                    auto* added = static_cast<ListOption*>(list->Add(std::move(row)));
                    BuildParameterRow(added, *device->database, *record, texts, RowCommands());
                    // A value read before stays with its parameter.
                    if (record->valueRead)
                        rows_.ShowValue(added, static_cast<uint16_t>(record->value), true);
                }
            }
        }
    }
    if (service_) service_->Resume();
    rows_.ApplyFilter();
}

// Refused while a transfer runs, so the rows a batch counts on are never removed under it.
void ParameterArea::DropTicked() {
    if (TransferRunning()) {
        ShowMessage(kTextTransferRunning);
        return;
    }
    ui::ListUI* list = List();
    if (!list) return;
    list->SetDelayedDestroy(false);
    // After a removal `i` is not advanced, because the next row has moved into slot `i`.
    for (int i = 0; i < list->GetCount();) {
        ui::OptionUI* check = CheckOf(list->GetItemAt(i));
        if (check && check->IsSelected()) {
            list->RemoveAt(i);
            continue;
        }
        ++i;
    }
    // The batch's row count and the bar's maximum follow the shortened list.
    batch_.SetRows(list->GetCount());
    ShowProgress(batch_.Maximum());
    list->SetScrollPos({0, 0});
}

void ParameterArea::OnRowCommand(ListOption& row, RowCommand command) {
    switch (command) {
        case RowCommand::Read:
            StartRow(&row, ParameterLayerThread::kMsgReadRow);
            break;
        case RowCommand::Write:
            StartRow(&row, ParameterLayerThread::kMsgWriteRow);
            break;
        case RowCommand::Detail:
            if (detailOpener_) detailOpener_(&row);
            break;
    }
}

// The handler captures `this`, so rows built with it may call it only while this area exists.
RowCommandHandler ParameterArea::RowCommands() {
    return [this](ListOption& row, RowCommand command) { OnRowCommand(row, command); };
}

// Checks a typed value against the row's minimum and maximum when an edit field inside a parameter
// row loses focus. Rows without a cell or a data type code are left alone.
void ParameterArea::OnKillFocus(ui::ControlUI* sender) {
    if (!sender || !sender->GetInterface("Edit")) return;
    auto* row = dynamic_cast<ParameterRowBase*>(sender->GetParent());
    if (!row) return;
    ValueCell* cell = row->Cell();
    const auto& code = row->GetDataTypeCode();
    if (!cell || !code) return;
    ValidateCellInput(cell, *code, row->Minimum(), row->Maximum());
}

// --- replies ----------------------------------------------------------------------------------

void ParameterArea::ApplyReply(const ParameterValueNotice& reply) {
    // 1. Replies posted before the list was rebuilt, and replies of another station than
    //    the one the list shows, change no row.
    if (service_ && reply.generation != service_->ListGeneration()) return;
    // No list means no row to update, so the reply is dropped.
    ui::ListUI* list = List();
    if (!list || reply.station != list->GetRegisterAddr()) return;
    const uint16_t first = reply.registerAddress;
    // 2. A reply nobody in this batch waits for (a stale one, or a monitor poll) shows its
    //    value but is not counted.
    RunningBatch::Request request{};
    // `TakeAnswered` fills `request` with the queued request this reply answers; false means no
    // request of the current batch is waiting for it.
    if (!batch_.TakeAnswered(reply, request)) {
        // An unmatched exception or no-answer frame changes nothing, since there is no batch to
        // count it in.
        if (reply.functionCode != kFuncRead && reply.functionCode != kFuncWrite) return;
        if (ListOption* row = rows_.RowAt(first)) {
            // One value is taken as a single register for a write or a 2-byte read; a longer
            // unmatched read is shown as not single.
            const bool single = reply.functionCode == kFuncWrite || reply.dataLength == 2;
            rows_.ShowValue(row, reply.value, single);
        }
        return;
    }
    // 3. By what came back.
    switch (reply.functionCode) {
        case kFuncRead: {
            const int words = reply.dataLength / 2;
            // Example: `count` 4 and `dataLength` 8 give `words` 4, so registers first to first+3
            // each get their word. A block read must match the count asked for and be at most 10
            // words long.
            if (request.count > 1 && words == request.count && words <= 10) {
                // A block: one value per register, each to its row.
                for (int i = 0; i < words; ++i) {
                    if (ListOption* row = rows_.RowAt(static_cast<uint16_t>(first + i)))
                        rows_.ShowValue(row, reply.words[i], true);
                }
            } else if (ListOption* row = rows_.RowAt(first)) {
                // A reply of another length than asked for keeps the register as it was.
                rows_.ShowValue(row, reply.value, reply.dataLength == 2);
            }
            // All the request's rows are counted, even when the reply's length differed from the
            // request.
            Tally(&BatchSummary::read, request.rows);
            break;
        }
        case kFuncWrite:
            if (ListOption* row = rows_.RowAt(first)) rows_.ShowValue(row, reply.value, true);
            Tally(&BatchSummary::written, request.rows);
            break;
        case kFuncReadException:
        case kFuncWriteException:
            // Only a block request is split. A single-register exception colours its row and is
            // counted.
            if (request.count > 1 && service_) {
                // The drive refuses block reads: this device type is read one register at
                // a time from now on, starting with this block.
                service_->RememberBlockReadRefused(
                    env_.project ? env_.project->GetParamAreaDeviceType() : std::string());
                service_->QueueSingleReads(request.station, request.first, request.count);
                // Returns without tallying or `CheckComplete`: the single reads queued in its
                // place are the ones that will count these rows.
                return;
            }
            if (ListOption* row = rows_.RowAt(first)) row->SetBkColor(kRowColorException);
            Tally(&BatchSummary::exceptions, request.rows);
            break;
        case kFuncNoAnswer: {
            // Unanswered (amber), or never sent (cancelled by another command, or the link
            // went away).
            const bool sent = reply.noAnswerReason != kNoAnswerCancelled &&
                              reply.noAnswerReason != kNoAnswerLinkLost;
            for (int i = 0; i < request.count; ++i) {
                if (ListOption* row = rows_.RowAt(static_cast<uint16_t>(first + i)))
                    row->SetBkColor(sent ? kRowColorNoAnswer : kRowColorSkipped);
            }
            // Cancelled and link-lost frames never went out; only a real timeout counts as no
            // answer.
            if (reply.noAnswerReason == kNoAnswerCancelled)
                Tally(&BatchSummary::cancelled, request.rows);
            else if (reply.noAnswerReason == kNoAnswerLinkLost)
                Tally(&BatchSummary::notSent, request.rows);
            else
                Tally(&BatchSummary::noAnswer, request.rows);
            // A station that leaves request after request unanswered, with nothing heard
            // from it, is not asked on: a timeout is no reason to try the rows one by one.
            if (reply.noAnswerReason == kNoAnswerTimeout &&
                reply.silentRequests >= kSilentRequestsToGiveUp)
                GiveUpStation(reply.station);
            break;
        }
        default:
            // An unknown function code was matched but not counted, so it does not advance the
            // batch.
            return;
    }
    // Reached after every counted reply, so the batch ends on the reply that completes it.
    CheckComplete();
}

}  // namespace zmt
