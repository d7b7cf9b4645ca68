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

constexpr const char* kTransferButtons[] = {"ReadSelectedParam", "WriteSelectedParam",
                                            "ReadAllParam", "WriteAllParam", "ParamCopyButton"};

const char* Text(int language, const char* english, const char* chinese) {
    return language == kLanguageChinese ? chinese : english;
}

ui::OptionUI* CheckOf(ui::ControlUI* row) {
    auto* container = dynamic_cast<ui::ContainerUI*>(row);
    return container ? dynamic_cast<ui::OptionUI*>(container->GetItemAt(kRowCheckBox)) : nullptr;
}

void EnableChild(ui::ContainerUI* row, int child, bool enabled) {
    if (ui::ControlUI* c = row->GetItemAt(child)) c->SetEnabled(enabled);
}

}  // namespace

std::string FormatBatchSummary(const BatchSummary& s, int language) {
    const bool cn = language == kLanguageChinese;
    std::string text;
    auto part = [&](int n, const char* en, const char* enPlural, const char* zh) {
        if (!text.empty()) text += cn ? "，" : ", ";
        if (cn) {
            text += zh;
            text += " " + std::to_string(n) + " 个";
        } else {
            text += std::to_string(n) + " " + (n == 1 ? en : enPlural);
        }
    };
    if (s.write) part(s.written, "written", "written", "写入");
    if (!s.write || s.read > 0) part(s.read, "read", "read", "读取");
    if (s.exceptions > 0) part(s.exceptions, "exception", "exceptions", "异常");
    if (s.noAnswer > 0) part(s.noAnswer, "no answer", "no answer", "无应答");
    if (s.skipped > 0) part(s.skipped, "skipped", "skipped", "未写入（输入无效）");
    if (s.cancelled > 0) part(s.cancelled, "cancelled", "cancelled", "已取消");
    if (s.notSent > 0) part(s.notSent, "not sent", "not sent", "未发送");
    if (s.notDone > 0) {
        if (s.write)
            part(s.notDone, "not written", "not written", "未写入");
        else
            part(s.notDone, "not read", "not read", "未读取");
    }
    return text;
}

ParameterArea::ParameterArea(ui::PaintManager& manager, Environment environment,
                             ParameterLayerThread* service)
    : manager_(manager),
      env_(std::move(environment)),
      service_(service),
      rows_(manager, env_.project),
      sets_(*this) {
    if (!service_) return;
    service_->SetRequestObserver(this);
    if (NoticePoster* notices = env_.notices) {
        // Copy replies reach the copy window as notices, applied on the UI thread.
        service_->SetCopyReplySink([notices](const CommFrame& reply) {
            CopyReplyNotice notice;
            notice.station = reply.macAddress;
            notice.registerAddress = reply.RegisterAddress();
            notice.functionCode = reply.functionCode;
            notice.value = reply.Word(0);
            notice.exceptionCode = reply.data[0];
            notice.dataLength = reply.dataLength;
            notice.origin = reply.origin;
            if (reply.functionCode == kFuncNoAnswer) notice.noAnswerReason = reply.data[0];
            notices->Post(notice);
        });
    }
    LinkContext* links = env_.links;
    service_->SetLinkQueueClearer([links] {
        if (!links) return;
        // Another requester's requests taken out learn that they were cancelled.
        if (LinkThread* link = links->ActiveLinkThread()) link->CancelQueued(kNoAnswerCancelled);
    });
}

ParameterArea::~ParameterArea() {
    if (!service_) return;
    service_->SetRequestObserver(nullptr);
    service_->SetLinkQueueClearer(nullptr);
    service_->SetCopyReplySink(nullptr);
}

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
    return commands;
}

ui::ListUI* ParameterArea::List() const {
    return dynamic_cast<ui::ListUI*>(manager_.FindControl("ParameterList"));
}

ui::ControlUI* ParameterArea::Find(std::string_view name) const {
    return manager_.FindControl(name);
}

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
        return true;
    }
    if (type == ui::notify::kSelectChanged) {
        auto* option = dynamic_cast<ui::OptionUI*>(sender);
        const bool on = option && option->IsSelected();
        if (name == "SelectAll") {
            auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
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
                if (!row || (on && !row->IsOwnVisible())) continue;
                if (ui::OptionUI* check = CheckOf(row)) check->Selected(on, false);
            }
            return true;
        }
        if (name == "ParamChangedOnly") {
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
        SetFilter(sender->GetText(), rows_.ChangedOnly());
        return true;
    }
    return false;
}

