#include "param/ParameterSets.h"

#include <mutex>

#include "comm/LinkContext.h"
#include "core/BusContext.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ProjectState.h"
#include "data/TextNumbers.h"
#include "param/ListOption.h"
#include "param/ParameterFileRules.h"
#include "param/ParameterLayerThread.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/TreeViewUI.h"

namespace zmt {

namespace {

// Codes a status line or message names before it counts the rest.
constexpr size_t kCodesNamedInStatus = 8;

}  // namespace

ParameterSets::ParameterSets(ParameterPage& page, const ParameterPageEnvironment& env,
                             ParameterLayerThread* service)
    : page_(page), env_(env), service_(service) {}

ui::ListUI* ParameterSets::List() const {
    return dynamic_cast<ui::ListUI*>(page_.Controls().FindControl("ParameterList"));
}

ui::ControlUI* ParameterSets::Find(std::string_view name) const {
    return page_.Controls().FindControl(name);
}

void ParameterSets::CopyLinkLost() {
    if (copyTarget_) copyTarget_->LinkLost();
}

// --- copy ---------------------------------------------------------------------------------

void ParameterSets::OpenCopy() {
    // 1. Every tree node of a listed parameter learns the value its row holds.
    ui::ListUI* list = List();
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    if (list && tree) {
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i));
            ui::ControlUI* label = row ? row->GetItemAt(kRowCode) : nullptr;
            if (!label) continue;
            const std::string& code = label->GetText();
            int32_t value = row->GetRegister();
            if (auto* combo = dynamic_cast<ui::ComboUI*>(row->GetItemAt(kRowValue)))
                value = combo->GetCurSel();
            for (int g = 0; g < tree->GetCount(); ++g) {
                auto* group = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(g));
                if (!group || group->GetCountChild() == 0) continue;
                if (code.compare(0, group->GetItemText().size(), group->GetItemText()) != 0)
                    continue;
                for (int c = 0; c < group->GetCountChild(); ++c) {
                    ui::TreeNodeUI* node = group->GetChildNode(c);
                    if (!node || node->GetItemText().compare(0, code.size(), code) != 0) continue;
                    node->SetRegisterAddr(row->GetRegisterAddr());
                    node->SetRegister(value);
                }
            }
        }
    }
    // 2.-3. The copy mode while the window is open.
    if (env_.bus) env_.bus->WorkMode().Set(ModeParamCopy);
    if (env_.openCopyWindow) env_.openCopyWindow();
    copyTarget_ = nullptr;
    if (env_.bus) env_.bus->WorkMode().Set(ModeNormal);
}

ParamCopyController::Environment ParameterSets::CopyEnvironment() {
    ParamCopyController::Environment env;
    env.bus = env_.bus;
    env.project = env_.project;
    env.text = env_.text;
    env.linkClosedText = [this]() -> int {
        return page_.LinkOpen() ? 0 : page_.Medium().copyNotOpenText;
    };
    env.clearServiceAndLink = [this] {
        if (!service_) return;
        service_->ClearReceiveQueue();
        // The copy's own requests go without an answer (a run started next would take a
        // cancellation of this one for its own); others' learn they were cancelled.
        if (env_.links)
            if (LinkThread* link = env_.links->ActiveLinkThread())
                link->TransmitQueue().TakeOut(
                    [](const CommFrame& f) { return f.origin == kOriginParamCopy; });
        service_->ClearLinkQueue();
    };
    return env;
}

void ParameterSets::ApplyCopyReply(const CopyReplyNotice& reply) {
    if (copyTarget_) copyTarget_->ApplyReply(reply);
}

// --- files ----------------------------------------------------------------------------------

bool ParameterSets::WriteParameterFile(const std::string& path, std::string* error,
                                       ParameterFileSummary* summary) {
    fileState_.filePath = WithParameterExtension(path);
    ui::ControlUI* tab = Find("paramterArea");
    ParameterFileHeader header;
    header.macAddress = tab ? tab->GetRegisterAddr() : 0;
    // The rows the list shows, by their code labels.
    std::vector<std::string> rowCodes;
    if (ui::ListUI* list = List()) {
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i));
            if (ui::ControlUI* code = row ? row->GetItemAt(kRowCode) : nullptr)
                rowCodes.push_back(code->GetText());
        }
    }
    std::string text;
    ParameterFileSummary own;
    ParameterFileSummary& held = summary ? *summary : own;
    {
        // The device of the parameter tab; its values are written by the service thread.
        std::lock_guard<std::recursive_mutex> lock(env_.project->DeviceListLock());
        const ProjectDevice* device = nullptr;
        for (const auto& d : env_.project->Devices()) {
            if (d->database && d->database->stationAddress == header.macAddress) {
                device = d.get();
                break;
            }
        }
        if (!device) {
            if (error) *error = "no device at station " + std::to_string(header.macAddress);
            return false;
        }
        header.deviceType = device->entry.type;
        header.database = device->entry.Database;
        text = ComposeParameterFile(header, *device->database, rowCodes, &held);
    }
    // A file holds what the drive holds: a parameter never read would be missing from it
    // (or, as before, saved as a value the drive never gave), so the export stops and says
    // how many are unread.
    if (!held.unread.empty()) {
        if (error) *error = DescribeUnread(held, page_.Language(), kCodesNamedInStatus);
        return false;
    }
    return WriteFileAtomically(fileState_.filePath, text, error);
}

