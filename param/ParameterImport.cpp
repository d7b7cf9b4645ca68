/*
 * Drives the parameter import window. Fill loads the database the file names into a private
 * ProjectDevice and keeps the file's accepted entries in accepted_, keyed by register. It then
 * builds one list row per entry in database order and a group tree that mirrors those rows. Each
 * row carries a label with the value last read from the open device, Compare colours rows whose
 * file value differs, and ApplyFilter hides the matching rows when only differences are wanted.
 * JoinSelection rebuilds the list from the checked tree nodes, and Confirm copies the visible rows
 * into the main window's list between a pause and a resume of the parameter service.
 */
#include "param/ParameterImport.h"

#include <mutex>
#include <optional>

#include "data/CellFormat.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ProjectState.h"
#include "data/Utf8ToAnsi.h"
#include "param/ListOption.h"
#include "param/ParameterFileRules.h"
#include "param/ParameterLayerThread.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/ListUI.h"
#include "ui/PaintManager.h"
#include "ui/TreeViewUI.h"

namespace zmt {

namespace {

// Fixed height of the drive-value label that AddRow appends to each import row.
constexpr int kDriveValueLabelHeight = 24;
// Refused entries named in the message; the rest are counted.
constexpr size_t kRefusalsShown = 20;

// Shows raw value `value` in the value cell of `row`: a drop-down list selects that
// position (when it has one), an edit box gets the formatted value.
void ShowCellValue(ParameterRowBase* row, int child) {
    ValueCell* cell = row->Cell();
    if (!cell) return;
    if (cell->IsDropDown()) {
        auto* combo = dynamic_cast<ui::ComboUI*>(row->GetItemAt(child));
        const int32_t value = row->GetRegister();
        // The register holds the position of the choice, so an out-of-range value leaves the
        // selection alone; for example, value 5 in a list of 5 items selects nothing.
        if (combo && value >= 0 && value < combo->GetCount()) combo->SelectItem(value, false);
        return;
    }
    // An edit box gets the row's value formatted for its cell.
    FormatCellValue(cell, row);
}

}  // namespace

ParameterImportController::ParameterImportController(ui::PaintManager& manager,
                                                     ParameterImportShell& shell, Environment env)
    : manager_(manager), shell_(shell), env_(std::move(env)) {}

ui::ControlUI* ParameterImportController::Find(const char* name) const {
    return manager_.FindControl(name);
}

ui::ListUI* ParameterImportController::List() const {
    return dynamic_cast<ui::ListUI*>(Find("ParameterList"));
}

// Order matters: the list is emptied first so a failed load leaves no stale rows, and accepted_ is
// filled before the rows and the tree are built, because both look values up in it.
bool ParameterImportController::Fill() {
    ui::ListUI* list = List();
    if (list) {
        list->SetDelayedDestroy(false);
        list->RemoveAll();
    }
    // 1. The database the file names, its parameters only.
    temporary_ = std::make_unique<ProjectDevice>();
    std::string error;
    // Any loader result other than 1 counts as failure; the message shows the loader's error text
    // when it gave one, and the path otherwise.
    if (env_.databasePath.empty() || LoadDeviceDatabase(env_.databasePath, temporary_.get(), &error,
                                                        DatabaseTables::ParametersOnly) != 1) {
        // temporary_ is cleared on failure, so BuildTree, JoinSelection and Confirm, which each
        // check it, then do nothing.
        temporary_.reset();
        shell_.ShowMessage(kTextImportDatabaseUnreadable,
                           error.empty() ? env_.databasePath : error);
        return false;
    }
    // 2. What of the file fits the database: a file that names a code twice is refused
    //    whole; entries whose code, register or value do not fit are left out and told.
    accepted_.clear();
    ParameterFilePlan plan;
    // Without a file the plan stays default-constructed.
    if (env_.file) plan = PlanParameterFile(env_.file->imported, *temporary_->database);
    if (plan.FileRefused()) {
        temporary_.reset();
        shell_.ShowMessage(kTextFileNotRead, DescribeFileRefusal(plan, env_.language));
        return false;
    }
    // Keyed by register address, so of two accepted entries for one register the later value is
    // kept.
    for (const AcceptedEntry& entry : plan.accepted)
        accepted_[entry.record->registerAddress] = entry.value;
    // 3. One row per accepted entry, in the database's order.
    if (list) {
        for (const auto& group : temporary_->database->groups) {
            for (ParameterRecord* record : group->parameters) {
                const auto value = accepted_.find(record->registerAddress);
                if (value == accepted_.end()) continue;
                // The record in the private database takes the file's value; BuildTree later
                // stores it as the tree node's tag.
                record->value = value->second;
                AddRow(*record, value->second);
            }
        }
    }
    // 4. The tree.
    BuildTree();
    // The filter starts from the check box as the layout left it, so a window opened with it
    // ticked already hides the matching rows.
    if (auto* only = dynamic_cast<ui::OptionUI*>(Find("ShowDifferencesOnly")))
        differencesOnly_ = only->IsSelected();
    ApplyFilter();
    // Refused entries are reported only after the accepted rows are shown, and Fill still
    // succeeds.
    if (!plan.refused.empty()) {
        shell_.ShowMessage(kTextImportEntriesRefused,
                           DescribeRefusals(plan.refused, env_.language, kRefusalsShown));
    }
    return true;
}

// The data-type code is set before BuildInputRow, and the label is added after it, so the label
// lands at child index kInputRowDriveValue. Compare runs last because it returns early while that
// child is missing.
void ParameterImportController::AddRow(const ParameterRecord& record, int32_t value) {
    ui::ListUI* list = List();
    auto row = std::make_unique<ParameterInputItem>();
    row->SetRegisterAddr(static_cast<unsigned>(record.registerAddress));
    row->SetRegister(value);
    row->SetFixedHeight(kParameterRowHeight);
    auto* added = static_cast<ParameterInputItem*>(list->Add(std::move(row)));
    added->SetDataTypeCode(record.dataTypeCode);
    BuildInputRow(added, *temporary_->database, record);
    added->SetMinimum(record.minimum);
    added->SetMaximum(record.maximum);
    ShowCellValue(added, kInputRowValue);
    // The value the drive gave last, beside the file's.
    auto drive = std::make_unique<ui::LabelUI>();
    drive->SetName("Drive_" + record.code);
    drive->SetFixedHeight(kDriveValueLabelHeight);
    added->Add(std::move(drive));
    Compare(added);
}

// The raw value last read from the open device at `address`, if any.
static std::optional<int32_t> DriveValueOf(ProjectState* project, uint32_t station,
                                           int32_t address) {
    if (!project) return std::nullopt;
    // The lock is held across the walk because the service thread writes record values under the
    // same lock.
    std::lock_guard<std::recursive_mutex> lock(project->DeviceListLock());
    // Only the first device at `station` is asked: a record it lacks, or one never read, ends the
    // search with no value rather than looking further.
    for (const auto& device : project->Devices()) {
        if (!device->database || device->database->stationAddress != station) continue;
        const ParameterRecord* record = device->database->FindParameter(address);
        if (record && record->valueRead) return record->value;
        return std::nullopt;
    }
    return std::nullopt;
}

bool ParameterImportController::RowDiffers(const ParameterRowBase* row) const {
    const ui::ControlUI* label = row->GetItemAt(kInputRowDriveValue);
    // A missing label counts as differing, and so does a drive value never read (tag 0), so
    // unknown values stay visible under the differences filter.
    if (!label) return true;
    // The label's register holds the drive's value; its tag says whether it is known.
    return label->GetTag() == 0 || label->GetRegister() != row->GetRegister();
}

void ParameterImportController::Compare(ParameterRowBase* row) const {
    ui::ControlUI* label = row->GetItemAt(kInputRowDriveValue);
    if (!label) return;
    // Station 0 is used when the main window or its list is absent; otherwise the main list's
    // register address is taken as the station.
    uint32_t station = 0;
    if (env_.main) {
        if (auto* main = dynamic_cast<ui::ListUI*>(env_.main->FindControl("ParameterList")))
            station = main->GetRegisterAddr();
    }
    const std::optional<int32_t> drive =
        DriveValueOf(env_.project, station, static_cast<int32_t>(row->GetRegisterAddr()));
    // Tag 1 marks a known drive value and tag 0 an unknown one; RowDiffers reads both the tag and
    // the register back.
    label->SetTag(drive ? 1 : 0);
    label->SetRegister(drive.value_or(0));
    if (!drive) {
        label->SetText(kNeverRead);
    } else {
        const auto& code = row->GetDataTypeCode();
        // Without a data-type code, or when FormatRawValue gives nothing, the plain decimal number
        // is shown.
        label->SetText(code ? FormatRawValue(*drive, *code, row->Minimum(), row->Maximum())
                                  .value_or(std::to_string(*drive))
                            : std::to_string(*drive));
        // A value that is a choice shows the choice's text.
        if (auto* combo = dynamic_cast<ui::ComboUI*>(row->GetItemAt(kInputRowValue))) {
            // Example: drive value 2 on a row whose drop-down has 4 choices shows the third
            // choice's text; a value of 7 keeps the number.
            if (*drive >= 0 && *drive < combo->GetCount())
                label->SetText(combo->GetItemAt(*drive)->GetText());
        }
    }
    // Rows that match get background 0.
    row->SetBkColor(RowDiffers(row) ? kImportRowDiffers : 0);
}

// Counts every row, hidden or not, so the figure does not change when the filter is toggled.
int ParameterImportController::DifferenceCount() const {
    ui::ListUI* list = List();
    int n = 0;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ParameterRowBase*>(list->GetItemAt(i));
        if (row && RowDiffers(row)) ++n;
    }
    return n;
}