const LinkMedium& ParameterArea::Medium() const {
    return env_.links ? env_.links->ActiveMedium() : MediumOf(kCardRs485);
}

int ParameterArea::Language() const {
    return env_.language ? env_.language() : 1;
}

void ParameterArea::ShowMessage(int text) {
    if (env_.showMessage) env_.showMessage(text);
}

// --- checks and batch bookkeeping ---------------------------------------------------------------

bool ParameterArea::LinkOpen() const {
    if (linkProbe_) return linkProbe_();
    // A link has its thread from its open to its close.
    return env_.links && env_.links->ActiveLinkThread() != nullptr;
}

bool ParameterArea::LinkOpenCheck() {
    if (LinkOpen()) return true;
    ShowMessage(Medium().notOpenText);
    return false;
}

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

void ParameterArea::StartBatch(int maximum, bool write) {
    maximum_ = maximum;
    doneCount_ = 0;
    summary_ = {};
    summary_.write = write;
    expected_.clear();
    batchOpen_ = true;
    silentStation_ = -1;
    // The batch's own mark: answers to an earlier batch's requests are never counted here.
    batchOrigin_ = nextOrigin_;
    nextOrigin_ =
        nextOrigin_ == 0xFFFF ? kOriginParamBatchFirst : static_cast<uint16_t>(nextOrigin_ + 1);
    if (service_) service_->SetRequestOrigin(batchOrigin_);
    if (auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress"))) {
        progress->SetValue(0);
        progress->SetMaxValue(maximum);
    }
    if (env_.bus) env_.bus->WorkMode().Set(ModeNormal);
}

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

void ParameterArea::StartAll(int32_t message) {
    if (!LinkOpenCheck()) return;
    ui::ListUI* list = List();
    const int count = list ? list->GetCount() : 0;
    if (list) {
        for (int i = 0; i < count; ++i) {
            auto* row = dynamic_cast<ui::ContainerUI*>(list->GetItemAt(i));
            if (!row) continue;
            if (ui::OptionUI* check = CheckOf(row)) {
                check->Selected(true, false);
                check->SetEnabled(false);
            }
            EnableChild(row, kRowReadButton, false);
            EnableChild(row, kRowWriteButton, false);
        }
    }
    StartBatch(count, message == ParameterLayerThread::kMsgWriteSelected);
    SetTransferButtons(false);
    Send(message);
    CheckComplete();
}