void ParameterSets::SaveParameters() {
    ui::ControlUI* tab = Find("paramterArea");
    if (!tab || !env_.project) return;
    bool found = false;
    {
        std::lock_guard<std::recursive_mutex> lock(env_.project->DeviceListLock());
        for (const auto& d : env_.project->Devices())
            found = found || (d->database && d->database->stationAddress == tab->GetRegisterAddr());
    }
    if (!found) {
        page_.ShowMessage(kTextNoDeviceAtAddress);
        return;
    }
    if (page_.TransferRunning()) {
        page_.ShowMessage(kTextTransferRunning);
        return;
    }
    const std::optional<std::string> path =
        env_.chooseFile ? env_.chooseFile(FileChoice::SaveParameters) : std::nullopt;
    if (!path) return;
    std::string error;
    ParameterFileSummary summary;
    if (!WriteParameterFile(*path, &error, &summary)) {
        // A failed save is told; the previous file is untouched.
        page_.ShowMessageDetail(kTextFileNotWritten, error);
        return;
    }
    // How many parameters the file holds, and which values lie outside the database limits.
    page_.SetStatus(
        DescribeSave(summary, fileState_.filePath, page_.Language(), kCodesNamedInStatus));
}

void ParameterSets::OpenParameterFile() {
    if (page_.TransferRunning()) {
        page_.ShowMessage(kTextTransferRunning);
        return;
    }
    if (!env_.project) return;
    {
        std::lock_guard<std::recursive_mutex> lock(env_.project->DeviceListLock());
        if (env_.project->Devices().empty()) {
            page_.ShowMessage(kTextProjectHasNoDevice);
            return;
        }
    }
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    if (!tree || tree->GetCount() == 0) {
        page_.ShowMessage(kTextNoParameterArea);
        return;
    }
    const std::optional<std::string> path =
        env_.chooseFile ? env_.chooseFile(FileChoice::OpenParameters) : std::nullopt;
    if (!path) {
        fileState_.filePath.clear();
        return;
    }
    std::string error;
    // Read afresh: what this file names is judged, never a type or database left over from
    // a file read before (a file without an Infor element names none).
    ParameterFileState read;
    if (ReadParameterFile(*path, read, &error) != ParameterFileRead::Loaded) {
        // Nothing changed; the user learns why.
        page_.ShowMessageDetail(kTextFileNotRead, error);
        return;
    }
    read.filePath = fileState_.filePath;
    fileState_ = std::move(read);
    // The file must be of the type and database of the device whose parameters are open:
    // its rows are written to that device.
    std::string mismatch;
    bool typeDiffers = false;
    {
        const uint32_t station = List() ? List()->GetRegisterAddr() : 0;
        std::lock_guard<std::recursive_mutex> lock(env_.project->DeviceListLock());
        const ProjectDevice* device = nullptr;
        for (const auto& d : env_.project->Devices()) {
            if (d->database && d->database->stationAddress == station) {
                device = d.get();
                break;
            }
        }
        const std::string type = device ? device->entry.type : std::string();
        const std::string database = device ? device->entry.Database : std::string();
        mismatch = DeviceTypeMismatch(fileState_, type, database, station, page_.Language());
        typeDiffers = !device || fileState_.deviceType != type;
    }
    if (!mismatch.empty()) {
        const int text = typeDiffers ? kTextFileTypeNoMatch : kTextFileNoMatch;
        page_.ShowMessageDetail(text, mismatch);
        return;
    }
    if (env_.openImportWindow) env_.openImportWindow();
    // "Confirm" rebuilt the list (not the tree): the search and "Changed only" hold for the
    // new rows too.
    page_.RowsReplaced();
}

ParameterImportController::Environment ParameterSets::ImportEnvironment() {
    ParameterImportController::Environment env;
    env.project = env_.project;
    env.file = &fileState_;
    // The database of the device whose parameters are open (the file was checked to name
    // it): the file is applied only through that.
    std::string database = fileState_.databaseName;
    if (ui::ListUI* list = List(); list && env_.project) {
        std::lock_guard<std::recursive_mutex> lock(env_.project->DeviceListLock());
        for (const auto& d : env_.project->Devices()) {
            if (d->database && d->database->stationAddress == list->GetRegisterAddr()) {
                database = d->entry.Database;
                break;
            }
        }
    }
    const std::string& folder = ui::PaintManager::GetInstancePath();
    env.databasePath = folder.empty() ? DatabasePath(database) : DatabasePath(folder, database);
    env.language = page_.Language();
    env.main = &page_.Controls();
    env.service = service_;
    env.text = env_.text;
    env.rowCommand = page_.RowCommands();
    return env;
}

}  // namespace zmt
