#pragma once
// The import window ("ParameterImport.xml") without a window system: the parameters of a
// `.parameters` file as they apply to the device type the file names, one row per imported
// parameter with the file's value, the tree of the type's groups, and "Confirm", which puts
// the remaining rows into the main parameter list, ready to be written to the device whose
// parameters are open.
//
// The file is taken only through the database of the open device's type: entries whose
// code, register or value do not fit it are left out, each reason told; a file that names
// a code twice is refused whole (param/ParameterFileRules.h).
//
// Beside each file value the row shows the value last read from that device ("—" when never
// read) and marks the rows that differ; "ShowDifferencesOnly" hides the others, and
// "Confirm" takes only the rows shown, so it takes over exactly what differs.
//
// "Confirm" keeps every row of the main list: the rows of the imported parameters take the
// file's values (marked as imported), a parameter the list lacks joins it at the end, and
// the other rows keep what they held. "Write all" then writes only the imported values and
// what the user types (param/ParameterArea.h).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "data/ProjectDevice.h"
#include "data/TextNumbers.h"
#include "param/ParameterFile.h"
#include "param/ParameterRows.h"
#include "ui/Notify.h"

namespace zmt {

class ParameterLayerThread;
class ProjectState;
namespace ui {
class ListUI;
class PaintManager;
}  // namespace ui

// Results the window closes with (what opening it answers): its close button, OK (and
// "Cancel", "Confirm"), "MessageBoxCancelBtn".
inline constexpr int kImportClosed = 1;
inline constexpr int kImportOk = 2;
inline constexpr int kImportCancel = 3;

// Children of an import row besides the three BuildInputRow makes.
inline constexpr int kInputRowDriveValue = 3;
// Background of an import row whose file value differs from the drive's (ARGB).
inline constexpr uint32_t kImportRowDiffers = 0xFFFFE8C2;
// Background of a row of the main list that holds an imported value not yet written (ARGB).
inline constexpr uint32_t kRowColorImported = 0xFFDDEBFA;
// What the drive column shows for a value never read.
inline constexpr const char* kNeverRead = "\xE2\x80\x94";  // an em dash

class ParameterImportShell {
  public:
    virtual ~ParameterImportShell() = default;
    // Shows a numbered text (with a detail line) modally; answers the box's answer (1 closed,
    // 2 OK, 3 Cancel).
    virtual int ShowMessage(int textIndex, const std::string& detail = {}) = 0;
    // Closes the window; `result` is what opening the window answers.
    virtual void Close(int result) = 0;
};

class ParameterImportController {
  public:
    struct Environment {
        ProjectState* project = nullptr;           // the open device, for the drive values
        const ParameterFileState* file = nullptr;  // what the file held
        std::string databasePath;                  // the device database the file names
        ui::PaintManager* main = nullptr;          // the main window: "ParameterList"
        ParameterLayerThread* service = nullptr;   // paused while the main list is rebuilt
        TextSource text;                           // numbered texts (row buttons)
        RowCommandHandler rowCommand;              // what the rebuilt rows' buttons do
        int language = 1;                          // of the reasons told: 1 English, 2 Chinese
    };
    // `manager` holds the window's controls; everything outlives the controller.
    ParameterImportController(ui::PaintManager& manager, ParameterImportShell& shell,
                              Environment env);

    // "windowinit": reads the database and fills rows and tree. False (after telling the
    // user) when the database cannot be read; the window then closes.
    bool Fill();
    void Notify(ui::Notification& msg);

    void SelectAll(bool on);
    void JoinSelection();   // "JoinParamSetting"
    void RemoveSelected();  // "CancelParamSetting"
    void Confirm();
    void ShowDifferencesOnly(bool on);

    // Rows whose file value differs from the drive's (or whose drive value is unknown).
    int DifferenceCount() const;
    // The window's list (null without the layout).
    ui::ListUI* List() const;
    const DeviceDatabase* TemporaryDatabase() const {
        return temporary_ ? temporary_->database.get() : nullptr;
    }

  private:
    ui::ControlUI* Find(const char* name) const;
    // Adds one row for `record` with the imported value `value`.
    void AddRow(const ParameterRecord& record, int32_t value);
    // Fills the drive column and the mark of `row`.
    void Compare(ParameterRowBase* row) const;
    bool RowDiffers(const ParameterRowBase* row) const;
    void ApplyFilter();
    void BuildTree();

    ui::PaintManager& manager_;
    ParameterImportShell& shell_;
    Environment env_;
    std::unique_ptr<ProjectDevice> temporary_;
    // The value the file gives each register it may change (the accepted entries).
    std::map<int32_t, int32_t> accepted_;
    bool differencesOnly_ = false;
};

}  // namespace zmt
