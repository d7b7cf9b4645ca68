/*
 * Implements the parameter copy and import windows as thin shells. Each builds its controller on
 * the window's paint manager, forwards notifications to it, and shows its messages as message
 * boxes over itself. Two helpers set up the local file dialog, one for parameter files and one for
 * copy reports, each titled in the given language.
 */
#include "app/ParameterWindows.h"

#include "app/AppContext.h"
#include "app/LocalFileDialog.h"
#include "app/MessageBox.h"
#include "param/ParameterArea.h"
#include "ui/ListUI.h"
#include "ui/sdl/FileDialog.h"

namespace zmt {

// --- the copy window --------------------------------------------------------------------------

ParamCopyWnd::ParamCopyWnd(ParameterArea& area, ui::ListUI* mainList)
    : ui::SkinWindow(ui::WindowKind::Secondary),
      area_(area),
      mainList_(mainList),
      controller_(paintManager_, *this, area.CopyEnvironment()) {}

// Pairs with OnCreate: the area points at the controller as its copy target only while this window
// exists, so it does not keep a pointer to a destroyed controller.
ParamCopyWnd::~ParamCopyWnd() {
    area_.SetCopyTarget(nullptr);
}

void ParamCopyWnd::OnCreate() {
    // The controller is filled from the main list before the area is given it as copy target.
    controller_.Fill(mainList_);
    area_.SetCopyTarget(&controller_);
}

void ParamCopyWnd::Notify(ui::Notification& msg) {
    controller_.Notify(msg);
}

int ParamCopyWnd::ShowMessage(int textIndex, const std::string& detail) {
    return ShowMessageBox(textIndex, this, detail);
}

std::optional<std::string> ParamCopyWnd::ChooseReportFile() {
    // The language is read each time the dialog opens, so the dialog follows the current setting.
    return zmt::ChooseReportFile(this, App().GetLanguage());
}

void RunParamCopyWindow(ui::WindowBase* owner, ParameterArea& area, ui::ListUI* mainList) {
    ui::RunSecondaryWindow(std::make_unique<ParamCopyWnd>(area, mainList), owner, "ParamCopyWnd");
}

// --- the import window ------------------------------------------------------------------------

ParameterImportWnd::ParameterImportWnd(ParameterImportController::Environment env)
    : ui::SkinWindow(ui::WindowKind::Secondary),
      controller_(paintManager_, *this, std::move(env)) {}

void ParameterImportWnd::Notify(ui::Notification& msg) {
    controller_.Notify(msg);
}

int ParameterImportWnd::ShowMessage(int textIndex, const std::string& detail) {
    return ShowMessageBox(textIndex, this, detail);
}

// The import window closes with the result code its controller passes. RunParameterImportWindow
// answers that code.
void ParameterImportWnd::Close(int result) {
    ui::SkinWindow::Close(result);
}

int RunParameterImportWindow(ui::WindowBase* owner, ParameterImportController::Environment env) {
    return ui::RunSecondaryWindow(std::make_unique<ParameterImportWnd>(std::move(env)), owner,
                                  "ParameterImportWnd");
}

// --- file dialogs -----------------------------------------------------------------------------

std::optional<std::string> ChooseParameterFile(ui::WindowBase* owner, FileChoice choice,
                                               int language) {
    ui::FileDialogOptions options = LocalFileDialog(language);
    // Any choice other than SaveParameters opens a file. The title follows the same choice and the
    // language.
    const bool save = choice == FileChoice::SaveParameters;
    options.mode = save ? ui::FileDialogMode::Save : ui::FileDialogMode::Open;
    const bool cn = language == kLanguageChinese;
    options.title =
        save ? (cn ? "导出参数" : "Export parameters") : (cn ? "导入参数" : "Import parameters");
    options.filter = kParameterFileFilter;
    // The extension is appended by the caller, and only when the name lacks it.
    return ui::ShowFileDialog(owner ? owner->GetHWND() : ui::WindowHandle{}, options);
}

std::optional<std::string> ChooseReportFile(ui::WindowBase* owner, int language) {
    ui::FileDialogOptions options = LocalFileDialog(language);
    options.mode = ui::FileDialogMode::Save;
    options.title = language == kLanguageChinese ? "保存复制报告" : "Save copy report";
    options.filter = "*.txt";
    // The report dialog always saves, offers only .txt files and suggests a default name.
    options.defaultName = "copy-report.txt";
    return ui::ShowFileDialog(owner ? owner->GetHWND() : ui::WindowHandle{}, options);
}

}  // namespace zmt