void ParameterImportController::ApplyFilter() {
    ui::ListUI* list = List();
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ParameterRowBase*>(list->GetItemAt(i));
        if (row) row->SetVisible(!differencesOnly_ || RowDiffers(row));
    }
    if (ui::ControlUI* count = Find("DifferenceCount")) {
        // Shows differing rows over all rows; for example, 3 differing out of 12 reads "3 / 12".
        count->SetText(std::to_string(DifferenceCount()) + " / " +
                       std::to_string(list->GetCount()));
    }
}

void ParameterImportController::ShowDifferencesOnly(bool on) {
    differencesOnly_ = on;
    ApplyFilter();
}

// Each group gets a node even when none of its parameters has a row. A child node is made for each
// list row whose register matches a record, so the tree follows the list in database order.
void ParameterImportController::BuildTree() {
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    ui::ListUI* list = List();
    if (!tree || !temporary_) return;
    tree->RemoveAll();
    for (const auto& group : temporary_->database->groups) {
        auto node = std::make_unique<ui::TreeNodeUI>();
        node->SetAttribute("folderattr", kTreeFolderAttr);
        node->SetAttribute("checkboxattr", kTreeCheckBoxAttr);
        node->SetItemText(Utf8ToAnsi(group->code));
        node->SetToolTip(Utf8ToAnsi(group->title));
        node->Expand(false);
        for (const ParameterRecord* record : group->parameters) {
            for (int i = 0; list && i < list->GetCount(); ++i) {
                ui::ControlUI* row = list->GetItemAt(i);
                if (static_cast<int32_t>(row->GetRegisterAddr()) != record->registerAddress)
                    continue;
                auto child = std::make_unique<ui::TreeNodeUI>();
                child->SetAttribute("folderattr", kTreeFolderAttr);
                child->SetAttribute("checkboxattr", kTreeCheckBoxAttr);
                ui::TreeNodeUI* added = node->AddChildNode(std::move(child));
                if (!added) continue;
                added->SetItemText(Utf8ToAnsi(record->code + "  " + record->name));
                // The value the file gives this parameter.
                const auto value = accepted_.find(record->registerAddress);
                // The node's register carries the file value that JoinSelection later passes to
                // AddRow.
                added->SetRegister(value == accepted_.end() ? 0 : value->second);
                added->SetTag(record->value);
                added->SetRegisterAddr(static_cast<unsigned>(record->registerAddress));
            }
        }
        auto* added = static_cast<ui::TreeNodeUI*>(tree->Add(std::move(node)));
        if (!added) continue;
        added->Expand(false);
        if (ui::CheckBoxUI* folder = added->GetFolderButton()) folder->Selected(true, false);
    }
}

