/*
 * Runs the parameter copy window. Fill lists the checked parameters of the main list with the
 * values to be written, and the address buttons build the list of target stations. StartCopy then
 * queues a write for every station and parameter pair. Replies come in through ApplyReply; each
 * write a drive confirmed is then read back and compared. Every failure adds a line to
 * "ErrorOutput", and the run closes with the summary. Between calls, the state is phase_, the
 * pending deques writes_, reads_ and confirmed_, and queued_, the number of entries at the front
 * of the current deque that are already on RequestQueue. LinkLost, CancelRun and CloseWindow end a
 * run early.
 */
#include "param/ParamCopy.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/BusContext.h"
#include "core/CommFrame.h"
#include "data/ParameterText.h"
#include "data/ProjectState.h"
#include "data/TextNumbers.h"
#include "param/ParameterFile.h"
#include "ui/Controls.h"
#include "ui/ListUI.h"
#include "ui/PaintManager.h"

namespace zmt {

namespace {

// These buttons are disabled for the whole run, so the station list cannot change and a second run
// cannot start while the copy is under way. "Button_ParamCopyCancel" is not among them, so it
// stays usable to stop the run.
constexpr const char* kRunButtons[] = {"AddressAddButton", "AddressDecButton",
                                       "AddressDeleteButton", "Button_ParamCopy"};

// The decimal value of a text box as the C library reads it (0 without digits).
long long DecimalOf(const ui::ControlUI* edit) {
    // strtoll stops at the first non-digit, so "12x" reads as 12 and "abc" or an empty box reads
    // as 0.
    return edit ? std::strtoll(edit->GetText().c_str(), nullptr, 10) : 0;
}

// Station addresses a range may name.
constexpr long long kFirstStation = 1;
// A range is refused with a message if its start is below 1 or its end is above 247.
constexpr long long kLastStation = 247;
// Width of the value column of "CopyParamDest" and the height of its elements.
constexpr int kCopyValueWidth = 150;
constexpr int kCopyElementHeight = 26;

// "3, 5-9, 12" for ascending addresses.
std::string Ranges(const std::vector<long long>& addresses) {
    // Runs of three or more consecutive addresses collapse to "a-b", and a pair stays as two
    // numbers. {3,5,6,7,8,9,12} gives "3, 5-9, 12"; {5,6} gives "5, 6".
    std::string out;
    for (size_t i = 0; i < addresses.size();) {
        size_t j = i;
        while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(addresses[i]);
        if (j > i) out += (j == i + 1 ? ", " : "-") + std::to_string(addresses[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace

ParamCopyController::ParamCopyController(ui::PaintManager& manager, ParamCopyShell& shell,
                                         Environment env)
    : manager_(manager), shell_(shell), env_(std::move(env)) {}

ui::ControlUI* ParamCopyController::Find(const char* name) const {
    return manager_.FindControl(name);
}

ui::ListUI* ParamCopyController::ListOf(const char* name) const {
    return dynamic_cast<ui::ListUI*>(Find(name));
}

void ParamCopyController::Fill(ui::ListUI* mainList) {
    ui::ListUI* dest = ListOf("CopyParamDest");
    if (!dest || !mainList) return;
    // The open device's database tells how each value reads.
    const ProjectDevice* device = nullptr;
    // The lock owns nothing when no project is open. Once assigned, it is held until Fill returns,
    // so `device` and its database stay valid while the loop formats values.
    std::unique_lock<std::recursive_mutex> lock;
    if (env_.project) {
        lock = std::unique_lock<std::recursive_mutex>(env_.project->DeviceListLock());
        for (const auto& d : env_.project->Devices()) {
            if (d->database && d->database->stationAddress == mainList->GetRegisterAddr()) {
                device = d.get();
                break;
            }
        }
    }
    for (int i = 0; i < mainList->GetCount(); ++i) {
        auto* row = dynamic_cast<ui::ContainerUI*>(mainList->GetItemAt(i));
        // Only ListOption rows are taken. Their child 0 is the check box, child 1 the code and
        // child 2 the name.
        if (!row || row->GetClass() != "ListOptionUI") continue;
        auto* check = dynamic_cast<ui::OptionUI*>(row->GetItemAt(0));
        if (!check || !check->IsSelected()) continue;
        ui::ControlUI* code = row->GetItemAt(1);
        ui::ControlUI* name = row->GetItemAt(2);
        const std::string codeText = code ? code->GetText() : std::string();
        const std::string text = codeText + "  " + (name ? name->GetText() : std::string());
        // The row's register holds the raw value. StartCopy later writes only its low 16 bits.
        const int32_t raw = row->GetRegister();
        std::string value = std::to_string(raw);
        const ParameterRecord* record =
            device ? device->database->FindParameter(static_cast<int32_t>(row->GetRegisterAddr()))
                   : nullptr;
        // When the open device's database knows the parameter, the value is shown as that database
        // formats it; otherwise it is shown as the raw decimal number.
        if (record) value = ParameterValueText(*device->database, *record, raw);
        // The element: the parameter and, at the right, the value that will be written.
        auto element = std::make_unique<ui::ListContainerElementUI>();
        element->SetText(text);
        element->SetToolTip(text + "  = " + value);
        element->SetFixedHeight(kCopyElementHeight);
        // StartCopy reads the address and the value from these fields, not from the labels, so the
        // labels are for display only.
        element->SetRegisterAddr(row->GetRegisterAddr());
        element->SetRegister(raw);
        auto label = std::make_unique<ui::LabelUI>();
        label->SetText(text);
        label->SetAttribute("endellipsis", "true");
        label->SetMouseEnabled(false);
        element->Add(std::move(label));
        auto shown = std::make_unique<ui::LabelUI>();
        // The name built from the parameter code makes each value label findable by code.
        shown->SetName("CopyValue_" + codeText);
        shown->SetText(value);
        shown->SetFixedWidth(kCopyValueWidth);
        shown->SetAttribute("align", "right");
        shown->SetAttribute("textpadding", "0,0,10,0");  // clear of the scroll bar
        shown->SetAttribute("endellipsis", "true");
        shown->SetMouseEnabled(false);
        element->Add(std::move(shown));
        dest->Add(std::move(element));
    }
}

void ParamCopyController::Notify(ui::Notification& msg) {
    if (msg.type != ui::notify::kClick || !msg.sender) return;
    const std::string& name = msg.sender->GetName();
    // "CancelCopy" removes the selected entry of both lists, whereas "Button_ParamCopyCancel"
    // stops a run, or closes the window when no run is going.
    if (name == "close_praph_btn")
        CloseWindow();
    else if (name == "CancelCopy")
        RemoveSelection();
    else if (name == "AddressAddButton")
        AddAddressRange();
    else if (name == "AddressDecButton")
        RemoveSelectedAddress();
    else if (name == "AddressDeleteButton")
        RemoveAllAddresses();
    else if (name == "Button_ParamCopy")
        StartCopy();
    else if (name == "Button_ParamCopyCancel")
        CancelRun();
    else if (name == "SaveCopyReport")
        SaveReport();
}

// --- destinations ---------------------------------------------------------------------------

void ParamCopyController::AddAddressRange() {
    ui::ListUI* addresses = ListOf("CopyParamAddressList");
    // Without an open project there are no devices to match, so nothing is added. An end below the
    // start is ignored without a message.
    if (!addresses || !env_.project) return;
    const long long start = DecimalOf(Find("StartAddressEdit"));
    const long long end = DecimalOf(Find("EndAddressEdit"));
    if (end < start) return;
    if (start < kFirstStation || end > kLastStation) {
        shell_.ShowMessage(kTextAddressOutOfRange);
        return;
    }
    ProjectState& project = *env_.project;
    // Every station of the open device's type is added; the others are listed, by reason.
    std::vector<long long> noDevice;
    std::string otherType;
    for (long long k = start; k <= end; ++k) {
        std::string type;
        bool found = false;
        {
            // The device list lock is held only while one station is looked up. The `continue`
            // inside this block releases it as the scope ends.
            std::lock_guard<std::recursive_mutex> lock(project.DeviceListLock());
            for (const auto& d : project.Devices()) {
                if (d->database && d->database->stationAddress == k) {
                    found = true;
                    type = d->entry.type;
                    break;
                }
            }
            // A station whose device type differs from the parameter area's type is refused and
            // listed with its type, for example "2 (X)".
            if (found && type != project.GetParamAreaDeviceType()) {
                otherType +=
                    (otherType.empty() ? "" : ", ") + std::to_string(k) + " (" + type + ")";
                continue;
            }
        }
        if (!found) {
            noDevice.push_back(k);
            continue;
        }
        bool listed = false;
        // A station already in the list is not added again. An element's register address holds
        // its station number.
        for (int i = 0; i < addresses->GetCount() && !listed; ++i)
            listed = addresses->GetItemAt(i)->GetRegisterAddr() == static_cast<uint32_t>(k);
        if (listed) continue;
        auto element = std::make_unique<ui::ListLabelElementUI>();
        element->SetText(std::to_string(k));
        element->SetRegisterAddr(static_cast<uint32_t>(k));
        addresses->Add(std::move(element));
    }
    // The message appears only when some station was refused. For example, range 1 to 5 with
    // station 2 of another type and stations 4 and 5 missing gives two lines: the other type list
    // "2 (X)" and the missing list "4, 5".
    if (otherType.empty() && noDevice.empty()) return;
    std::string detail;
    if (!otherType.empty())
        detail += Text(kTextCopyOtherType, "Another device type:") + " " + otherType;
    if (!noDevice.empty()) {
        if (!detail.empty()) detail += "\n";
        detail += Text(kTextCopyNoDevice, "No device of the project:") + " " + Ranges(noDevice);
    }
    shell_.ShowMessage(kTextCopyStationsRefused, detail);
}

void ParamCopyController::RemoveSelectedAddress() {
    ui::ListUI* addresses = ListOf("CopyParamAddressList");
    // When no entry is selected, GetCurSel is below 0 and nothing is removed.
    if (addresses && addresses->GetCurSel() >= 0) addresses->RemoveAt(addresses->GetCurSel());
}

void ParamCopyController::RemoveAllAddresses() {
    if (ui::ListUI* addresses = ListOf("CopyParamAddressList")) addresses->RemoveAll();
}

void ParamCopyController::RemoveSelection() {
    for (const char* name : {"CopyParamDest", "CopyParamAddressList"}) {
        ui::ListUI* list = ListOf(name);
        if (list && list->GetCurSel() >= 0) list->RemoveAt(list->GetCurSel());
    }
}

// --- the run ----------------------------------------------------------------------------------

void ParamCopyController::SetRunButtons(bool enabled) {
    for (const char* name : kRunButtons) {
        if (ui::ControlUI* c = Find(name)) c->SetEnabled(enabled);
    }
}

void ParamCopyController::Append(const std::string& line) {
    ui::ControlUI* output = Find("ErrorOutput");
    if (!output) return;
    // A rich edit appends in place. Any other control is rewritten with its whole text plus the
    // line.
    if (auto* rich = dynamic_cast<ui::RichEditUI*>(output))
        rich->AppendText(line);
    else
        output->SetText(output->GetText() + line);
}

std::string ParamCopyController::Report() const {
    ui::ControlUI* output = Find("ErrorOutput");
    return output ? output->GetText() : std::string();
}

void ParamCopyController::StartCopy() {
    if (env_.linkClosedText) {
        // The hook answers a message number when the link cannot be used, and 0 to let the copy
        // start.
        if (const int text = env_.linkClosedText(); text != 0) {
            shell_.ShowMessage(text);
            return;
        }
    }
    FrameQueue* requests = env_.bus ? env_.bus->RequestQueue() : nullptr;
    // Whatever was still waiting on RequestQueue is dropped, so the copy's requests are the only
    // ones queued.
    if (requests) requests->Clear();
    ui::ListUI* addresses = ListOf("CopyParamAddressList");
    ui::ListUI* params = ListOf("CopyParamDest");
    writes_.clear();
    reads_.clear();
    confirmed_.clear();
    summary_ = {};
    // A missing list counts as empty, so the loops below never touch a null list.
    summary_.stations = addresses ? addresses->GetCount() : 0;
    summary_.parameters = params ? params->GetCount() : 0;
    // Destinations one after another, each receiving every parameter in list order.
    for (int d = 0; d < summary_.stations; ++d) {
        const uint32_t station = addresses->GetItemAt(d)->GetRegisterAddr();
        for (int p = 0; p < summary_.parameters; ++p) {
            ui::ControlUI* element = params->GetItemAt(p);
            // Only the low 16 bits are written: a raw value of -1 goes out as 65535.
            writes_.push_back({station, static_cast<uint16_t>(element->GetRegisterAddr()),
                               static_cast<uint16_t>(element->GetRegister() & 0xFFFF)});
        }
    }
    // The progress maximum starts at the write count; for example, 3 stations times 4 parameters
    // gives 12. StartReadBack raises it by the number of confirmed writes.
    maximum_ = static_cast<int>(writes_.size());
    copyDoneCount_ = 0;
    if (auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamCopyProgress"))) {
        progress->SetMinValue(0);
        progress->SetMaxValue(maximum_);
        progress->SetValue(0);
    }
    SetRunButtons(false);
    phase_ = Phase::Writing;
    queued_ = 0;
    TopUp();
    // With no stations or no parameters nothing is queued and no reply will come, so the summary
    // is reported at once.
    if (writes_.empty()) Finish();
}

void ParamCopyController::TopUp() {
    // The requests go onto RequestQueue in order, as many as it takes; the rest follow as
    // replies free room, so a copy larger than the queue goes out whole.
    FrameQueue* requests = env_.bus ? env_.bus->RequestQueue() : nullptr;
    if (!requests) return;
    // Entries [0, queued_) of the current deque are on the queue. A failed Push means the queue is
    // full, and the next reply calls TopUp again.
    const std::deque<Pending>& pending = phase_ == Phase::ReadingBack ? reads_ : writes_;
    while (queued_ < pending.size()) {
        const Pending& p = pending[queued_];
        CommFrame frame = phase_ == Phase::ReadingBack
                              ? MakeReadRequest(p.station, p.address, 1)
                              : MakeWriteRequest(p.station, p.address, p.value);
        frame.origin = kOriginParamCopy;
        if (!requests->Push(frame)) break;
        ++queued_;
    }
}

bool ParamCopyController::TakePending(std::deque<Pending>& from, const CopyReplyNotice& reply,
                                      Pending& out) {
    // Only requests already on the bus can be answered.
    for (size_t i = 0; i < queued_ && i < from.size(); ++i) {
        if (from[i].station != reply.station || from[i].address != reply.registerAddress) continue;
        out = from[i];
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
        --queued_;
        return true;
    }
    return false;
}

void ParamCopyController::Advance() {
    ++copyDoneCount_;
    if (auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamCopyProgress")))
        progress->SetValue(copyDoneCount_);
}

void ParamCopyController::ApplyReply(const CopyReplyNotice& reply) {
    // Only answers to the copy's own requests count: a scan probe or another read of the
    // same station and register is not a read-back.
    if (reply.origin != kOriginParamCopy) return;
    Pending p{};
    if (phase_ == Phase::Writing) {
        // In the writing phase only these four function codes are taken; any other reply, or one
        // that matches no queued write, is ignored.
        const bool fits =
            reply.functionCode == kFuncWrite || reply.functionCode == kFuncWriteException ||
            reply.functionCode == kFuncReadException || reply.functionCode == kFuncNoAnswer;
        if (!fits || !TakePending(writes_, reply, p)) return;
        if (reply.functionCode == kFuncWrite) {
            ++summary_.written;
            confirmed_.push_back(p);
        } else if (reply.functionCode == kFuncNoAnswer && !SentAtAll(reply)) {
            CountUnsent(reply, p, false);
        } else if (reply.functionCode == kFuncNoAnswer) {
            ++summary_.errors;
            Append(CopyNoAnswerLine(p.station, p.address));
        } else {
            ++summary_.errors;
            Append(CopyExceptionLine(p.station, p.address, reply.exceptionCode));
        }
        // Every taken reply moves the progress on and frees room for the next request. The last
        // write starts the read-back.
        Advance();
        TopUp();
        if (writes_.empty()) StartReadBack();
        return;
    }
    if (phase_ == Phase::ReadingBack) {
        const bool fits = reply.functionCode == kFuncRead ||
                          reply.functionCode == kFuncReadException ||
                          reply.functionCode == kFuncNoAnswer;
        if (!fits || !TakePending(reads_, reply, p)) return;
        if (reply.functionCode == kFuncRead) {
            // The read-back value is compared with the 16-bit value written; equal values add
            // nothing to the report.
            if (reply.value != p.value) {
                ++summary_.differ;
                Append(CopyDifferLine(p.station, p.address, p.value, reply.value));
            }
        } else if (reply.functionCode == kFuncNoAnswer && !SentAtAll(reply)) {
            CountUnsent(reply, p, true);
        } else if (reply.functionCode == kFuncNoAnswer) {
            ++summary_.errors;
            Append(CopyReadBackNoAnswerLine(p.station, p.address));
        } else {
            ++summary_.errors;
            Append(CopyReadBackExceptionLine(p.station, p.address, reply.exceptionCode));
        }
        Advance();
        TopUp();
        // The last read-back ends the run.
        if (reads_.empty()) Finish();
    }
}

bool ParamCopyController::SentAtAll(const CopyReplyNotice& reply) {
    // Cancelled and link-lost requests never reached a drive; any other no-answer reason counts as
    // sent.
    return reply.noAnswerReason != kNoAnswerCancelled && reply.noAnswerReason != kNoAnswerLinkLost;
}

void ParamCopyController::CountUnsent(const CopyReplyNotice& reply, const Pending& p,
                                      bool readBack) {
    // A cancelled request gets a report line, while one lost with the link is only counted.
    if (reply.noAnswerReason == kNoAnswerCancelled) {
        ++summary_.cancelled;
        Append(CopyCancelledLine(p.station, p.address, readBack));
    } else {
        ++summary_.notSent;
    }
}

void ParamCopyController::LinkLost() {
    // Outside a run there is nothing to take back.
    if (phase_ != Phase::Writing && phase_ != Phase::ReadingBack) return;
    // The copy's requests that never reached the link are taken back; every write and
    // read-back without an answer is not sent, and the run ends.
    if (FrameQueue* requests = env_.bus ? env_.bus->RequestQueue() : nullptr)
        requests->TakeOut([](const CommFrame& f) { return f.origin == kOriginParamCopy; });
    // What the current phase still waited for is counted as not sent. In the writing phase,
    // confirmed writes whose read-back was never queued are dropped without a count.
    const size_t open = phase_ == Phase::Writing ? writes_.size() : reads_.size();
    summary_.notSent += static_cast<int>(open);
    // One step per open request brings the bar to its maximum, which covers the writes and any
    // read-backs already added.
    for (size_t i = 0; i < open; ++i) Advance();
    writes_.clear();
    reads_.clear();
    confirmed_.clear();
    Finish();
}

void ParamCopyController::StartReadBack() {
    // Every write a drive confirmed is read back from it.
    phase_ = Phase::ReadingBack;
    // The read-back queue takes over the confirmed writes. With 12 writes and 10 confirmed, the
    // maximum becomes 22.
    reads_.assign(confirmed_.begin(), confirmed_.end());
    confirmed_.clear();
    queued_ = 0;
    // With no confirmed write there is nothing to read back, so the run ends here.
    if (reads_.empty()) {
        Finish();
        return;
    }
    maximum_ += static_cast<int>(reads_.size());
    if (auto* progress = dynamic_cast<ui::ProgressUI*>(Find("ParamCopyProgress")))
        progress->SetMaxValue(maximum_);
    TopUp();
}

void ParamCopyController::Finish() {
    // queued_ is reset so a later run starts counting from an empty queue.
    phase_ = Phase::Done;
    queued_ = 0;
    Append(FormatCopySummary(summary_) + "\n");
    SetRunButtons(true);
}

void ParamCopyController::ClearBus() {
    if (env_.bus) {
        if (FrameQueue* requests = env_.bus->RequestQueue()) requests->Clear();
        // The request queue, the exchange's queues and whatever the clearServiceAndLink hook
        // clears are all emptied, so nothing of the run goes out after it.
        if (env_.bus->Exchange()) env_.bus->Exchange()->ClearQueues();
    }
    if (env_.clearServiceAndLink) env_.clearServiceAndLink();
}

void ParamCopyController::CancelRun() {
    // Outside a run the stop button closes the window.
    if (phase_ != Phase::Writing && phase_ != Phase::ReadingBack) {
        CloseWindow();
        return;
    }
    // The run stops: nothing more goes out, and what it still waited for is counted as
    // cancelled; the report keeps every line and closes with the stop and the summary.
    ClearBus();
    const size_t open = phase_ == Phase::Writing ? writes_.size() : reads_.size();
    // Here the open requests count as cancelled, not as not sent, because the user stopped them.
    summary_.cancelled += static_cast<int>(open);
    for (size_t i = 0; i < open; ++i) Advance();
    writes_.clear();
    reads_.clear();
    confirmed_.clear();
    Append(Text(kTextCopyStopped,
                "The copy was stopped by the user; the requests not yet sent "
                "were not sent.") +
           "\n");
    Finish();
}

std::string ParamCopyController::Text(int number, const char* english) const {
    // The numbered text is used when the hook gives a non-empty one; otherwise the English text is
    // used.
    if (env_.text) {
        std::string text = env_.text(number);
        if (!text.empty()) return text;
    }
    return english;
}

void ParamCopyController::CloseWindow() {
    // What is still queued of a run is not sent once the window is gone.
    if (phase_ == Phase::Writing || phase_ == Phase::ReadingBack) ClearBus();
    phase_ = Phase::Idle;
    // The work mode returns to ModeNormal on every close, whether or not a run was going.
    if (env_.bus) env_.bus->WorkMode().Set(ModeNormal);
    shell_.Close();
}

bool ParamCopyController::WriteReport(const std::string& path, std::string* error) const {
    // The text of "ErrorOutput" is written to the path as WithExtension makes it with ".txt"; on
    // failure, `error` receives the reason.
    return WriteFileAtomically(WithExtension(path, ".txt"), Report(), error);
}

void ParamCopyController::SaveReport() {
    const std::optional<std::string> path = shell_.ChooseReportFile();
    // No path means the user chose none, and nothing is saved.
    if (!path) return;
    std::string error;
    if (!WriteReport(*path, &error)) shell_.ShowMessage(kTextFileNotWritten, error);
}

}  // namespace zmt