void ParameterArea::StartSelected(int32_t message) {
    if (!LinkOpenCheck()) return;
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

void ParameterArea::StartRow(ListOption* row, int32_t message) {
    ui::ListUI* list = List();
    if (!list || !LinkOpenCheck()) return;
    StartBatch(1, message == ParameterLayerThread::kMsgWriteRow);
    Send(message, list->GetItemIndex(row));
    CheckComplete();
}

void ParameterArea::OnRequestQueued(const CommFrame& request, int rows) {
    expected_.push_back({request.macAddress, request.functionCode, request.RegisterAddress(),
                         request.registerCount, rows});
}

void ParameterArea::OnRowSkipped(int rowIndex) {
    ui::ListUI* list = List();
    auto* row = list ? dynamic_cast<ListOption*>(list->GetItemAt(rowIndex)) : nullptr;
    if (row) row->SetBkColor(kRowColorSkipped);
    ++summary_.skipped;
    Count(1);
}

void ParameterArea::OnBatchRefused(uint32_t station, const std::string& deviceType) {
    // The batch ends before it began; the rows are usable again and the user learns why.
    batchOpen_ = false;
    expected_.clear();
    maximum_ = 0;
    doneCount_ = 0;
    SetTransferButtons(true);
    ResetRows();
    if (auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress")))
        progress->SetValue(0);
    const std::string s = std::to_string(station);
    const std::string page = env_.project ? env_.project->GetParamAreaDeviceType() : std::string();
    const bool cn = Language() == kLanguageChinese;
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

void ParameterArea::Count(int rows) {
    doneCount_ += rows;
    if (auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress")))
        progress->SetValue(doneCount_);
}

void ParameterArea::CheckComplete() {
    if (!batchOpen_ || doneCount_ < maximum_) return;
    batchOpen_ = false;
    SetTransferButtons(true);
    ResetRows();
    if (maximum_ == 0) {
        SetStatus(Text(Language(), "No parameter is ticked.", "没有勾选任何参数。"));
        return;
    }
    std::string status = FormatBatchSummary(summary_, Language());
    if (silentStation_ >= 0 && env_.text)
        status = WithNumber(env_.text(kTextStationNoAnswer), silentStation_) + " " + status;
    SetStatus(status);
}

void ParameterArea::TakeBackRequests(int station) {
    const uint16_t origin = batchOrigin_;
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
    int rows = 0;
    for (auto it = expected_.begin(); it != expected_.end();) {
        if (it->station != station) {
            ++it;
            continue;
        }
        rows += it->rows;
        it = expected_.erase(it);
    }
    summary_.notDone += rows;
    silentStation_ = static_cast<int>(station);
    Count(rows);
}

std::string ParameterArea::LinkLost() {
    sets_.CopyLinkLost();
    if (!batchOpen_) return {};
    // What the link had queued it answered as not sent; what never reached it is taken back.
    TakeBackRequests(-1);
    int rows = 0;
    for (const Expected& e : expected_) rows += e.rows;
    expected_.clear();
    summary_.notSent += rows;
    Count(rows);
    CheckComplete();
    return FormatBatchSummary(summary_, Language());
}

// --- commands ---------------------------------------------------------------------------------

void ParameterArea::Cancel() {
    if (service_) service_->ClearReceiveQueue();
    if (env_.bus && env_.bus->Exchange()) env_.bus->Exchange()->ClearQueues();
    if (service_) service_->ClearLinkQueue();
    if (env_.bus) env_.bus->WorkMode().Set(ModeNormal);
    SetTransferButtons(true);
    ResetRows();
    maximum_ = 0;
    doneCount_ = 0;
    batchOpen_ = false;
    expected_.clear();
    if (auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress")))
        progress->SetValue(0);
}

void ParameterArea::OpenDevice(ProjectDevice* device) {
    const bool paused = !service_ || service_->Pause();
    expected_.clear();
    batchOpen_ = false;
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

void ParameterArea::CloseForDevice(int station) {
    ui::ListUI* list = List();
    if (!list || !env_.project) return;
    if (station >= 0 && list->GetRegisterAddr() != static_cast<uint32_t>(station)) return;
    // Between a pause and a resume: no reply posted for the old rows touches the page.
    if (service_) service_->Pause();
    expected_.clear();
    batchOpen_ = false;
    maximum_ = 0;
    doneCount_ = 0;
    CloseParameterArea(manager_, *env_.project, env_.text);
    if (service_) service_->Resume();
    rows_.ForgetOpenedGroups();
    SetTransferButtons(true);
    if (auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress")))
        progress->SetValue(0);
    if (auto* all = dynamic_cast<ui::OptionUI*>(Find("SelectAllParameter")))
        all->Selected(false, false);
}

void ParameterArea::MoveStation(uint32_t from, uint32_t to) {
    ui::ListUI* list = List();
    if (!list || !env_.project || list->GetRegisterAddr() != from || from == to) return;
    if (batchOpen_) Cancel();
    MoveParameterArea(manager_, *env_.project, env_.text, to);
}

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
    expected_.clear();
    list->SetDelayedDestroy(false);
    list->RemoveAll();
    list->SetScrollPos({0, 0});
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    if (tree && env_.project && env_.bus && env_.bus->WorkMode().Get() == ModeNormal) {
        ui::ControlUI* tab = Find("paramterArea");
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
                    if (!record) continue;
                    auto row = std::make_unique<ListOption>();
                    row->SetFixedHeight(kParameterRowHeight);
                    row->SetRegisterAddr(node->GetRegisterAddr());
                    auto* added = static_cast<ListOption*>(list->Add(std::move(row)));
                    BuildParameterRow(added, *device->database, *record, texts, RowCommands());
                }
            }
        }
    }
    if (service_) service_->Resume();
    rows_.ApplyFilter();
}

void ParameterArea::DropTicked() {
    if (TransferRunning()) {
        ShowMessage(kTextTransferRunning);
        return;
    }
    ui::ListUI* list = List();
    if (!list) return;
    list->SetDelayedDestroy(false);
    for (int i = 0; i < list->GetCount();) {
        ui::OptionUI* check = CheckOf(list->GetItemAt(i));
        if (check && check->IsSelected()) {
            list->RemoveAt(i);
            continue;
        }
        ++i;
    }
    expected_.clear();
    maximum_ = list->GetCount();
    doneCount_ = 0;
    if (auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamSettingProgress"))) {
        progress->SetValue(0);
        progress->SetMaxValue(maximum_);
    }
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

RowCommandHandler ParameterArea::RowCommands() {
    return [this](ListOption& row, RowCommand command) { OnRowCommand(row, command); };
}

void ParameterArea::OnKillFocus(ui::ControlUI* sender) {
    if (!sender || !sender->GetInterface("Edit")) return;
    auto* row = dynamic_cast<ParameterRowBase*>(sender->GetParent());
    if (!row) return;
    ValueCell* cell = row->Cell();
    const auto& code = row->GetDataTypeCode();
    if (!cell || !code) return;
    ValidateCellInput(cell, *code, row->Minimum(), row->Maximum());
}

// --- search and changed values ----------------------------------------------------------------

// --- replies ----------------------------------------------------------------------------------

bool ParameterArea::TakeExpected(const ParameterValueNotice& reply, Expected& out) {
    const uint16_t address = reply.registerAddress;
    for (auto it = expected_.begin(); it != expected_.end(); ++it) {
        if (it->station != reply.station || it->first != address) continue;
        // A request that was never sent is this batch's only when it carries its mark.
        if (reply.functionCode == kFuncNoAnswer && reply.noAnswerReason != kNoAnswerTimeout &&
            reply.origin != batchOrigin_)
            continue;
        const bool fits =
            reply.functionCode == kFuncNoAnswer ||
            (it->function == kFuncRead &&
             (reply.functionCode == kFuncRead || reply.functionCode == kFuncReadException)) ||
            (it->function == kFuncWrite &&
             (reply.functionCode == kFuncWrite || reply.functionCode == kFuncWriteException));
        if (!fits) continue;
        out = *it;
        expected_.erase(it);
        return true;
    }
    return false;
}

void ParameterArea::ApplyReply(const ParameterValueNotice& reply) {
    // 1. Replies posted before the list was rebuilt, and replies of another station than
    //    the one the list shows, change no row.
    if (service_ && reply.generation != service_->ListGeneration()) return;
    ui::ListUI* list = List();
    if (!list || reply.station != list->GetRegisterAddr()) return;
    const uint16_t first = reply.registerAddress;
    // 2. A reply nobody in this batch waits for (a stale one, or a monitor poll) shows its
    //    value but is not counted.
    Expected request{};
    if (!TakeExpected(reply, request)) {
        if (reply.functionCode != kFuncRead && reply.functionCode != kFuncWrite) return;
        if (ListOption* row = rows_.RowAt(first)) {
            const bool single = reply.functionCode == kFuncWrite || reply.dataLength == 2;
            rows_.ShowValue(row, reply.value, single);
        }
        return;
    }
    // 3. By what came back.
    switch (reply.functionCode) {
        case kFuncRead: {
            const int words = reply.dataLength / 2;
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
            summary_.read += request.rows;
            Count(request.rows);
            break;
        }
        case kFuncWrite:
            if (ListOption* row = rows_.RowAt(first)) rows_.ShowValue(row, reply.value, true);
            summary_.written += request.rows;
            Count(request.rows);
            break;
        case kFuncReadException:
        case kFuncWriteException:
            if (request.count > 1 && service_) {
                // The drive refuses block reads: this device type is read one register at
                // a time from now on, starting with this block.
                service_->RememberBlockReadRefused(
                    env_.project ? env_.project->GetParamAreaDeviceType() : std::string());
                service_->QueueSingleReads(request.station, request.first, request.count);
                return;
            }
            if (ListOption* row = rows_.RowAt(first)) row->SetBkColor(kRowColorException);
            summary_.exceptions += request.rows;
            Count(request.rows);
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
            if (reply.noAnswerReason == kNoAnswerCancelled)
                summary_.cancelled += request.rows;
            else if (reply.noAnswerReason == kNoAnswerLinkLost)
                summary_.notSent += request.rows;
            else
                summary_.noAnswer += request.rows;
            Count(request.rows);
            // A station that leaves request after request unanswered, with nothing heard
            // from it, is not asked on: a timeout is no reason to try the rows one by one.
            if (reply.noAnswerReason == kNoAnswerTimeout &&
                reply.silentRequests >= kSilentRequestsToGiveUp)
                GiveUpStation(reply.station);
            break;
        }
        default:
            return;
    }
    CheckComplete();
}

}  // namespace zmt
