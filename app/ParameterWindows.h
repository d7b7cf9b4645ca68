#pragma once
// The copy window (ParamCopyWnd, "ParamCopy.xml") and the import window
// (ParameterImportWnd, "ParameterImport.xml") on the screen back end: thin shells over their
// controllers, modal over the main window.

#include <functional>
#include <memory>

#include "param/ParamCopy.h"
#include "param/ParameterArea.h"
#include "param/ParameterImport.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt {

class ParamCopyWnd : public ui::SkinWindow, public ParamCopyShell {
  public:
    ParamCopyWnd(ParameterArea& area, ui::ListUI* mainList);
    ~ParamCopyWnd() override;
    std::string GetSkinFile() const override { return "ParamCopy.xml"; }
    std::string_view GetWindowClassName() const override { return "UIParamCopyWnd"; }
    void Notify(ui::Notification& msg) override;

    // --- ParamCopyShell ---
    int ShowMessage(int textIndex, const std::string& detail = {}) override;
    std::optional<std::string> ChooseReportFile() override;
    void Close() override { ui::SkinWindow::Close(); }

    ParamCopyController& Controller() { return controller_; }

  protected:
    void OnCreate() override;

  private:
    ParameterArea& area_;
    ui::ListUI* mainList_;  // the main window's "ParameterList"; outlives the modal window
    ParamCopyController controller_;
};

class ParameterImportWnd : public ui::SkinWindow, public ParameterImportShell {
  public:
    explicit ParameterImportWnd(ParameterImportController::Environment env);
    std::string GetSkinFile() const override { return "ParameterImport.xml"; }
    std::string_view GetWindowClassName() const override { return "UIParameterImportWnd"; }
    void Notify(ui::Notification& msg) override;

    // --- ParameterImportShell ---
    int ShowMessage(int textIndex, const std::string& detail = {}) override;
    void Close(int result) override;

    ParameterImportController& Controller() { return controller_; }

  private:
    ParameterImportController controller_;
};

// Opens the copy window modally over `owner` for the rows of `area`'s list; returns when it
// has closed.
void RunParamCopyWindow(ui::WindowBase* owner, ParameterArea& area, ui::ListUI* mainList);
// Opens the import window modally over `owner`; answers its result (1 closed, 2 OK or
// confirmed, 3 cancelled).
int RunParameterImportWindow(ui::WindowBase* owner, ParameterImportController::Environment env);
// The open or save dialog of parameter files (or, for `FileChoice::SaveParameters` with
// `report`, of copy reports) over `owner`.
std::optional<std::string> ChooseParameterFile(ui::WindowBase* owner, FileChoice choice,
                                               int language);
std::optional<std::string> ChooseReportFile(ui::WindowBase* owner, int language);

}  // namespace zmt