void ParameterImportController::Notify(ui::Notification& msg) {
    if (!msg.sender) return;
    const std::string& name = msg.sender->GetName();
    // A failed Fill has already shown its message; the window then closes with kImportClosed.
    if (msg.type == ui::notify::kWindowInit) {
        if (!Fill()) shell_.Close(kImportClosed);
        return;
    }
    // For the two option boxes a click is swallowed, and only the select-change notification acts,
    // reading the box's new state.
    if (msg.type == ui::notify::kSelectChanged || msg.type == ui::notify::kClick) {
        auto* option = dynamic_cast<ui::OptionUI*>(msg.sender);
        if (name == "SelectAll" && option) {
            // The click has toggled the box by the time "selectchanged" arrives.
            if (msg.type == ui::notify::kSelectChanged) SelectAll(option->IsSelected());
            return;
        }
        if (name == "ShowDifferencesOnly" && option) {
            if (msg.type == ui::notify::kSelectChanged) ShowDifferencesOnly(option->IsSelected());
            return;
        }
    }
    if (msg.type != ui::notify::kClick) return;
    // "Cancel" and "MessageBoxOKBtn" both close with kImportOk, and "MessageBoxCancelBtn" closes
    // with kImportCancel.
    if (name == "closebtn")
        shell_.Close(kImportClosed);
    else if (name == "MessageBoxOKBtn" || name == "Cancel")
        shell_.Close(kImportOk);
    else if (name == "MessageBoxCancelBtn")
        shell_.Close(kImportCancel);
    else if (name == "JoinParamSetting")
        JoinSelection();
    else if (name == "CancelParamSetting")
        RemoveSelected();
    else if (name == "Confirm")
        Confirm();
}

