/*
 * Builds the parameter tab's controls from a device database: each parameter gets a list row and a
 * tree node under its group's node. The order of `Add` calls in `BuildParameterRow` sets the child
 * positions that `kRowCode`, `kRowName` and `kRowValue` index, and other code reads children by
 * those constants. `OpenParameterArea` binds the list and tab to the device's station and records
 * the device in `ProjectState`, then builds the rows and the tree in the database's group order.
 * `CloseParameterArea` undoes all of that. `MoveParameterArea` only rebinds the station and leaves
 * the rows and tree alone.
 */
#include "param/ParameterRows.h"

#include <memory>

#include "data/ParameterText.h"
#include "data/ProjectState.h"
#include "data/Utf8ToAnsi.h"
#include "param/UnitEditUI.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/TreeViewUI.h"

namespace zmt {

namespace {

constexpr int kCheckBoxSize = 16;
constexpr int kCodeLabelHeight = 30;
constexpr int kNameLabelHeight = 24;
constexpr int kValueCellWidth = 180;
constexpr int kValueCellHeight = 24;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;
constexpr int kTextLabelHeight = 30;
constexpr ui::Color kValueCellBorderColor = 255;  // the border colour value of the cell
// The longest text of the tab button.
constexpr size_t kTabTextMaxChars = 259;

constexpr const char* kRowCheckSelectedImage = "file='checked.png' dest='0,2,16,18'";
constexpr const char* kRowCheckNormalImage = "file='unchecked.png' dest='0,2,16,18'";
constexpr const char* kButtonNormalImage = "file='button_nor.bmp' fade='200'";
constexpr const char* kButtonHotImage = "file='button_over.bmp' fade='200'";
constexpr const char* kButtonPushedImage = "file='button_down.bmp' fade='200'";

// The text is converted from UTF-8 before it is shown, and the tooltip repeats the converted text
// so a label too narrow for it can still be read in full.
std::unique_ptr<ui::LabelUI> MakeLabel(const std::string& text, int height) {
    auto label = std::make_unique<ui::LabelUI>();
    label->SetFixedHeight(height);
    label->SetText(Utf8ToAnsi(text));
    label->SetToolTip(label->GetText());
    return label;
}

// Unlike the labels, the caption is set as given, with no UTF-8 conversion.
std::unique_ptr<ui::ButtonUI> MakeButton(const std::string& text, const std::string& name) {
    auto button = std::make_unique<ui::ButtonUI>();
    button->SetName(name);
    button->SetFixedWidth(kButtonWidth);
    button->SetFixedHeight(kButtonHeight);
    button->SetText(text);
    button->SetTextStyle(ui::kTextCenter | ui::kTextVCenter | ui::kTextSingleLine);
    button->SetNormalImage(kButtonNormalImage);
    button->SetHotImage(kButtonHotImage);
    button->SetPushedImage(kButtonPushedImage);
    return button;
}

// The value cell: a drop-down list of the register's choices, or an edit box.
std::unique_ptr<ui::ControlUI> MakeValueCell(const DeviceDatabase& database, int32_t address,
                                             const std::string& name) {
    // Choosing the cell: any choices listed for the register make a drop-down with one item per
    // choice, in the database's order; otherwise the cell is a `UnitEditUI` edit box.
    std::unique_ptr<ui::ControlUI> cell;
    const auto choices = database.ChoicesFor(address);
    if (!choices.empty()) {
        auto combo = std::make_unique<ui::ComboUI>();
        for (const SelectListRecord* choice : choices) {
            auto item = std::make_unique<ui::ListLabelElementUI>();
            item->SetText(Utf8ToAnsi(choice->text));
            item->SetToolTip(item->GetText());
            // Items and cell start at the same fixed width, which `ParameterRowView::FitColumns`
            // later widens together for long choices.
            item->SetFixedWidth(kValueCellWidth);
            item->SetFixedHeight(kValueCellHeight);
            combo->Add(std::move(item));
        }
        cell = std::move(combo);
    } else {
        cell = std::make_unique<UnitEditUI>();
    }
    cell->SetName(name);
    cell->SetFixedWidth(kValueCellWidth);
    cell->SetFixedHeight(kValueCellHeight);
    cell->SetBorderSize(1);
    cell->SetBorderColor(kValueCellBorderColor);
    return cell;
}

// The node is added before its text is set, so the text goes on the node the group returns; when
// `AddChildNode` yields null, nothing more is done.
void BuildParameterNode(ui::TreeNodeUI* groupNode, const ParameterRecord& record) {
    auto node = std::make_unique<ui::TreeNodeUI>();
    node->SetAttribute("folderattr", kTreeFolderAttr);
    node->SetAttribute("checkboxattr", kTreeCheckBoxAttr);
    ui::TreeNodeUI* added = groupNode->AddChildNode(std::move(node));
    if (!added) return;
    added->SetItemText(Utf8ToAnsi(record.code + " " + record.name));
    added->SetTag(record.value);
    // The node keeps the register address so a tree node can be matched to its list row.
    added->SetRegisterAddr(static_cast<unsigned>(record.registerAddress));
}

}  // namespace

// An unset text source gives three empty captions rather than calling an empty function.
RowButtonTexts RowButtonTextsOf(const TextSource& text) {
    if (!text) return {};
    return {text(kTextReadButton), text(kTextWriteButton), text(kTextDetailButton)};
}

void BuildParameterRow(ListOption* row, const DeviceDatabase& database,
                       const ParameterRecord& record, const RowButtonTexts& texts,
                       const RowCommandHandler& command) {
    if (!row) return;
    // The caller must set the row's RegisterAddr first: this address, not
    // `record.registerAddress`, picks the drop-down choices.
    const int32_t address = static_cast<int32_t>(row->GetRegisterAddr());
    // Names of the row's controls carry the parameter code, so that scripts and the
    // automation interface can reach them.
    const std::string& code = record.code;
    // 1. Check box, code and name.
    auto check = std::make_unique<ui::CheckBoxUI>();
    check->SetName("Tick_" + code);
    check->SetFixedWidth(kCheckBoxSize);
    check->SetFixedHeight(kCheckBoxSize);
    check->SetTag(1);
    check->SetSelectedImage(kRowCheckSelectedImage);
    check->SetNormalImage(kRowCheckNormalImage);
    row->Add(std::move(check));
    row->Add(MakeLabel(record.code, kCodeLabelHeight));
    row->Add(MakeLabel(record.name, kNameLabelHeight));
    // 2. The value cell.
    row->Add(MakeValueCell(database, address, "Value_" + code));
    // The cast succeeds only for an edit box, so drop-down cells get no unit.
    if (auto* edit = dynamic_cast<UnitEditUI*>(row->GetItemAt(kRowValue)))
        edit->SetUnit(Utf8ToAnsi(ParameterUnit(record)));
    // 3. The three buttons, then the four texts of the record.
    auto bound = [&](const std::string& caption, const std::string& name, RowCommand kind) {
        auto button = MakeButton(caption, name);
        // With no handler, the button gets no click handler and does nothing.
        if (command)
            button->SetClickHandler([command, row, kind](ui::ControlUI&) { command(*row, kind); });
        return button;
    };
    row->Add(bound(texts.read, "Read_" + code, RowCommand::Read));
    row->Add(bound(texts.write, "Write_" + code, RowCommand::Write));
    row->Add(bound(texts.detail, "Detail_" + code, RowCommand::Detail));
    row->Add(MakeLabel(record.minimumText, kTextLabelHeight));
    row->Add(MakeLabel(record.maximumText, kTextLabelHeight));
    row->Add(MakeLabel(record.defaultText, kTextLabelHeight));
    row->Add(MakeLabel(record.noteText, kTextLabelHeight));
    // 4. Code and limits.
    row->SetDataTypeCode(record.dataTypeCode);
    row->SetMinimum(record.minimum);
    row->SetMaximum(record.maximum);
}

// Builds only children 0 to 2, so any code that reaches past the value cell works on parameter
// rows only.
void BuildInputRow(ParameterInputItem* row, const DeviceDatabase& database,
                   const ParameterRecord& record) {
    if (!row) return;
    const int32_t address = static_cast<int32_t>(row->GetRegisterAddr());
    row->Add(MakeLabel(record.code, kCodeLabelHeight));
    row->Add(MakeLabel(record.name, kNameLabelHeight));
    row->Add(MakeValueCell(database, address, "Input_" + record.code));
}

namespace {
// The parameter tab button names the station of the page's device.
void ShowStationOnTab(ui::PaintManager& manager, const TextSource& text, uint32_t station) {
    ui::ControlUI* tab = manager.FindControl("paramterArea");
    if (!tab) return;
    // With no text source the caption is just the number, e.g. station 5 gives "5".
    std::string caption =
        (text ? text(kTextStationCaption) : std::string()) + std::to_string(station);
    // The limit counts bytes of the std::string, not characters.
    if (caption.size() > kTabTextMaxChars) caption.resize(kTabTextMaxChars);
    tab->SetText(caption);
    // The tab carries the station as its RegisterAddr, as the list does.
    tab->SetRegisterAddr(station);
}
}  // namespace

void OpenParameterArea(ui::PaintManager& manager, ProjectState& project, const TextSource& text,
                       ProjectDevice* device, const RowCommandHandler& command) {
    if (!device || !device->database) return;
    auto* list = dynamic_cast<ui::ListUI*>(manager.FindControl("ParameterList"));
    if (!list) return;
    const uint32_t station = device->database->stationAddress;
    // 1. The tab button names the device.
    ShowStationOnTab(manager, text, station);
    // 2. The device type the copy and file commands compare against.
    project.SetParamAreaDevice(static_cast<int>(station), device->entry.type,
                               device->entry.Database);
    // 3. The list belongs to the device now.
    list->SetDelayedDestroy(false);
    list->RemoveAll();
    // `RecordOf` matches this address against `stationAddress` to find the database behind a row.
    list->SetRegisterAddr(station);
    list->SetScrollPos({0, 0});
    // 4. One row per parameter of each group, in order.
    const RowButtonTexts texts = RowButtonTextsOf(text);
    const DeviceDatabase& database = *device->database;
    for (const auto& group : database.groups) {
        for (const ParameterRecord* record : group->parameters) {
            auto row = std::make_unique<ListOption>();
            row->SetRegisterAddr(static_cast<unsigned>(record->registerAddress));
            // Every row starts at the record's default value, so `IsChanged` is false for each row
            // until a read stores another value, e.g. a read of 7 where the default is 0 colours
            // that row.
            row->SetRegister(record->defaultValue);
            row->SetFixedHeight(kParameterRowHeight);
            // The `static_cast` trusts that `Add` returns the row just added; a null return makes
            // `BuildParameterRow` return at once.
            auto* added = static_cast<ListOption*>(list->Add(std::move(row)));
            BuildParameterRow(added, database, *record, texts, command);
        }
    }
    // 5. The tree of groups and parameters, collapsed.
    auto* tree = dynamic_cast<ui::TreeViewUI*>(manager.FindControl("ParamsettingTree"));
    // Without the tree control the rows are still built, and the function returns before the tree
    // steps.
    if (!tree) return;
    tree->RemoveAll();
    for (const auto& group : database.groups) {
        auto node = std::make_unique<ui::TreeNodeUI>();
        node->SetAttribute("folderattr", kTreeFolderAttr);
        node->SetAttribute("checkboxattr", kTreeCheckBoxAttr);
        node->SetItemText(Utf8ToAnsi(group->code));
        node->SetToolTip(Utf8ToAnsi(group->title));
        // Groups are collapsed both before and after being added; their folder buttons are then
        // selected.
        node->Expand(false);
        for (const ParameterRecord* record : group->parameters)
            BuildParameterNode(node.get(), *record);
        auto* added = static_cast<ui::TreeNodeUI*>(tree->Add(std::move(node)));
        if (!added) continue;
        added->Expand(false);
        if (ui::CheckBoxUI* folder = added->GetFolderButton()) folder->Selected(true, false);
    }
}

void CloseParameterArea(ui::PaintManager& manager, ProjectState& project, const TextSource& text) {
    // 1. The tab button names no device.
    if (ui::ControlUI* tab = manager.FindControl("paramterArea")) {
        // Without a text source the caption stays as it was, but the station is still cleared to
        // 0.
        if (text) tab->SetText(text(kTextParameterCaption));
        tab->SetRegisterAddr(0);
    }
    // 2. No device is bound to the page.
    project.ClearParamAreaDevice();
    // 3. No rows, no tree.
    if (auto* list = dynamic_cast<ui::ListUI*>(manager.FindControl("ParameterList"))) {
        list->SetDelayedDestroy(false);
        list->RemoveAll();
        list->SetRegisterAddr(0);
        list->SetScrollPos({0, 0});
    }
    if (auto* tree = dynamic_cast<ui::TreeViewUI*>(manager.FindControl("ParamsettingTree")))
        tree->RemoveAll();
}

// Only the station changes: the rows, tree, device type and database stay, the last two read back
// from the project and stored again with the new station.
void MoveParameterArea(ui::PaintManager& manager, ProjectState& project, const TextSource& text,
                       uint32_t to) {
    auto* list = dynamic_cast<ui::ListUI*>(manager.FindControl("ParameterList"));
    if (!list) return;
    list->SetRegisterAddr(to);
    ShowStationOnTab(manager, text, to);
    project.SetParamAreaDevice(static_cast<int>(to), project.GetParamAreaDeviceType(),
                               project.GetParamAreaDatabase());
}

}  // namespace zmt
