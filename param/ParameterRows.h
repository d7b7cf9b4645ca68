#pragma once
// Building the parameter area: one ListOption per parameter (BuildParameterRow), the rows
// of the import window (BuildInputRow), and filling the parameter tab for one device
// (OpenParameterArea): the tab button's text, the rows of "ParameterList" and the tree
// "ParamsettingTree" of groups and parameters.

#include <functional>
#include <string>

#include "data/DeviceDatabase.h"
#include "data/ProjectDevice.h"
#include "data/TextNumbers.h"
#include "param/ListOption.h"

namespace zmt {

class ProjectState;
namespace ui {
class PaintManager;
class TreeNodeUI;
}  // namespace ui

// Height of a parameter row.
inline constexpr int kParameterRowHeight = 60;

// The attributes every tree node gets.
inline constexpr const char* kTreeFolderAttr =
    R"(padding="0,1,0,0" width="16" height="16" normalimage="file='Icon/treeview_b.png' source='0,0,16,16' " hotimage="file='Icon/treeview_b.png' source='16,0,32,16' " selectedimage="file='Icon/treeview_a.png' source='0,0,16,16' " selectedhotimage="file='Icon/treeview_a.png' source='16,0,32,16' ")";
inline constexpr const char* kTreeCheckBoxAttr =
    R"(width="16" height="16" normalimage="file='Icon/unchecked.png' " selectedimage="file='Icon/checked.png'")";

// The captions of a row's three buttons.
struct RowButtonTexts {
    std::string read;
    std::string write;
    std::string detail;
};
// What a row's read, write and detail buttons do, bound to the buttons when the row is built
// (unset: the buttons do nothing).
enum class RowCommand { Read, Write, Detail };
using RowCommandHandler = std::function<void(ListOption& row, RowCommand command)>;
// The numbered texts of the language in use.
using TextSource = std::function<std::string(int number)>;
RowButtonTexts RowButtonTextsOf(const TextSource& text);

// Creates children 0 to 10 of `row` (whose RegisterAddr is set) from `record`: the check
// box, code and name labels, the value cell (a drop-down list when the database lists
// choices for the register, else an edit box), the read, write and detail buttons and the
// four text labels; copies the code and the limits into the row. The value cell starts
// empty. The buttons are bound to `command`.
void BuildParameterRow(ListOption* row, const DeviceDatabase& database,
                       const ParameterRecord& record, const RowButtonTexts& texts,
                       const RowCommandHandler& command = {});

// Creates children 0 to 2 of an import row (code, name, value cell); the caller sets the
// code and limits.
void BuildInputRow(ParameterInputItem* row, const DeviceDatabase& database,
                   const ParameterRecord& record);

// Fills the parameter tab with the parameters of `device` (the caller pauses the parameter
// service around it when it may be handling replies). Nothing when `device` is null or the
// layout lacks "ParameterList". The rows' buttons are bound to `command`.
void OpenParameterArea(ui::PaintManager& manager, ProjectState& project, const TextSource& text,
                       ProjectDevice* device, const RowCommandHandler& command = {});

// Empties the parameter tab when its device is gone: no rows, no tree, the tab button's
// plain caption, no device bound to the page (the caller pauses the service around it).
void CloseParameterArea(ui::PaintManager& manager, ProjectState& project, const TextSource& text);

// The page's device moved to station `to` (the device manager): the list, the tab button
// and the page's binding follow it.
void MoveParameterArea(ui::PaintManager& manager, ProjectState& project, const TextSource& text,
                       uint32_t to);

}  // namespace zmt