void ParameterImportController::SelectAll(bool on) {
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    if (!tree) return;
    // Only the top-level group nodes are set directly.
    for (int i = 0; i < tree->GetCount(); ++i) {
        if (auto* node = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(i)))
            node->SetChecked(on, true);
    }
}

// Rebuilds the list from scratch out of the checked child nodes, using each node's register (the
// file value from BuildTree). Anything typed into the discarded rows is lost.
void ParameterImportController::JoinSelection() {
    ui::ListUI* list = List();
    auto* tree = dynamic_cast<ui::TreeViewUI*>(Find("ParamsettingTree"));
    if (!list || !temporary_) return;
    list->SetDelayedDestroy(false);
    list->RemoveAll();
    // The scroll position is reset because the old one may lie past the end of the new list.
    list->SetScrollPos({0, 0});
    if (tree) {
        for (int g = 0; g < tree->GetCount(); ++g) {
            auto* group = dynamic_cast<ui::TreeNodeUI*>(tree->GetItemAt(g));
            if (!group) continue;
            for (int c = 0; c < group->GetCountChild(); ++c) {
                ui::TreeNodeUI* node = group->GetChildNode(c);
                if (!node || !node->IsChecked()) continue;
                for (const auto& record : temporary_->database->parameters) {
                    if (record->registerAddress != static_cast<int32_t>(node->GetRegisterAddr()))
                        continue;
                    AddRow(*record, node->GetRegister());
                }
            }
        }
    }
    // Refreshes visibility and the difference count for the new rows; the tree is left unchanged.
    ApplyFilter();
}

void ParameterImportController::RemoveSelected() {
    ui::ListUI* list = List();
    // Removes only the current selection; when nothing is selected (GetCurSel below 0) no row is
    // removed, but the count is refreshed either way.
    if (list && list->GetCurSel() >= 0) list->RemoveAt(list->GetCurSel());
    ApplyFilter();
}

void ParameterImportController::Confirm() {
    auto* main =
        env_.main ? dynamic_cast<ui::ListUI*>(env_.main->FindControl("ParameterList")) : nullptr;
    ui::ListUI* list = List();
    if (main && list && temporary_) {
        // The service must not apply a reply to a row while the list changes.
        if (env_.service) env_.service->Pause();
        const RowButtonTexts texts = RowButtonTextsOf(env_.text);
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<ParameterRowBase*>(list->GetItemAt(i));
            // Rows the filter hides are not taken.
            if (!row || !row->IsOwnVisible()) continue;
            // The file's value, or what the user typed over it in this window.
            bool valid = false;
            const int32_t typed = ParseCellValue(row, &valid);
            // Example: a cell the user changed to a parsable 150 sends 150; a cell that does not
            // parse falls back to the row's register, which is the file's value.
            const int32_t value = valid ? typed : row->GetRegister();
            // 1. The page keeps every row; its rows of the parameter take the value.
            bool onPage = false;
            for (int m = 0; m < main->GetCount(); ++m) {
                auto* option = dynamic_cast<ListOption*>(main->GetItemAt(m));
                // Every main row of this register is updated, not only the first.
                if (!option || option->GetRegisterAddr() != row->GetRegisterAddr()) continue;
                option->SetRegister(value);
                option->SetValueOrigin(RowValueOrigin::Imported);
                option->SetBkColor(kRowColorImported);
                ShowCellValue(option, kRowValue);
                onPage = true;
            }
            if (onPage) continue;
            // 2. A parameter the page does not list joins it at the end.
            for (const auto& record : temporary_->database->parameters) {
                if (record->registerAddress != static_cast<int32_t>(row->GetRegisterAddr()))
                    continue;
                auto option = std::make_unique<ListOption>();
                option->SetRegisterAddr(static_cast<unsigned>(record->registerAddress));
                option->SetRegister(value);
                option->SetFixedHeight(kParameterRowHeight);
                auto* added = static_cast<ListOption*>(main->Add(std::move(option)));
                BuildParameterRow(added, *temporary_->database, *record, texts, env_.rowCommand);
                // The data-type code is copied from the import row rather than taken from the
                // record.
                added->SetDataTypeCode(row->GetDataTypeCode());
                added->SetValueOrigin(RowValueOrigin::Imported);
                added->SetBkColor(kRowColorImported);
                ShowCellValue(added, kRowValue);
            }
        }
        if (env_.service) env_.service->Resume();
    }
    // The window closes with kImportOk even when the main list, the import list or the database is
    // missing and nothing was copied.
    shell_.Close(kImportOk);
}

}  // namespace zmt
